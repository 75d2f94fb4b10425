// The shipped translation tables as the panels read them: the active language
// with defaults, and English alone for searches in any language.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "client/services/i18n.h"
#include "client/view/item_texts.h"

namespace morevanth::testing {

struct ShippedTexts {
  static std::filesystem::path dir() {
    return std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets" / "i18n";
  }

  I18n active;
  I18n english{dir(), "en", [](std::string_view) {}};

  explicit ShippedTexts(std::string_view language) : active(dir(), language, [](std::string_view) {}) {}

  // Valid while this object lives.
  ItemTexts texts() {
    return ItemTexts{
        [this](std::string_view key, std::string_view fallback) { return active.t(key, fallback); },
        [this](std::string_view key) -> std::optional<std::string> {
          if (!english.has(key)) return std::nullopt;
          return english.t(key);
        }};
  }
};

}  // namespace morevanth::testing
