/*
 * Answers text lookups from two tables in memory, English and the chosen language, and fills in
 * named placeholders. The constructor and set_language settle the language and then call reload,
 * which replaces the contents of both tables. The query methods all go through lookup, so a
 * language switch shows in the next call.
 */
#include "client/services/i18n.h"

#include "client/services/language.h"
#include "client/services/settings.h"
#include "client/services/text_format.h"
#include "shared/runtime_paths.h"

namespace morevanth {

I18n::I18n(std::filesystem::path base_dir, std::string_view language, LogSink log)
    : base_dir_(std::move(base_dir)), log_(std::move(log)) {
  // Uses base_dir_ and log_, which the initialiser list has already set.
  set_language(language);
}

void I18n::set_language(std::string_view code) {
  const std::string normalized = normalize_language_code(code);
  // reload builds a file name from language_, so only a validated code may be stored.
  if (is_valid_language_code(normalized)) {
    language_ = normalized;
  } else {
    // The code is not echoed: it may hold anything, including terminal escapes.
    if (log_) log_("⚠️  Language code is not 2-8 letters a-z; using " + std::string(DEFAULT_LANGUAGE));
    language_ = std::string(DEFAULT_LANGUAGE);
  }
  reload();
}

void I18n::reload() {
  english_ = load_translation_table(base_dir_ / "en.json", log_);
  if (language_ == DEFAULT_LANGUAGE) {
    // Drops the texts of the previous language; lookup then falls through to the English table.
    active_.clear();
  } else {
    active_ = load_translation_table(base_dir_ / (language_ + ".json"), log_);
  }
}

// The pointer refers into a table and may dangle after the next reload, so it must not be kept.
const std::string* I18n::lookup(std::string_view key) const {
  if (auto found = active_.find(key); found != active_.end()) return &found->second;
  if (auto found = english_.find(key); found != english_.end()) return &found->second;
  return nullptr;
}

std::string I18n::fill(const std::string& text, const Map& params) const {
  // Without parameters the text is not read as a pattern, and braces in it stay as written.
  if (params.empty()) return text;
  std::optional<std::string> filled = format_named(text, params);
  return filled ? std::move(*filled) : text;
}

std::string I18n::t(std::string_view key, std::string_view default_text, const Map& params) const {
  if (const std::string* text = lookup(key)) return fill(*text, params);
  if (!default_text.empty()) return fill(std::string(default_text), params);
  return std::string(key);
}

std::string I18n::t_or_literal(std::string_view key, std::string_view literal_fallback,
                               const Map& params) const {
  if (const std::string* text = lookup(key)) return fill(*text, params);
  if (!literal_fallback.empty()) return std::string(literal_fallback);
  return std::string(key);
}

bool I18n::has(std::string_view key) const {
  return lookup(key) != nullptr;
}

I18n& get_i18n() {
  // Built once, on the first call; later changes to the environment or the settings file do not
  // reach it by themselves.
  static I18n instance(get_runtime_root() / "assets" / "i18n",
                       choose_language(process_environment(), load_settings().language));
  return instance;
}

}  // namespace morevanth
