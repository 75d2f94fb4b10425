// The translation table of the client: texts looked up by dotted key in the
// active language, then in English, then the caller's default text, then the key
// itself, with named placeholders filled in (see text_format.h).
//
// One instance per process (get_i18n) used from the main thread; tests build
// their own from a folder of their choosing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "client/services/log_sink.h"
#include "client/services/translation_table.h"
#include "shared/value.h"

namespace morevanth {

class I18n {
 public:
  // Reads "en.json" and "{language}.json" from base_dir. The code is normalised,
  // and anything that is not 2-8 letters a-z becomes "en".
  I18n(std::filesystem::path base_dir, std::string_view language, LogSink log = console_log_sink());

  // The text for key: active table, English table, default_text, key. With
  // parameters, placeholders are filled in; a text that cannot be filled (a
  // missing parameter, a malformed pattern, a value that does not fit its
  // format options) is returned as it stands. The key itself is never used as a
  // pattern, since it may come from a server.
  std::string t(std::string_view key, std::string_view default_text = {}, const Map& params = {}) const;

  // Like t, but the fallback is shown literally and never filled in: for text
  // received from a server beside its key.
  std::string t_or_literal(std::string_view key, std::string_view literal_fallback,
                           const Map& params = {}) const;

  // Whether the active or the English table holds a text for key.
  bool has(std::string_view key) const;

  // Normalises the code (unsafe codes become "en") and reloads both tables.
  void set_language(std::string_view code);
  // Re-reads "en.json" and the active language's file.
  void reload();

  const std::string& language() const { return language_; }
  const std::filesystem::path& base_dir() const { return base_dir_; }

 private:
  // The table text for key, or nullptr.
  const std::string* lookup(std::string_view key) const;
  std::string fill(const std::string& text, const Map& params) const;

  std::filesystem::path base_dir_;
  std::string language_;
  LogSink log_;
  TranslationTable english_;
  TranslationTable active_;  // empty when the language is English
};

// The process-wide table, created on first use from "assets/i18n" under the
// runtime root, in the language chosen from MOREVANTH_LANG, the settings file and
// the locale.
I18n& get_i18n();

}  // namespace morevanth
