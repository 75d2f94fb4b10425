/*
 * Finds and reads the user's settings. load_settings without arguments builds the search list and
 * hands it to the overload that tries each path in turn; the first file that parses supplies
 * everything, with no merging across files. Within a file, a single unusable value is dropped
 * without rejecting the rest, so callers see it as not configured.
 */
#include "client/services/settings.h"

#include <system_error>

#include "client/services/capped_file.h"
#include "shared/runtime_paths.h"
#include "shared/value.h"

namespace morevanth {

std::vector<std::filesystem::path> settings_search_paths(const std::filesystem::path& runtime_root,
                                                         const std::filesystem::path& working_dir,
                                                         const EnvironmentLookup& environment) {
  std::vector<std::filesystem::path> paths;
  paths.push_back(runtime_root / SETTINGS_FILE_NAME);
  paths.push_back(working_dir / SETTINGS_FILE_NAME);
  // A variable set to an empty string counts as unset, so an empty XDG_CONFIG_HOME falls through
  // to HOME.
  const auto variable = [&environment](std::string_view name) -> std::optional<std::string> {
    std::optional<std::string> value = environment ? environment(name) : std::nullopt;
    if (value && value->empty()) return std::nullopt;
    return value;
  };
  std::optional<std::filesystem::path> config_dir;
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
  if (auto xdg = variable("XDG_CONFIG_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    config_dir = std::filesystem::path(*xdg);
  } else if (auto home = variable("HOME")) {
    config_dir = std::filesystem::path(*home) / ".config";
  }
  if (config_dir) paths.push_back(*config_dir / "morevanth" / "settings.json");
  return paths;
}

std::optional<ClientSettings> parse_settings(std::string_view json_text, std::string* error) {
  const std::optional<Value> parsed = parse_json_object(json_text, error);
  if (!parsed) return std::nullopt;
  const Map* root = parsed->as_map();
  ClientSettings settings;
  if (const Value* language = root->find("language")) {
    if (const std::string* text = language->as_str()) {
      const std::string_view trimmed = trim_blanks(*text);
      if (!trimmed.empty()) settings.language = std::string(trimmed);
    }
  }
  if (const Map* keybinds = root->get_map("keybinds")) {
    // Walking the known actions rather than the file's entries keeps unknown actions out of the
    // map. A name that is no string, is empty or exceeds 32 bytes leaves its action absent, to be
    // filled by the default.
    for (const auto& binding : DEFAULT_KEYBINDS) {
      const std::string_view action = binding.first;
      const Value* value = keybinds->find(action);
      const std::string* name = value ? value->as_str() : nullptr;
      if (name == nullptr || name->empty() || name->size() > MAX_KEY_NAME_BYTES) continue;
      settings.keybinds.emplace(std::string(action), *name);
    }
  }
  return settings;
}

ClientSettings load_settings(const std::vector<std::filesystem::path>& paths, const LogSink& log) {
  for (const std::filesystem::path& path : paths) {
    const CappedRead read = read_capped_file(path, MAX_CLIENT_FILE_BYTES);
    // A missing file is normal and passes silently; other failures reach the log line below, with
    // either the read error or the parser's reason.
    if (read.status == CappedReadStatus::Missing) continue;
    std::string error = read.error;
    if (read.status == CappedReadStatus::Ok) {
      if (std::optional<ClientSettings> settings = parse_settings(read.text, &error)) {
        settings->source = path;
        return std::move(*settings);
      }
    }
    if (log) log("⚠️  Ignoring settings file " + path.string() + ": " + error);
  }
  return {};
}

ClientSettings load_settings() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  // If the working directory cannot be determined, the relative "." still lets the search go on
  // without an exception.
  if (ec) cwd = ".";
  return load_settings(settings_search_paths(get_runtime_root(), cwd, process_environment()),
                       console_log_sink());
}

std::optional<std::string> get_language(const ClientSettings& settings) {
  return settings.language;
}

}  // namespace morevanth
