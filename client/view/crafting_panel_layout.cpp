/*
 * Computes the crafting tab's rectangles and text lines from the content rectangle, and turns
 * mouse input into calls on the book and the action callbacks. crafting_detail_lines() builds on a
 * finished layout, because the space for the picture depends on the heading and the craft button.
 * The mouse functions test against the same layout and keep no state of their own. Since y grows
 * upward, going down the page subtracts.
 */
#include "client/view/crafting_panel_layout.h"

#include <algorithm>
#include <cmath>

#include "shared/crafting_rules.h"

namespace morevanth {

CraftingPanelLayout crafting_panel_layout(const ScreenRect& c) {
  CraftingPanelLayout l;
  l.content = c;
  const float list_w = std::floor(0.42F * c.w);
  const ScreenRect pane{c.x + 12.0F, c.y + 12.0F, list_w, c.h - 24.0F};
  l.list = panel_list_layout(pane, static_cast<float>(CraftingBook::ROW_HEIGHT_PX));
  // The 36 is three 12-px gaps: left, middle and right. For a content 1000 wide at x = 0 the list
  // is 420 wide, and the detail runs from 444 to 988.
  l.detail = ScreenRect{pane.right() + 12.0F, pane.y, c.w - (list_w + 36.0F), pane.h};
  l.craft_button = ScreenRect{l.detail.x + 12.0F, l.detail.y + 16.0F, 140.0F, 28.0F};
  const float top = l.detail.top();
  l.title_y = top - 22.0F;
  // Half of the icon's 20 px is subtracted to centre it on the title line; the info button below
  // does the same with 9 of its 18 px.
  l.title_icon = ScreenRect{l.detail.x + 12.0F, l.title_y - 10.0F, 20.0F, 20.0F};
  l.info_button = ScreenRect{l.detail.right() - 12.0F - 18.0F, l.title_y - 9.0F, 18.0F, 18.0F};
  l.quantity_y = top - 48.0F;
  l.requires_y = top - 80.0F;
  return l;
}

CraftingDetailLines crafting_detail_lines(const CraftingPanelLayout& layout, std::size_t input_count,
                                          bool has_stations) {
  CraftingDetailLines d;
  d.first_line_y = layout.requires_y - CraftingDetailLines::kLineStep;
  // Set even without stations, so it has meaning only when has_stations is true. Three inputs put
  // it 72 px below the heading.
  d.station_y = d.first_line_y - CraftingDetailLines::kLineStep * static_cast<float>(input_count);
  const std::size_t lines = input_count + (has_stations ? 1U : 0U);
  const float last_center = layout.requires_y - CraftingDetailLines::kLineStep * static_cast<float>(lines);
  // Half an 18-px line below the last centre, then an 8-px gap.
  const float room_top = last_center - 9.0F - 8.0F;
  const float room_bottom = layout.craft_button.top() + 8.0F + CraftingDetailLines::kDescriptionRoom;
  // Centred in the room left between the lines and the button; with less room
  // than a full picture it shrinks to the room, just above the description, so
  // it never covers the ingredient lines.
  const float room = room_top - room_bottom;
  // A room of 120 px gives the full 96, one of 50.5 gives 50, and a negative one gives 0.
  const float size = room >= CraftingDetailLines::kPicture ? CraftingDetailLines::kPicture
                                                           : std::max(0.0F, std::floor(room));
  // A negative room is smaller than even a size of 0, so the bottom is pinned to room_bottom and
  // the description stays above the button.
  const float bottom = room >= size ? std::floor((room_top + room_bottom - size) / 2.0F) : room_bottom;
  d.picture = ScreenRect{std::floor(layout.detail.x + (layout.detail.w - size) / 2.0F), bottom, size, size};
  d.description_top = bottom - 4.0F;
  return d;
}

IngredientLine ingredient_line(std::string_view name, int have, int needed) {
  IngredientLine line;
  line.text = std::string(name) + ": " + std::to_string(have) + "/" + std::to_string(needed);
  line.enough = have >= needed;
  return line;
}

bool crafting_mouse_press(CraftingBook& book, const CraftingPanelLayout& layout, float x, float y, int button,
                          const Inventory& inventory, const std::set<std::string>& stations,
                          const CraftingPanelActions& actions) {
  // Other buttons leave the search box as it was.
  if (button != kPanelLeftButton) return false;
  if (layout.list.search.contains(x, y)) {
    book.set_search_active(true);
    return true;
  }
  // Runs before the remaining hit tests, so a left press outside both panes also ends the search,
  // although it returns false.
  book.set_search_active(false);
  const int count = static_cast<int>(book.entries().size());
  // The list may have shrunk since the last scroll, and entry_at() needs a valid offset to find
  // the row. The entries() call just before also settles the selection that the info and craft
  // buttons use.
  book.clamp_scroll(layout.list.visible_rows);
  if (const auto index = layout.list.entry_at(x, y, book.scroll(), count)) {
    book.select_entry(static_cast<std::size_t>(*index));
    return true;
  }
  if (layout.info_button.contains(x, y)) {
    // Calling an empty std::function throws, hence the test of the callback.
    if (const Recipe* recipe = book.selected(); recipe != nullptr && actions.open_in_codex) {
      actions.open_in_codex(recipe->output.item_id);
    }
    return true;
  }
  if (layout.craft_button.contains(x, y)) {
    if (const auto recipe_id = book.craft_click(inventory, stations); recipe_id && actions.craft) {
      actions.craft(*recipe_id, 1);
    }
    return true;
  }
  // A press on an empty part of either pane is used up; one in the gap between them is not.
  return layout.list.pane.contains(x, y) || layout.detail.contains(x, y);
}

bool crafting_mouse_scroll(CraftingBook& book, const CraftingPanelLayout& layout, float x, float y,
                           float dy) {
  if (dy == 0.0F || !layout.list.rows.contains(x, y)) return false;
  // Only the sign of dy counts, so a single event with dy = 3 still moves one row.
  book.scroll_rows(dy > 0.0F ? -1 : 1, layout.list.visible_rows);
  return true;
}

}  // namespace morevanth
