// Language codes: normalising what users and locales write ("cs_CZ.UTF-8",
// " en-US ") to a bare code, and choosing the interface language at start-up.
// A code is used in a file name, so only plain lower-case letters get through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/environment.h"

namespace morevanth {

inline constexpr std::string_view DEFAULT_LANGUAGE = "en";

// Trims and lower-cases; keeps what precedes the first "-", then of that what
// precedes the first "_" (and a locale's "." encoding or "@" modifier); an empty
// result is "en". Does not check the characters.
std::string normalize_language_code(std::string_view code);

// 2 to 8 letters a-z: the only codes that may name a translation file.
bool is_valid_language_code(std::string_view code);

// normalize_language_code, then "en" for anything that is not a valid code.
std::string safe_language_code(std::string_view code);

// The language at start-up: MOREVANTH_LANG when set and not empty, else the
// settings' language, else the system locale (LC_ALL, else LANG), of which only
// Czech is taken; anything else is English. The answer is a safe code.
std::string choose_language(const EnvironmentLookup& environment,
                            const std::optional<std::string>& settings_language);

}  // namespace morevanth
