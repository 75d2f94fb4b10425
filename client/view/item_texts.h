// How the panels name, describe and find items: the active language's text
// with the registry name (then the id) as default, the English table for
// searches in any language, and lower-casing on code points.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morevanth {

// The texts a panel needs: the active language (with a default), and the
// English table alone (absent when it has no text for the key).
struct ItemTexts {
  std::function<std::string(std::string_view key, std::string_view fallback)> translate;
  std::function<std::optional<std::string>(std::string_view key)> english;
};

// "items.<id><suffix>", the key of an item's name (".name"), description
// (".desc") or short description (".short_desc").
std::string item_text_key(std::string_view item_id, std::string_view suffix);
// An item's name: its translation, else the registry name, else the id.
std::string item_display_name(const ItemTexts& texts, std::string_view item_id);
// The description: desc, else (resource_ items) the generic material text,
// else "No description".
std::string item_description(const ItemTexts& texts, std::string_view item_id);
// Whether `needle` (already trimmed and lower-cased) is part of the item's
// active-language name, its English name or its id, all lower-cased.
bool item_matches_query(const ItemTexts& texts, std::string_view item_id, std::string_view needle);
// Trimmed and lower-cased on code points: the form a query is compared in.
std::string normalized_query(std::string_view query);

}  // namespace morevanth
