// Key bindings from the settings: names to the window framework's key codes.
#include <algorithm>

#include "client/services/settings.h"

namespace morevanth {
namespace {

// Converts ASCII letters only, whatever the locale; other bytes, such as those of accented letters
// in UTF-8, pass unchanged.
std::string trimmed_upper(std::string_view name) {
  std::string upper(trim_blanks(name));
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper;
}

}  // namespace

// Walks the defaults, so a configured action without a default is left out. Configured names are
// copied as written, even blank ones, whereas get_keybind trims them and replaces blank ones.
std::map<std::string, std::string, std::less<>> get_keybinds(const ClientSettings& settings) {
  std::map<std::string, std::string, std::less<>> keybinds;
  for (const auto& [action, default_name] : DEFAULT_KEYBINDS) {
    const auto configured = settings.keybinds.find(action);
    keybinds.emplace(std::string(action),
                     configured != settings.keybinds.end() ? configured->second : std::string(default_name));
  }
  return keybinds;
}

// Single ASCII letters and digits are answered without the lookup. Letters take their lower-case
// code, so "W" and "w" both give 119. Other names, single punctuation signs included, go to the
// lookup untrimmed.
std::optional<std::int32_t> key_code_for_name(std::string_view name, const KeyNameLookup& lookup) {
  if (name.empty()) return std::nullopt;
  if (name.size() == 1) {
    const char c = name.front();
    if (c >= '0' && c <= '9') return static_cast<std::int32_t>(c);
    if (c >= 'A' && c <= 'Z') return static_cast<std::int32_t>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return static_cast<std::int32_t>(c);
  }
  if (!lookup) return std::nullopt;
  std::optional<std::int32_t> code = lookup(name);
  if (code && *code == 0) return std::nullopt;  // the framework's "unknown key"
  return code;
}

Keybind get_keybind(std::string_view action, const ClientSettings& settings, const KeyNameLookup& lookup) {
  const auto entry = std::find_if(DEFAULT_KEYBINDS.begin(), DEFAULT_KEYBINDS.end(),
                                  [action](const auto& pair) { return pair.first == action; });
  // An unknown action gives a default-constructed Keybind, even if the settings hold an entry for
  // it.
  if (entry == DEFAULT_KEYBINDS.end()) return {};
  const std::string default_name = trimmed_upper(entry->second);
  // Becomes 0 when the default's own name has no code.
  const std::int32_t default_code = key_code_for_name(default_name, lookup).value_or(0);

  std::string label;
  if (const auto configured = settings.keybinds.find(action); configured != settings.keybinds.end()) {
    label = trimmed_upper(configured->second);
  }
  if (label.empty()) return {default_code, default_name};
  // A name without a code keeps its label but takes the default's code: with default "E" and an
  // unknown "foo" configured, the result is 101 with the label "FOO".
  return {key_code_for_name(label, lookup).value_or(default_code), label};
}

}  // namespace morevanth
