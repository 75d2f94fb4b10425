// The crafting panel's model: the recipe book grouped into sections, the search
// over active-language names, English names and ids, the selected recipe, the
// scroll, craftability and what a click on the craft button sends. It decides
// with the server's own rules (shared/crafting_rules.h, shared/stations.h), so
// the panel never offers a craft the server refuses.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/view/item_texts.h"
#include "shared/inventory.h"
#include "shared/recipes.h"

namespace morevanth {

enum class CraftingSection { kTools, kFurniture, kBuilding, kConsumable, kMaterials, kOther };

// "tools", "furniture", "building", "consumable", "materials", "other".
std::string_view crafting_section_key(CraftingSection section);
// By the output id's prefix: tool_, furniture_, building_, consumable_, resource_, else other.
CraftingSection crafting_section_of(std::string_view output_item_id);

struct CraftingEntry {
  bool header = false;
  CraftingSection section = CraftingSection::kOther;
  std::string label;
  std::size_t recipe_index = 0;  // into recipes(), for recipe rows
};

// The short description: short_desc, else desc, else (resource_ items) the
// generic material text, else "No description"; cut to 60 code points.
std::string crafting_short_description(const ItemTexts& texts, std::string_view item_id);
// Over 60 code points: cut at the last space before 60 (at 60 when that space
// lies before 40), trailing blanks removed, "..." appended.
std::string cut_description(std::string_view text);

class CraftingBook {
 public:
  static constexpr int ROW_HEIGHT_PX = 28;

  CraftingBook(std::vector<Recipe> recipes, ItemTexts texts);

  const std::vector<Recipe>& recipes() const { return recipes_; }
  // Headers and recipe rows for the current query, in section order; the
  // selection falls back to the first recipe row when it is filtered out.
  const std::vector<CraftingEntry>& entries();
  const Recipe* selected() const;
  // Selects the recipe of entry `index` (headers select nothing).
  void select_entry(std::size_t index);

  // Every required station nearby and every input (summed per item) in the
  // main slots, for one craft.
  static bool craftable(const Recipe& recipe, const Inventory& inventory,
                        const std::set<std::string>& stations);
  // The craft button: the recipe id to request (quantity 1), or nothing when
  // the selected recipe cannot be crafted.
  std::optional<std::string> craft_click(const Inventory& inventory,
                                         const std::set<std::string>& stations) const;

  // The search box (typing applies while it is active).
  bool search_active() const { return search_active_; }
  void set_search_active(bool active) { search_active_ = active; }
  const std::string& query() const { return query_; }
  void type_text(std::string_view text);
  void backspace();

  // The list scroll: first visible entry, kept within 0..entries-visible.
  int scroll() const { return scroll_; }
  void scroll_rows(int delta, int visible_rows);
  void clamp_scroll(int visible_rows);

 private:
  std::vector<Recipe> recipes_;
  ItemTexts texts_;
  std::string selected_id_;
  std::string query_;
  bool search_active_ = false;
  int scroll_ = 0;
  std::vector<CraftingEntry> entries_;
  std::string entries_query_;
  bool entries_built_ = false;
};

}  // namespace morevanth
