// Reading request fields the way every inventory, crafting, building and
// furniture handler does: nothing here throws, and a value of the wrong type or
// a non-finite number reads as "unreadable" so the caller can drop the request.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "shared/value.h"

namespace morevanth::request {

// An integer field: integers as they are, finite reals truncated toward zero
// (a client may send 3.0 for 3). Anything else, or a value outside int64, reads
// as nothing.
inline std::optional<std::int64_t> integer(const Value* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_int()) return v->as_int();
  if (v->is_float()) {
    const double d = v->raw_float();
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(d));
  }
  return std::nullopt;
}

// An integer field that must name an exact whole number (3 or 3.0, not 3.5).
inline std::optional<std::int64_t> whole_number(const Value* v) {
  if (v != nullptr && v->is_float() && std::trunc(v->raw_float()) != v->raw_float()) return std::nullopt;
  return integer(v);
}

// A real field: `fallback` when absent, nothing when unreadable or not finite.
inline std::optional<double> real(const Value* v, double fallback) {
  if (v == nullptr || v->is_nil()) return fallback;
  const std::optional<double> d = v->as_number();
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

// A text field: `fallback` when absent, nothing when it is not text.
inline std::optional<std::string> text(const Value* v, std::string fallback = {}) {
  if (v == nullptr || v->is_nil()) return fallback;
  if (const std::string* s = v->as_str()) return *s;
  return std::nullopt;
}

// Clamps a 64-bit quantity into int range for the inventory calls.
inline int clamp_to_int(std::int64_t q) {
  if (q > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (q < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(q);
}

}  // namespace morevanth::request
