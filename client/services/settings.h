// The user's settings file: the interface language and four rebindable keys.
// It is looked for in three places and never written by the client.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/services/log_sink.h"
#include "shared/environment.h"

namespace morevanth {

inline constexpr std::string_view SETTINGS_FILE_NAME = "morevanth_settings.json";

// Rebindable actions with their default key names, in this order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> DEFAULT_KEYBINDS{{
    {"inventory", "Q"},
    {"knowledge", "I"},
    {"interact", "E"},
    {"crafting", "C"},
}};

// A configured key name longer than this is not a key name; the action keeps its default.
inline constexpr std::size_t MAX_KEY_NAME_BYTES = 32;

struct ClientSettings {
  std::optional<std::string> language;  // trimmed, never empty
  std::map<std::string, std::string, std::less<>>
      keybinds;                  // action -> configured name, rebindable actions only
  std::filesystem::path source;  // the file read; empty when none was usable
};

// The places searched, in order: "morevanth_settings.json" in the runtime root,
// the same name in the working directory, then "morevanth/settings.json" in
// XDG_CONFIG_HOME (when set and absolute), else in ~/.config (when HOME is set).
std::vector<std::filesystem::path> settings_search_paths(const std::filesystem::path& runtime_root,
                                                         const std::filesystem::path& working_dir,
                                                         const EnvironmentLookup& environment);

// Reads the settings from JSON text; nothing (with the reason in *error) when the
// text is not a JSON object or nests deeper than 64 levels. Other keys are ignored.
std::optional<ClientSettings> parse_settings(std::string_view json_text, std::string* error = nullptr);

// The first of paths that exists and parses. A file that exists but is too large,
// unreadable or malformed gets one line on the log and is skipped. Empty settings
// when none is usable.
ClientSettings load_settings(const std::vector<std::filesystem::path>& paths, const LogSink& log);
// The standard search from the runtime root, the working directory and the
// process environment.
ClientSettings load_settings();

std::optional<std::string> get_language(const ClientSettings& settings);

// Every rebindable action with its configured key name, or its default.
std::map<std::string, std::string, std::less<>> get_keybinds(const ClientSettings& settings);

// The window layer's name -> key code function (SDL_GetKeyFromName), given the
// trimmed upper-case name; nothing for a name that is no key.
using KeyNameLookup = std::function<std::optional<std::int32_t>(std::string_view name)>;

struct Keybind {
  std::int32_t code = 0;  // the window framework's key code
  std::string label;      // shown in the interface
};

// The key code of a trimmed upper-case name: a digit or an ASCII letter maps to
// its lower-case code point (the framework's codes for those keys), any other
// name goes through lookup. Nothing when no key has that name.
std::optional<std::int32_t> key_code_for_name(std::string_view name, const KeyNameLookup& lookup);

// The configured key of an action: the label is the name trimmed and upper-cased
// (the default's name when empty); the code is that name's key, or the default's
// key when the name is no key. An unknown action gives code 0 and an empty label.
Keybind get_keybind(std::string_view action, const ClientSettings& settings,
                    const KeyNameLookup& lookup = {});

}  // namespace morevanth
