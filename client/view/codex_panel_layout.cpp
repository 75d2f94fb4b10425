/*
 * Derives the panel's rectangles from the content rectangle alone and turns presses and wheel
 * notches into KnowledgeCodex calls. The input functions test against the CodexPanelLayout they
 * are given, so it must be the one on screen for clicks to land where the user sees them.
 */
#include "client/view/codex_panel_layout.h"

namespace morevanth {

CodexPanelLayout codex_panel_layout(const ScreenRect& c) {
  CodexPanelLayout l;
  l.content = c;
  // The height leaves out the 34-px tabs and a 16-px margin above and below: content 600 high
  // gives a pane of 534.
  const ScreenRect pane{c.x + 16.0F, c.y + 16.0F, 320.0F, c.h - 34.0F - 32.0F};
  l.list = panel_list_layout(pane, static_cast<float>(KnowledgeCodex::ROW_HEIGHT_PX));
  // 368 is the 320-px list plus three 16-px gaps: content 1000 wide gives a detail pane of 632.
  l.detail = ScreenRect{pane.right() + 16.0F, pane.y, c.w - 368.0F, pane.h};
  const float top = l.detail.top();
  l.name_y = top - 40.0F;
  l.detail_icon = ScreenRect{l.detail.x + 16.0F, top - 124.0F, 64.0F, 64.0F};
  l.description_top = top - 148.0F;
  l.wrap_width = l.detail.w - 32.0F;
  return l;
}

ScreenRect CodexPanelLayout::tab(std::size_t i) const {
  return ScreenRect{content.x + 16.0F + 130.0F * static_cast<float>(i), content.top() - 34.0F, 120.0F, 34.0F};
}

ScreenRect CodexPanelLayout::row_icon(int i) const {
  const ScreenRect r = list.row(i);
  return ScreenRect{r.x + 10.0F, r.y + (r.h - 28.0F) / 2.0F, 28.0F, 28.0F};
}

bool codex_mouse_press(KnowledgeCodex& codex, const CodexPanelLayout& layout, float x, float y, int button) {
  if (button != kPanelLeftButton) return true;
  if (layout.list.search.contains(x, y)) {
    codex.set_search_active(true);
    return true;
  }
  codex.set_search_active(false);
  const auto tabs = codex.visible_tabs();
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (layout.tab(i).contains(x, y)) {
      codex.set_filter(tabs[i].key);
      return true;
    }
  }
  const int count = static_cast<int>(codex.items().size());
  codex.scroll_rows(0, layout.list.visible_rows);  // a list that shrank keeps a valid scroll
  if (const auto index = layout.list.entry_at(x, y, codex.scroll(), count)) {
    codex.select_row(static_cast<std::size_t>(*index));
  }
  return true;
}

bool codex_mouse_scroll(KnowledgeCodex& codex, const CodexPanelLayout& layout, float x, float y, float dy) {
  if (dy == 0.0F || !layout.list.rows.contains(x, y)) return false;
  // Only the sign of dy counts, so a fast notch of 3 still moves one row.
  codex.scroll_rows(dy > 0.0F ? -1 : 1, layout.list.visible_rows);
  return true;
}

}  // namespace morevanth
