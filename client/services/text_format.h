// Filling named placeholders into a translation text: "{name}", "{name:options}"
// with a format options ("{qty:>3}", "{value:.1f}"), and "{{" / "}}" for
// literal braces. Parameter values are inserted as values and never read as
// patterns. Field widths and precisions are capped, so no text can ask for a
// gigabyte of padding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/value.h"

namespace morevanth {

inline constexpr int MAX_FORMAT_WIDTH = 256;
inline constexpr int MAX_FORMAT_PRECISION = 64;

// The filled text, or nothing when the pattern is malformed (a lone brace, an
// unclosed placeholder), names a parameter that was not given, or a value does
// not fit its format options. Widths and precisions above the caps are lowered
// to the caps.
std::optional<std::string> format_named(std::string_view pattern, const Map& params);

}  // namespace morevanth
