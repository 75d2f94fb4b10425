/*
 * Turns a window size into the overlay's rectangles and maps tabs to and from their names and
 * screen points. overlay_layout measures everything from the panel's edges, and tab_at later tests
 * the rectangles it stored. Entry i of the tabs array stands for kOverlayTabs[i], so the two
 * orders must stay in step.
 */
#include "client/view/overlay_layout.h"

#include <cmath>

namespace morevanth {

std::string_view overlay_tab_name(OverlayTab tab) {
  switch (tab) {
    case OverlayTab::kInventory:
      return "inventory";
    case OverlayTab::kKnowledge:
      return "knowledge";
    case OverlayTab::kCrafting:
      return "crafting";
  }
  return "inventory";
}

std::optional<OverlayTab> overlay_tab_from_name(std::string_view name) {
  for (OverlayTab tab : kOverlayTabs) {
    if (overlay_tab_name(tab) == name) return tab;
  }
  return std::nullopt;
}

std::optional<OverlayTab> OverlayLayout::tab_at(float x, float y) const {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i].contains(x, y)) return kOverlayTabs[i];
  }
  return std::nullopt;
}

OverlayLayout overlay_layout(int window_width, int window_height) {
  // One bad dimension replaces both, and the layout records the replacement size rather than the
  // one passed in.
  if (window_width <= 0 || window_height <= 0) {
    window_width = 1280;
    window_height = 720;
  }
  OverlayLayout l;
  l.window_width = window_width;
  l.window_height = window_height;
  const auto w = static_cast<float>(window_width);
  const auto h = static_cast<float>(window_height);
  // For 1280 x 720 the panel is 998 x 518 at (141, 101); flooring keeps its edges on whole pixels.
  const float pw = std::floor(0.78F * w);
  const float ph = std::floor(0.72F * h);
  l.panel = ScreenRect{std::floor((w - pw) / 2.0F), std::floor((h - ph) / 2.0F), pw, ph};
  const float top = l.panel.top();
  l.close = ScreenRect{l.panel.right() - 14.0F - OverlayLayout::kCloseSize,
                       top - 14.0F - 12.0F - OverlayLayout::kCloseSize, OverlayLayout::kCloseSize,
                       OverlayLayout::kCloseSize};
  // With the panel top at 619 the tabs start at y 553, while the content ends at 549, leaving 4
  // pixels between them.
  const float tabs_y = top - OverlayLayout::kHeader - 12.0F;
  for (std::size_t i = 0; i < l.tabs.size(); ++i) {
    l.tabs[i] = ScreenRect{l.panel.x + OverlayLayout::kPadding +
                               static_cast<float>(i) * (OverlayLayout::kTabWidth + OverlayLayout::kTabGap),
                           tabs_y, OverlayLayout::kTabWidth, OverlayLayout::kHeader};
  }
  l.content = ScreenRect{l.panel.x + OverlayLayout::kPadding, l.panel.y + OverlayLayout::kPadding,
                         pw - 2.0F * OverlayLayout::kPadding,
                         ph - OverlayLayout::kHeader - 2.0F * OverlayLayout::kPadding};
  return l;
}

}  // namespace morevanth
