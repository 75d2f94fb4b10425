// What the crafting and codex tabs share: a list pane topped by a search box,
// rows of a fixed height under it, a scroll bar when the rows overflow, and
// search typing by code points. Screen pixels, y up.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "client/view/screen_rect.h"

namespace morevanth {

struct PanelListLayout {
  ScreenRect pane;    // the list pane
  ScreenRect search;  // the search box: 8 px in from the pane's sides, 6 px below its top, 24 high
  ScreenRect rows;    // from 8 px below the search box down to 6 px above the pane's bottom
  float row_height = 0.0F;
  int visible_rows = 1;  // max(1, floor(rows height / row height))

  // The rectangle of visible row `i` (0 at the top of the list area).
  ScreenRect row(int i) const;
  // The entry index (scroll + visible row) under a point in the list area, or
  // nothing outside it or past the last entry.
  std::optional<int> entry_at(float x, float y, int scroll, int entry_count) const;
};

PanelListLayout panel_list_layout(const ScreenRect& pane, float row_height);

// The scroll bar of a list with more entries than visible rows, or nothing.
struct ScrollBar {
  ScreenRect track;  // 6 wide, 4 px from the pane's right, over the whole list area
  ScreenRect thumb;  // at least 18 high; at the top for scroll 0, at the bottom for the last scroll
};
std::optional<ScrollBar> panel_scroll_bar(const PanelListLayout& list, int scroll, int entry_count);

// Keys of the search box as the window reports them.
inline constexpr std::int32_t kPanelKeyBackspace = 8;
inline constexpr std::int32_t kPanelKeyEnter = 13;
inline constexpr std::int32_t kPanelKeyEscape = 27;
inline constexpr std::int32_t kPanelKeyKeypadEnter = 0x40000058;
inline constexpr int kPanelLeftButton = 1;

// What a key does to an active search box.
enum class SearchKey { kIgnored, kBackspace, kEnd };
SearchKey search_key_action(std::int32_t key);

// Typed text and keys for a model with a search box (the crafting book, the
// codex): used only while the box is active; Backspace removes one code point,
// Escape and Enter end the typing and keep the query.
template <class Model>
bool search_box_text(Model& model, std::string_view text) {
  if (!model.search_active()) return false;
  model.type_text(text);
  return true;
}
template <class Model>
bool search_box_key(Model& model, std::int32_t key) {
  if (!model.search_active()) return false;
  switch (search_key_action(key)) {
    case SearchKey::kBackspace:
      model.backspace();
      return true;
    case SearchKey::kEnd:
      model.set_search_active(false);
      return true;
    case SearchKey::kIgnored:
      break;
  }
  return false;
}

}  // namespace morevanth
