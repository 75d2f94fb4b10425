// What the crafting and knowledge tabs draw alike: a search box with its
// placeholder and blinking caret, a list's scroll bar, and text wrapped to a
// width.
#pragma once

#include <string>
#include <string_view>

#include "client/components/overlay/ui_layers.h"
#include "client/view/panel_list_layout.h"

namespace morevanth {

inline constexpr gfx::Color kPaneOutline{80, 80, 100, 255};
inline constexpr gfx::Color kDimText{160, 160, 170, 255};

struct SearchBoxLook {
  std::string_view query;
  std::string_view placeholder;
  bool active = false;
  gfx::Color idle_outline = kPaneOutline;
};

void paint_search_box(UiLayers& out, LabelPool& labels, gfx::RenderCore& core, const ScreenRect& box,
                      const SearchBoxLook& look, double now_s);
void paint_scroll_bar(UiLayers& out, const PanelListLayout& list, int scroll, int entry_count);
// Breaks text at blanks so that no line is wider than `width` (a word longer
// than the width keeps a line of its own).
std::string wrap_to_width(gfx::FontAtlas& font, std::string_view text, float width);

}  // namespace morevanth
