// Reading environment variables through an injectable source, and the rules by
// which switch and numeric texts are read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace morevanth {

// Answers a variable's text, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
using EnvironmentMap = std::map<std::string, std::string, std::less<>>;

// The process environment.
EnvironmentLookup process_environment();
// A fixed set of variables; the map must outlive the lookup.
EnvironmentLookup map_environment(const EnvironmentMap& variables);

// Removes leading and trailing white space (blank, tab, line breaks, vertical tab, form feed).
std::string_view trim_blanks(std::string_view text);

// A switch is on when its text, trimmed and lower-cased, is "1", "true", "yes" or "on".
bool is_switch_on(std::string_view text);
// An unset switch is off.
bool switch_enabled(const std::optional<std::string>& text);

// A whole number in decimal with an optional sign and surrounding blanks.
// Values beyond the 64-bit range saturate. Nothing for any other text.
std::optional<std::int64_t> parse_integer_text(std::string_view text);
// A real number (decimal or exponent form, "inf", "nan") with an optional sign
// and surrounding blanks. Nothing for any other text.
std::optional<double> parse_real_text(std::string_view text);

}  // namespace morevanth
