/*
 * Paints the codex tab into retained layers and submits them again untouched while nothing visible
 * has changed. draw() first settles the scroll, then compares the codex, layout, caret and
 * language with the snapshot in shown_. On a difference it takes a new snapshot, clears the layers
 * and fills them with tabs, search box, rows and detail. Anything new that affects the picture
 * must also join Shown and unchanged(), or the tab will keep showing old content.
 */
#include "client/components/overlay/codex_tab_view.h"

#include <cmath>

#include "client/components/overlay/list_pane_painter.h"
#include "client/services/i18n.h"

namespace morevanth {
namespace {

constexpr gfx::Color kBorder{70, 70, 90, 255};
constexpr gfx::Color kActiveTab{60, 60, 80, 255};
constexpr gfx::Color kTab{40, 40, 50, 255};
constexpr gfx::Color kSelectedRow{55, 55, 75, 255};
constexpr gfx::Color kPlaceholder{90, 90, 110, 255};

}  // namespace

void CodexTabView::icon_or_placeholder(ItemIconAtlas& icons, const std::string& item_id,
                                       const ScreenRect& r) {
  // Only the width is passed as the icon's size, so slots are expected to be square.
  if (icons.add(layers_.icons, item_id, r.x, r.y, r.w, IconSource::kRegistry)) return;
  layers_.under.add_rect(r.x, r.y, r.w, r.h, kPlaceholder);
  layers_.under.add_rect_outline(r.x, r.y, r.w, r.h, 1.0F, kBorder);
}

void CodexTabView::draw(gfx::RenderCore& core, ItemIconAtlas& icons, KnowledgeCodex& codex,
                        const CodexPanelLayout& layout, const ItemTexts& texts, double now_s) {
  // Must run before the comparison, so that the snapshot and the rows below use the corrected
  // scroll.
  codex.scroll_rows(0, layout.list.visible_rows);  // a list that shrank keeps a valid scroll
  // The caret changes every half second: at 3.2 s the floor is 6 and it is on, at 3.6 s it is 7
  // and off. With the search inactive it stays false, so blinking causes no rebuilds.
  const bool caret_on = codex.search_active() && static_cast<long long>(std::floor(now_s * 2.0)) % 2 == 0;
  if (unchanged(codex, layout, caret_on)) {
    layers_.draw(core);
    return;
  }
  // icons_pending starts false and is settled at the end, once all icons have been requested.
  shown_ =
      Shown{layout.content, codex.query(), codex.search_active(), caret_on, codex.selected(), codex.scroll(),
            codex.filter(), codex.known(), get_i18n().language(), false};
  ++rebuilds_;
  layers_.clear();
  labels_.restart();
  const I18n& i18n = get_i18n();
  const std::vector<CodexTab> tabs = codex.visible_tabs();
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const ScreenRect t = layout.tab(i);
    const bool active = tabs[i].key == codex.filter();
    layers_.under.add_rect(t.x, t.y, t.w, t.h, active ? kActiveTab : kTab);
    layers_.under.add_rect_outline(t.x, t.y, t.w, t.h, 1.0F, kBorder);
    labels_.add_plain(layers_.text, core.font(active ? gfx::FontStyle::kBold : gfx::FontStyle::kRegular, 11),
                      i18n.t(tabs[i].label_key, tabs[i].key), t.x + t.w / 2.0F, t.y + t.h / 2.0F,
                      gfx::AnchorX::kCenter, gfx::AnchorY::kCenter, gfx::kWhite);
  }
  const PanelListLayout& list = layout.list;
  layers_.under.add_rect_outline(list.pane.x, list.pane.y, list.pane.w, list.pane.h, 1.0F, kBorder);
  paint_search_box(layers_, labels_, core, list.search,
                   SearchBoxLook{codex.query(), i18n.t("ui.knowledge.search_placeholder", "Search..."),
                                 codex.search_active(), kBorder},
                   now_s);
  const std::vector<std::string>& items = codex.items();
  const int count = static_cast<int>(items.size());
  gfx::FontAtlas* regular = core.font(gfx::FontStyle::kRegular, 11);
  gfx::FontAtlas* bold = core.font(gfx::FontStyle::kBold, 11);
  if (items.empty()) {
    labels_.add_plain(layers_.text, regular, i18n.t("ui.knowledge.empty", "Nothing discovered yet"),
                      list.rows.x + 12.0F, list.rows.top() - 20.0F, gfx::AnchorX::kLeft,
                      gfx::AnchorY::kCenter, kDimText);
  }
  // Stops at the end of the pane or of the list, whichever comes first: with scroll 5, 10 visible
  // rows and 12 items, rows 0 to 6 show items 5 to 11.
  for (int i = 0; i < list.visible_rows && codex.scroll() + i < count; ++i) {
    const std::string& id = items[static_cast<std::size_t>(codex.scroll() + i)];
    const ScreenRect row = list.row(i);
    // An empty selection equals no id, so no row is highlighted then.
    const bool selected = codex.selected() == id;
    if (selected) layers_.under.add_rect(row.x + 1.0F, row.y, row.w - 2.0F, row.h, kSelectedRow);
    icon_or_placeholder(icons, id, layout.row_icon(i));
    labels_.add_plain(layers_.text, selected ? bold : regular, item_display_name(texts, id),
                      layout.row_label_x(), row.y + row.h / 2.0F, gfx::AnchorX::kLeft, gfx::AnchorY::kCenter,
                      gfx::kWhite);
  }
  paint_scroll_bar(layers_, list, codex.scroll(), count);

