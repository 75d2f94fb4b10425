// The overlay window laid out for a window size (screen pixels, y up): the
// panel in the middle, its header with three tabs and the close button, and
// the content rectangle the active tab draws into.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "client/view/screen_rect.h"

namespace morevanth {

// The tabs in their order along the header.
enum class OverlayTab { kInventory, kKnowledge, kCrafting };
inline constexpr std::array<OverlayTab, 3> kOverlayTabs{OverlayTab::kInventory, OverlayTab::kKnowledge,
                                                        OverlayTab::kCrafting};

// "inventory", "knowledge", "crafting" (the names PanelState keeps).
std::string_view overlay_tab_name(OverlayTab tab);
std::optional<OverlayTab> overlay_tab_from_name(std::string_view name);

struct OverlayLayout {
  static constexpr float kHeader = 54.0F;
  static constexpr float kPadding = 16.0F;
  static constexpr float kCloseSize = 26.0F;
  static constexpr float kTabWidth = 170.0F;
  static constexpr float kTabGap = 10.0F;

  int window_width = 0, window_height = 0;
  ScreenRect panel;    // floor(0.78 w) x floor(0.72 h), centred
  ScreenRect close;    // 26 x 26 in the header's right corner
  ScreenRect content;  // what the active tab draws into
  std::array<ScreenRect, 3> tabs;

  // The tab whose rectangle holds the point (edges included), if any.
  std::optional<OverlayTab> tab_at(float x, float y) const;
};

// The layout for a window; a size of 0 or less counts as 1280 x 720.
OverlayLayout overlay_layout(int window_width, int window_height);

}  // namespace morevanth
