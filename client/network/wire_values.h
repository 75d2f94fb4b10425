// Conversion of request arguments that the game view takes from server messages
// (ids, coordinates, names) into the wire types of a request. A value that does
// not convert gives nothing, and the request is then not sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shared/value.h"

namespace morevanth {

// Integers as they are, finite floats truncated toward zero, booleans as 0 or 1,
// and texts that hold a decimal integer (blanks around it allowed).
std::optional<std::int64_t> wire_int(const Value& v);
// Finite numbers, and texts that hold one.
std::optional<double> wire_float(const Value& v);
// Texts as they are, integers in decimal.
std::optional<std::string> wire_text(const Value& v);

}  // namespace morevanth
