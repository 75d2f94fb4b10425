/*
 * Reduces freely written language and locale names to a short code and picks one at start-up.
 * Normalising has to come before validation, because is_valid_language_code accepts lower case
 * only and normalize_language_code lets odd characters through. safe_language_code joins the two
 * steps.
 */
#include "client/services/language.h"

#include <algorithm>

namespace morevanth {

std::string normalize_language_code(std::string_view code) {
  std::string lowered(trim_blanks(code));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  if (lowered.empty()) return std::string(DEFAULT_LANGUAGE);
  // Region, then script or territory, then a locale's encoding and modifier:
  // "cs_CZ.UTF-8", "en-US", "de_DE@euro" all keep only the language.
  for (const char separator : {'-', '_', '.', '@'}) {
    // Each cut works on what the previous one left: "zh_hant-tw" becomes "zh_hant" and then "zh".
    const std::size_t cut = lowered.find(separator);
    if (cut != std::string::npos) lowered.resize(cut);
  }
  // A text that begins with a separator, such as "_CZ", has been cut to nothing.
  if (lowered.empty()) return std::string(DEFAULT_LANGUAGE);
  return lowered;
}

bool is_valid_language_code(std::string_view code) {
  if (code.size() < 2 || code.size() > 8) return false;
  return std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string safe_language_code(std::string_view code) {
  std::string normalized = normalize_language_code(code);
  if (!is_valid_language_code(normalized)) return std::string(DEFAULT_LANGUAGE);
  return normalized;
}

std::string choose_language(const EnvironmentLookup& environment,
                            const std::optional<std::string>& settings_language) {
  const auto non_empty = [&environment](std::string_view name) -> std::optional<std::string> {
    std::optional<std::string> value = environment ? environment(name) : std::nullopt;
    if (value && value->empty()) return std::nullopt;
    return value;
  };
  // A value that is set but invalid still ends the search: "12" gives English, not the settings'
  // language.
  if (const auto forced = non_empty("MOREVANTH_LANG")) return safe_language_code(*forced);
  if (settings_language && !trim_blanks(*settings_language).empty())
    return safe_language_code(*settings_language);
  std::optional<std::string> locale = non_empty("LC_ALL");
  // An LC_ALL that is not empty hides LANG: "C" there gives English even if LANG is "cs_CZ".
  if (!locale) locale = non_empty("LANG");
  if (locale && normalize_language_code(*locale) == "cs") return "cs";
  return std::string(DEFAULT_LANGUAGE);
}

}  // namespace morevanth
