/*
 * Computes the geometry of a scrolling list with a search box above it: the rows, the entry under
 * a point and the scroll bar. panel_list_layout fixes the rectangles and row count that the other
 * functions rely on. Scroll is the index of the entry in the top row, and y grows upwards, so rows
 * count down from rows.top().
 */
#include "client/view/panel_list_layout.h"

#include <algorithm>
#include <cmath>

namespace morevanth {

PanelListLayout panel_list_layout(const ScreenRect& pane, float row_height) {
  PanelListLayout l;
  l.pane = pane;
  l.row_height = row_height;
  l.search = ScreenRect{pane.x + 8.0F, pane.top() - 6.0F - 24.0F, pane.w - 16.0F, 24.0F};
  const float rows_top = l.search.y - 8.0F;
  const float rows_bottom = pane.y + 6.0F;
  l.rows = ScreenRect{pane.x, rows_bottom, pane.w, std::max(0.0F, rows_top - rows_bottom)};
  // A row area of 256 with rows of 40 shows 6; the minimum of 1 holds even when no whole row fits.
  // row_height must be above zero.
  l.visible_rows = std::max(1, static_cast<int>(std::floor(l.rows.h / row_height)));
  return l;
}

ScreenRect PanelListLayout::row(int i) const {
  return ScreenRect{pane.x, rows.top() - row_height * static_cast<float>(i + 1), pane.w, row_height};
}

std::optional<int> PanelListLayout::entry_at(float x, float y, int scroll, int entry_count) const {
  if (!rows.contains(x, y)) return std::nullopt;
  const int visible_index = static_cast<int>(std::floor((rows.top() - y) / row_height));
  // Rejects the strip left under the last whole row, such as the 16 pixels below six rows of 40 in
  // 256.
  if (visible_index >= visible_rows) return std::nullopt;
  const int index = scroll + visible_index;
  if (index < 0 || index >= entry_count) return std::nullopt;
  return index;
}

std::optional<ScrollBar> panel_scroll_bar(const PanelListLayout& list, int scroll, int entry_count) {
  // Also keeps range at 1 or more, so the division below is never by zero.
  if (entry_count <= list.visible_rows) return std::nullopt;
  ScrollBar bar;
  bar.track = ScreenRect{list.pane.right() - 4.0F - 6.0F, list.rows.y, 6.0F, list.rows.h};
  const float thumb_h =
      std::max(18.0F, bar.track.h * static_cast<float>(list.visible_rows) / static_cast<float>(entry_count));
  const int range = entry_count - list.visible_rows;
  const float fraction = static_cast<float>(std::clamp(scroll, 0, range)) / static_cast<float>(range);
  // With 24 entries, 6 visible and a track of 256, the thumb is 64 high; scroll 9 of 18 puts it 96
  // below the top.
  bar.thumb = ScreenRect{bar.track.x, bar.track.top() - thumb_h - (bar.track.h - thumb_h) * fraction,
                         bar.track.w, thumb_h};
  return bar;
}

SearchKey search_key_action(std::int32_t key) {
  switch (key) {
    case kPanelKeyBackspace:
      return SearchKey::kBackspace;
    case kPanelKeyEnter:
    case kPanelKeyEscape:
    case kPanelKeyKeypadEnter:
      return SearchKey::kEnd;
    default:
      return SearchKey::kIgnored;
  }
}

}  // namespace morevanth
