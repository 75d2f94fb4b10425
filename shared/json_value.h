// JSON text <-> Value, for the structured columns of the world database and the
// JSON form of an inventory. Maps keep their key order both ways (an
// inventory's item order matters).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/value.h"

namespace morevanth {

// Compact JSON text of a value. Byte strings become arrays of integers, floats
// that are not finite become null, invalid UTF-8 in texts is replaced.
std::string value_to_json_text(const Value& value);

// Parses JSON text; nothing when the text is not valid JSON or nests deeper
// than max_depth arrays/objects. Integers that fit in int64 are Int, larger
// ones UInt; numbers with a fraction or an exponent are Float.
std::optional<Value> value_from_json_text(std::string_view text, int max_depth = 64);

}  // namespace morevanth
