// The knowledge tab laid out in the overlay's content rectangle (screen pixels,
// y up): the biome filter tabs along the top, the list pane with its search box
// and 44-px rows, the detail pane; and what a click, the wheel, typed text or a
// key does to the codex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "client/view/knowledge_codex.h"
#include "client/view/panel_list_layout.h"
#include "client/view/screen_rect.h"

namespace morevanth {

struct CodexPanelLayout {
  ScreenRect content;
  PanelListLayout list;          // 16 px in from the left and the bottom, 320 wide, h - 66 high
  ScreenRect detail;             // 16 px to the right of the list, w - 368 wide
  ScreenRect detail_icon;        // 64 px, its bottom 124 px below the detail's top
  float name_y = 0.0F;           // the item name, 40 px below the detail's top
  float description_top = 0.0F;  // 148 px below the detail's top
  float wrap_width = 0.0F;       // detail width - 32

  // Filter tab `i` (120 x 34, 10 apart, along the top from 16 px in).
  ScreenRect tab(std::size_t i) const;
  // The 28-px icon and the label's left edge of visible row `i`.
  ScreenRect row_icon(int i) const;
  float row_label_x() const { return list.pane.x + 48.0F; }
};

CodexPanelLayout codex_panel_layout(const ScreenRect& content);

// A mouse press while the codex is shown: the search box activates search;
// anything else ends it, then a visible tab sets the filter and a row selects
// its item. Every left press is used; other buttons are used without effect.
bool codex_mouse_press(KnowledgeCodex& codex, const CodexPanelLayout& layout, float x, float y, int button);
// The wheel over the list: one row per notch (positive dy scrolls toward the top).
bool codex_mouse_scroll(KnowledgeCodex& codex, const CodexPanelLayout& layout, float x, float y, float dy);

}  // namespace morevanth
