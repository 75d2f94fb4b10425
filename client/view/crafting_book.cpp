/*
 * Filters the recipes into section headers and rows and keeps one recipe selected. The rows are
 * cached: typing only edits the query and resets the scroll, and the next entries() call notices
 * the new query, rebuilds the list and may move the selection. The selection is stored as a recipe
 * id, not a row number, so it survives refiltering. selected() and craft_click() do not rebuild,
 * so they see the selection as the last entries() or select_entry() call left it.
 */
#include "client/view/crafting_book.h"

#include <algorithm>
#include <array>

#include "shared/crafting_rules.h"
#include "shared/stations.h"
#include "shared/utf8_text.h"

namespace morevanth {
namespace {

constexpr std::size_t DESCRIPTION_MAX = 60;
constexpr std::size_t DESCRIPTION_MIN_CUT = 40;

// Display order of the sections. entries() walks only this array, so a section missing here would
// hide its recipes from the list.
constexpr std::array<CraftingSection, 6> SECTION_ORDER = {
    CraftingSection::kTools,      CraftingSection::kFurniture, CraftingSection::kBuilding,
    CraftingSection::kConsumable, CraftingSection::kMaterials, CraftingSection::kOther};

}  // namespace

// The key serves as the end of a translation key and, capitalised, as the fallback header. It must
// therefore start with a lowercase ASCII letter.
std::string_view crafting_section_key(CraftingSection section) {
  switch (section) {
    case CraftingSection::kTools:
      return "tools";
    case CraftingSection::kFurniture:
      return "furniture";
    case CraftingSection::kBuilding:
      return "building";
    case CraftingSection::kConsumable:
      return "consumable";
    case CraftingSection::kMaterials:
      return "materials";
    case CraftingSection::kOther:
      break;
  }
  return "other";
}

CraftingSection crafting_section_of(std::string_view id) {
  if (id.starts_with("tool_")) return CraftingSection::kTools;
  if (id.starts_with("furniture_")) return CraftingSection::kFurniture;
  if (id.starts_with("building_")) return CraftingSection::kBuilding;
  if (id.starts_with("consumable_")) return CraftingSection::kConsumable;
  if (id.starts_with("resource_")) return CraftingSection::kMaterials;
  return CraftingSection::kOther;
}

// Works on decoded code points so that a multi-byte character is never split. The three dots come
// on top of the limit, so a result can reach 63 code points.
std::string cut_description(std::string_view text) {
  const std::u32string cps = utf8_decode(text);
  if (cps.size() <= DESCRIPTION_MAX) return std::string(text);
  std::size_t cut = DESCRIPTION_MAX;
  // The search starts at index 59. With spaces at 20 and 45 the cut falls at 45; with only the one
  // at 20 it falls at 60, inside a word, rather than losing most of the text.
  const std::size_t space = cps.find_last_of(U' ', DESCRIPTION_MAX - 1);
  if (space != std::u32string::npos && space >= DESCRIPTION_MIN_CUT) cut = space;
  std::u32string head = cps.substr(0, cut);
  while (!head.empty() && (head.back() == U' ' || head.back() == U'\t')) head.pop_back();
  return utf8_encode(head) + "...";
}

std::string crafting_short_description(const ItemTexts& texts, std::string_view item_id) {
  return cut_description(
      texts.translate(item_text_key(item_id, ".short_desc"), item_description(texts, item_id)));
}

// Without recipes the selected id stays empty and selected() returns null.
CraftingBook::CraftingBook(std::vector<Recipe> recipes, ItemTexts texts)
    : recipes_(std::move(recipes)), texts_(std::move(texts)) {
  if (!recipes_.empty()) selected_id_ = recipes_.front().recipe_id;
}

// The returned reference is to the cached list, whose contents are replaced when a later call sees
// a different query.
const std::vector<CraftingEntry>& CraftingBook::entries() {
  const std::string needle = normalized_query(query_);
  // The flag tells a list never built from one built for an empty query, since both have an empty
  // entries_query_. Skipping the selection check below is fine here because select_entry() picks
  // only listed rows.
  if (entries_built_ && needle == entries_query_) return entries_;
  entries_.clear();
  // One pass over the recipes per section keeps their given order inside it. The header is added
  // at the first match, so a section without matches shows no header.
  for (CraftingSection section : SECTION_ORDER) {
    bool header_added = false;
    for (std::size_t i = 0; i < recipes_.size(); ++i) {
      const Recipe& recipe = recipes_[i];
      if (crafting_section_of(recipe.output.item_id) != section) continue;
      if (!needle.empty() && !item_matches_query(texts_, recipe.output.item_id, needle)) continue;
      if (!header_added) {
        const std::string key = std::string(crafting_section_key(section));
        std::string fallback = key;
        // "tools" becomes "Tools"; the arithmetic holds only for a lowercase ASCII first letter.
        fallback[0] = static_cast<char>(fallback[0] - 'a' + 'A');
        entries_.push_back(
            CraftingEntry{true, section, texts_.translate("ui.crafting.section." + key, fallback), 0});
        header_added = true;
      }
      entries_.push_back(CraftingEntry{false, section, item_display_name(texts_, recipe.output.item_id), i});
    }
  }
  entries_query_ = needle;
  entries_built_ = true;

  const bool shown = std::any_of(entries_.begin(), entries_.end(), [&](const CraftingEntry& e) {
    return !e.header && recipes_[e.recipe_index].recipe_id == selected_id_;
  });
  if (!shown) {
    const auto first =
        std::find_if(entries_.begin(), entries_.end(), [](const CraftingEntry& e) { return !e.header; });
    // With no matching row at all the old selection stays, so a search without results does not
    // change the chosen recipe. Only an id that no recipe has is replaced by the first recipe's.
    if (first != entries_.end()) {
      selected_id_ = recipes_[first->recipe_index].recipe_id;
    } else {
      const bool known = std::any_of(recipes_.begin(), recipes_.end(),
                                     [&](const Recipe& r) { return r.recipe_id == selected_id_; });
      if (!known && !recipes_.empty()) selected_id_ = recipes_.front().recipe_id;
    }
  }
  return entries_;
}

// Returns a pointer into recipes_, owned by the book. If two recipes shared an id, the first would
// be returned.
const Recipe* CraftingBook::selected() const {
  for (const Recipe& r : recipes_) {
    if (r.recipe_id == selected_id_) return &r;
  }
  return nullptr;
}

// Goes through entries() so the index is read against the list for the current query. An index
// past the end is ignored.
void CraftingBook::select_entry(std::size_t index) {
  const std::vector<CraftingEntry>& list = entries();
  if (index >= list.size() || list[index].header) return;
  selected_id_ = recipes_[list[index].recipe_index].recipe_id;
}

bool CraftingBook::craftable(const Recipe& recipe, const Inventory& inventory,
                             const std::set<std::string>& stations) {
  return !first_missing_station(recipe.stations, stations) && has_recipe_inputs(inventory, recipe, 1);
}

// Checks craftability again at the click and only returns the id; sending the request is left to
// the caller.
std::optional<std::string> CraftingBook::craft_click(const Inventory& inventory,
                                                     const std::set<std::string>& stations) const {
  const Recipe* recipe = selected();
  if (recipe == nullptr || !craftable(*recipe, inventory, stations)) return std::nullopt;
  return recipe->recipe_id;
}

void CraftingBook::type_text(std::string_view text) {
  if (!search_active_) return;
  utf8_append_printable(query_, text);
  // The filtered list may be much shorter, so the old offset could lie past its end.
  scroll_ = 0;
}

void CraftingBook::backspace() {
  if (!search_active_) return;
  utf8_pop_back(query_);
  scroll_ = 0;
}

void CraftingBook::clamp_scroll(int visible_rows) {
  const int count = static_cast<int>(entries().size());
  // With 20 entries and 8 visible rows the scroll stays in 0..12; with 5 entries the outer max
  // makes the upper bound 0 instead of -3, as std::clamp needs a range that is not reversed. A row
  // count below 1 counts as 1.
  scroll_ = std::clamp(scroll_, 0, std::max(0, count - std::max(1, visible_rows)));
}

void CraftingBook::scroll_rows(int delta, int visible_rows) {
  scroll_ += delta;
  clamp_scroll(visible_rows);
}

}  // namespace morevanth
