/*
 * Looks up, edits, converts and prints dynamically typed values. A map is a plain vector of key
 * and value pairs, so a lookup is a linear scan, and the typed getters run find and then the
 * matching accessor, which makes a missing key and a wrong type end in the same result. Unsigned
 * integers are stored as int64 whenever they fit, and the accessors build on that. Printing walks
 * a value recursively and appends to one shared string.
 */
#include "shared/value.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace morevanth {

// Goes through set, so a key listed twice keeps its first position and takes its last value: {a:1,
// b:2, a:3} becomes {a:3, b:2}.
Map::Map(std::initializer_list<Entry> entries) {
  entries_.reserve(entries.size());
  for (const auto& e : entries) set(e.first, e.second);
}

const Value* Map::find(std::string_view key) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

Value* Map::find(std::string_view key) {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

// The returned reference points into the vector, so a later insertion or erase can invalidate it.
// If append has stored the key twice, only the last entry is replaced, the one find returns.
Value& Map::set(std::string_view key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return *existing;
  }
  entries_.emplace_back(std::string(key), std::move(value));
  return entries_.back().second;
}

void Map::append(std::string key, Value value) { entries_.emplace_back(std::move(key), std::move(value)); }

// Removes every entry with the key, not just the one find sees; otherwise an earlier duplicate
// would come back into view.
bool Map::erase(std::string_view key) {
  bool removed = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->first == key) {
      // erase already returns the following entry, so this branch must not advance as well.
      it = entries_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed;
}

std::int64_t Map::get_int(std::string_view key, std::int64_t fallback) const {
  const Value* v = find(key);
  if (v == nullptr) return fallback;
  // An integer above INT64_MAX also ends in the fallback, because as_int yields nothing for it.
  return v->as_int().value_or(fallback);
}

double Map::get_number(std::string_view key, double fallback) const {
  const Value* v = find(key);
  if (v == nullptr) return fallback;
  return v->as_number().value_or(fallback);
}

bool Map::get_bool(std::string_view key, bool fallback) const {
  const Value* v = find(key);
  if (v == nullptr) return fallback;
  return v->as_bool().value_or(fallback);
}

std::string Map::get_str(std::string_view key, std::string_view fallback) const {
  const Value* v = find(key);
  if (v != nullptr) {
    if (const std::string* s = v->as_str()) return *s;
  }
  return std::string(fallback);
}

const Map* Map::get_map(std::string_view key) const {
  const Value* v = find(key);
  return v != nullptr ? v->as_map() : nullptr;
}

const Array* Map::get_array(std::string_view key) const {
  const Value* v = find(key);
  return v != nullptr ? v->as_array() : nullptr;
}

// Compares entry by entry, so order counts: {a:1, b:2} differs from {b:2, a:1}.
bool operator==(const Map& a, const Map& b) { return a.entries_ == b.entries_; }

void Value::set_unsigned(unsigned long long u) {
  // 2^63-1 is stored as int64 and 2^63 as uint64. Equality also compares which alternative is
  // held, so one number stored both ways would be unequal to itself.
  if (u <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
    data_ = static_cast<std::int64_t>(u);
  } else {
    data_ = static_cast<std::uint64_t>(u);
  }
}

std::optional<bool> Value::as_bool() const {
  if (const bool* b = std::get_if<bool>(&data_)) return *b;
  return std::nullopt;
}

std::optional<std::int64_t> Value::as_int() const {
  if (const auto* i = std::get_if<std::int64_t>(&data_)) return *i;
  return std::nullopt;
}

std::optional<std::uint64_t> Value::as_uint() const {
  if (const auto* i = std::get_if<std::int64_t>(&data_)) {
    if (*i < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*i);
  }
  if (const auto* u = std::get_if<std::uint64_t>(&data_)) return *u;
  return std::nullopt;
}

std::optional<double> Value::as_number() const {
  if (const auto* d = std::get_if<double>(&data_)) return *d;
  // Integers beyond 2^53 in magnitude may be rounded here, since a double has 53 bits of
  // precision.
  if (const auto* i = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*i);
  if (const auto* u = std::get_if<std::uint64_t>(&data_)) return static_cast<double>(*u);
  return std::nullopt;
}

namespace {
void append_escaped(std::string& out, const std::string& s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

void render(std::string& out, const Value& v) {
  // kind() is the variant's index, so the enum and the variant must list their types in the same
  // order. That is also why the pointers dereferenced in these cases are not null.
  switch (v.kind()) {
    case Value::Kind::Nil:
      out += "null";
      break;
    case Value::Kind::Bool:
      out += v.raw_bool() ? "true" : "false";
      break;
    case Value::Kind::Int:
      out += std::to_string(v.raw_int());
      break;
    case Value::Kind::UInt:
      out += std::to_string(v.raw_uint());
      break;
    case Value::Kind::Float: {
      char buf[32];
      // 17 significant digits identify a double exactly, so 0.1 prints as 0.10000000000000001. The
      // longest result has 24 characters and fits the buffer.
      std::snprintf(buf, sizeof buf, "%.17g", v.raw_float());
      out += buf;
      break;
    }
    case Value::Kind::Str:
      append_escaped(out, *v.as_str());
      break;
    case Value::Kind::Bin:
      out += "<bin " + std::to_string(v.as_bin()->size()) + " bytes>";
      break;
    case Value::Kind::Array: {
      out += '[';
      bool first = true;
      for (const auto& e : *v.as_array()) {
        if (!first) out += ',';
        first = false;
        render(out, e);
      }
      out += ']';
      break;
    }
    case Value::Kind::Map: {
      out += '{';
      bool first = true;
      for (const auto& [k, e] : *v.as_map()) {
        if (!first) out += ',';
        first = false;
        append_escaped(out, k);
        out += ':';
        render(out, e);
      }
      out += '}';
      break;
    }
  }
}
}  // namespace

std::string to_debug_string(const Value& v) {
  std::string out;
  render(out, v);
  return out;
}

}  // namespace morevanth
