// The crafting tab laid out in the overlay's content rectangle (screen pixels,
// y up): the list pane with its search box and 28-px rows, the detail pane with
// the selected recipe's lines, the info button and the craft button; and what
// a click, the wheel, typed text or a key does to the crafting book.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "client/view/crafting_book.h"
#include "client/view/panel_list_layout.h"
#include "client/view/screen_rect.h"
#include "shared/inventory.h"

namespace morevanth {

struct CraftingPanelLayout {
  ScreenRect content;
  PanelListLayout list;     // left pane: 12 px in, floor(0.42 w) wide, h - 24 high
  ScreenRect detail;        // right pane: 12 px gap, w - (list width + 36) wide
  ScreenRect craft_button;  // 140 x 28, 12 px from the detail's left, 16 px from its bottom
  ScreenRect info_button;   // an 18-px circle's square at the right of the title line
  ScreenRect title_icon;    // 20 px
  float title_y = 0.0F;     // centre of the title line
  float quantity_y = 0.0F;  // centre of the "x N" line
  float requires_y = 0.0F;  // centre of the heading, 80 px below the detail's top
};

CraftingPanelLayout crafting_panel_layout(const ScreenRect& content);

// The detail lines below the heading, one every 18 px: the inputs, then the
// station line when the recipe names stations; then the picture (96 px, less
// where the room is short) and the short description above the craft button.
struct CraftingDetailLines {
  static constexpr float kLineStep = 18.0F;
  static constexpr float kPicture = 96.0F;
  static constexpr float kDescriptionRoom = 30.0F;  // two lines of size 11 under the picture
  float first_line_y = 0.0F;                        // centre of the first input line
  float station_y = 0.0F;                           // centre of the station line (when present)
  ScreenRect picture;
  float description_top = 0.0F;
};
CraftingDetailLines crafting_detail_lines(const CraftingPanelLayout& layout, std::size_t input_count,
                                          bool has_stations);

// "Wood: 3/5", and whether the player holds enough.
struct IngredientLine {
  std::string text;
  bool enough = false;
};
IngredientLine ingredient_line(std::string_view name, int have, int needed);

// What the tab sends or asks the overlay for.
struct CraftingPanelActions {
  std::function<void(const std::string& recipe_id, int quantity)> craft;
  // The info button: mark the item known and show the codex on it.
  std::function<void(const std::string& item_id)> open_in_codex;
};

// A mouse press inside the tab: the search box activates search; anything else
// ends it, then selects a recipe row, presses the info button (the codex on
// the output), or the craft button (one craft, only when craftable with these
// stations). True when the press was used; button presses always are.
bool crafting_mouse_press(CraftingBook& book, const CraftingPanelLayout& layout, float x, float y, int button,
                          const Inventory& inventory, const std::set<std::string>& stations,
                          const CraftingPanelActions& actions);
// The wheel over the list: one row per notch (positive dy scrolls toward the top).
bool crafting_mouse_scroll(CraftingBook& book, const CraftingPanelLayout& layout, float x, float y, float dy);

}  // namespace morevanth
