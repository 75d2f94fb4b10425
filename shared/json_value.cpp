/*
 * Converts between Value trees and JSON text through an nlohmann ordered_json document, with one
 * recursive function per direction. Writing builds the document and dumps it; reading parses
 * without exceptions, then copies the document into a Value under a depth limit. A round trip is
 * not exact: bytes come back as an array of integers.
 */
#include "shared/json_value.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace morevanth {
namespace {

using Json = nlohmann::ordered_json;

Json to_json(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Nil:
      return nullptr;
    case Value::Kind::Bool:
      return v.raw_bool();
    case Value::Kind::Int:
      return v.raw_int();
    case Value::Kind::UInt:
      return v.raw_uint();
    case Value::Kind::Float: {
      const double d = v.raw_float();
      // JSON has no notation for NaN or infinity.
      if (!std::isfinite(d)) return nullptr;
      return d;
    }
    case Value::Kind::Str:
      return *v.as_str();
    case Value::Kind::Bin: {
      Json out = Json::array();
      for (std::uint8_t b : *v.as_bin()) out.push_back(b);
      return out;
    }
    case Value::Kind::Array: {
      Json out = Json::array();
      for (const Value& item : *v.as_array()) out.push_back(to_json(item));
      return out;
    }
    case Value::Kind::Map: {
      Json out = Json::object();
      // ordered_json appends a new key at the end, which keeps the map's order.
      for (const auto& [key, item] : *v.as_map()) out[key] = to_json(item);
      return out;
    }
  }
  return nullptr;
}

// Returns false when the document nests deeper than the limit.
bool from_json(const Json& j, Value& out, int depth_left) {
  // out is assigned only on success. depth_left counts the containers that may still open: with 1,
  // [1] passes and [[1]] fails; a bare number passes even with 0.
  switch (j.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out = Value();
      return true;
    case Json::value_t::boolean:
      out = Value(j.get<bool>());
      return true;
    case Json::value_t::number_integer:
      out = Value(static_cast<long long>(j.get<std::int64_t>()));
      return true;
    // The parser reports non-negative integers as unsigned: 5 arrives here, -5 in the case above.
    case Json::value_t::number_unsigned:
      out = Value(static_cast<unsigned long long>(j.get<std::uint64_t>()));
      return true;
    case Json::value_t::number_float:
      out = Value(j.get<double>());
      return true;
    case Json::value_t::string:
      out = Value(j.get_ref<const std::string&>());
      return true;
    case Json::value_t::binary:
      out = Value(Bytes(j.get_binary().begin(), j.get_binary().end()));
      return true;
    case Json::value_t::array: {
      if (depth_left <= 0) return false;
      Array items;
      items.reserve(j.size());
      for (const Json& e : j) {
        Value item;
        if (!from_json(e, item, depth_left - 1)) return false;
        items.push_back(std::move(item));
      }
      out = Value(std::move(items));
      return true;
    }
    case Json::value_t::object: {
      if (depth_left <= 0) return false;
      Map map;
      map.reserve(j.size());
      for (const auto& [key, e] : j.items()) {
        Value item;
        if (!from_json(e, item, depth_left - 1)) return false;
        map.set(key, std::move(item));
      }
      out = Value(std::move(map));
      return true;
    }
  }
  return false;
}

}  // namespace

std::string value_to_json_text(const Value& value) {
  // replace stands in for the default handler, which throws on invalid UTF-8.
  return to_json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Value> value_from_json_text(std::string_view text, int max_depth) {
  // The parser and the document's destructor do not recurse; only the
  // conversion below does, and it stops at max_depth.
  Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  // A syntax error yields a discarded document. This check must come first, since from_json would
  // store a default Value for it and report success.
  if (doc.is_discarded()) return std::nullopt;
  Value out;
  if (!from_json(doc, out, max_depth)) return std::nullopt;
  return out;
}

}  // namespace morevanth
