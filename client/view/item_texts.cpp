/*
 * Resolves item texts through the two lookups in ItemTexts, with the item registry and finally the
 * bare id as defaults. Search relies on both sides being lower-cased: the query goes through
 * normalized_query once, then item_matches_query lowers each candidate text.
 */
#include "client/view/item_texts.h"

#include "shared/item_registry.h"
#include "shared/utf8_text.h"

namespace morevanth {
namespace {

std::string registry_name_or_id(std::string_view item_id) {
  const ItemPtr def = get_item(item_id);
  return def && !def->name.empty() ? def->name : std::string(item_id);
}

}  // namespace

std::string item_text_key(std::string_view item_id, std::string_view suffix) {
  std::string key = "items.";
  key += item_id;
  key += suffix;
  return key;
}

std::string item_display_name(const ItemTexts& texts, std::string_view item_id) {
  return texts.translate(item_text_key(item_id, ".name"), registry_name_or_id(item_id));
}

std::string item_description(const ItemTexts& texts, std::string_view item_id) {
  const std::string none = texts.translate("ui.knowledge.no_desc", "No description");
  // The generic text has its own default, so a resource_ item lacking both texts still ends at the
  // "no description" line.
  const std::string fallback =
      item_id.starts_with("resource_") ? texts.translate("items.generic_material_desc", none) : none;
  return texts.translate(item_text_key(item_id, ".desc"), fallback);
}

// An empty needle matches every item, because find returns 0 for it.
bool item_matches_query(const ItemTexts& texts, std::string_view item_id, std::string_view needle) {
  if (utf8_lower(item_display_name(texts, item_id)).find(needle) != std::string::npos) return true;
  const std::optional<std::string> english = texts.english(item_text_key(item_id, ".name"));
  const std::string english_name = english ? *english : registry_name_or_id(item_id);
  if (utf8_lower(english_name).find(needle) != std::string::npos) return true;
  return utf8_lower(item_id).find(needle) != std::string::npos;
}

std::string normalized_query(std::string_view s) {
  // Trims ASCII blanks at the ends only; inner spaces stay, so "  Iron Ore " becomes "iron ore".
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return utf8_lower(s);
}

}  // namespace morevanth