  const ScreenRect& d = layout.detail;
  layers_.under.add_rect_outline(d.x, d.y, d.w, d.h, 1.0F, kBorder);
  if (!codex.selected()) {
    labels_.add_plain(layers_.text, regular, i18n.t("ui.knowledge.select_hint", "Select an item"),
                      d.x + 16.0F, d.top() - 30.0F, gfx::AnchorX::kLeft, gfx::AnchorY::kCenter, kDimText);
  } else {
    const std::string& id = *codex.selected();
    // Wrapping needs a real font to measure with, so the name is left out when the font is
    // unavailable; the icon and description do not depend on it.
    if (gfx::FontAtlas* name_font = core.font(gfx::FontStyle::kBold, 16)) {
      labels_.add_plain(
          layers_.text, name_font, wrap_to_width(*name_font, item_display_name(texts, id), layout.wrap_width),
          d.x + 16.0F, layout.name_y, gfx::AnchorX::kLeft, gfx::AnchorY::kBaseline, gfx::kWhite);
    }
    icon_or_placeholder(icons, id, layout.detail_icon);
    if (gfx::FontAtlas* desc_font = core.font(gfx::FontStyle::kRegular, 12)) {
      labels_.add_plain(
          layers_.text, desc_font, wrap_to_width(*desc_font, item_description(texts, id), layout.wrap_width),
          d.x + 16.0F, layout.description_top, gfx::AnchorX::kLeft, gfx::AnchorY::kTop, kDimText);
    }
  }
  // Icons still loading: draw again next frame.
  shown_->icons_pending = icons.queued() > 0;
  // Submitted even while icons are pending, so the tab appears at once with placeholders and fills
  // in over later frames.
  layers_.draw(core);
}

// False before the first build and while icons were still queued at the last one, which forces a
// rebuild each frame until the queue is empty. The time counts only through the caret, since
// comparing now_s itself would defeat the reuse. The item list is not compared directly; query,
// filter and known items stand for it.
bool CodexTabView::unchanged(const KnowledgeCodex& codex, const CodexPanelLayout& layout,
                             bool caret_on) const {
  return shown_ && !shown_->icons_pending && shown_->content == layout.content &&
         shown_->query == codex.query() && shown_->search_active == codex.search_active() &&
         shown_->caret_on == caret_on && shown_->selected == codex.selected() &&
         shown_->scroll == codex.scroll() && shown_->filter == codex.filter() &&
         shown_->known == codex.known() && shown_->language == get_i18n().language();
}

}  // namespace morevanth
