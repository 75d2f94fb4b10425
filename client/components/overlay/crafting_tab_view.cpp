/*
 * Paints the crafting tab: a scrolling list of section headers and recipes beside the details of
 * the selected recipe. As long as the snapshot in shown_ matches the book, layout, inventory,
 * stations, caret and language, draw() only submits the stored layers. Otherwise it rebuilds them,
 * with draw_detail() adding the right-hand side to the same layers and label pool. Colours show
 * what can be made now, which is why inventory and stations are part of the snapshot. Clicks are
 * not handled here.
 */
#include "client/components/overlay/crafting_tab_view.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "client/components/overlay/list_pane_painter.h"
#include "client/services/i18n.h"

namespace morevanth {
namespace {

constexpr gfx::Color kListFill{30, 30, 40, 220};
constexpr gfx::Color kDetailFill{25, 25, 34, 220};
constexpr gfx::Color kHeaderFill{30, 30, 40, 220};
constexpr gfx::Color kHeaderText{190, 190, 200, 255};
constexpr gfx::Color kRowFill{35, 35, 48, 240};
constexpr gfx::Color kRowSelected{60, 60, 80, 255};
constexpr gfx::Color kInfoFill{50, 60, 80, 255};
constexpr gfx::Color kInfoOutline{120, 140, 160, 255};
// Shared by ingredient and station lines, so green means a requirement is met and kShort marks one
// that is not.
constexpr gfx::Color kEnough{120, 220, 120, 255};
constexpr gfx::Color kShort{220, 140, 140, 255};
constexpr gfx::Color kDescription{190, 190, 200, 255};
constexpr gfx::Color kButtonReady{90, 140, 90, 255};
constexpr gfx::Color kButtonIdle{60, 60, 70, 255};
constexpr gfx::Color kButtonOutline{120, 120, 130, 255};

}  // namespace

void CraftingTabView::draw(gfx::RenderCore& core, ItemIconAtlas& icons, CraftingBook& book,
                           const CraftingPanelLayout& layout, const ItemTexts& texts,
                           const Inventory& inventory, const std::set<std::string>& stations, double now_s) {
  // Clamped before the comparison, so that a scroll left too far down by a shorter list is
  // corrected before it is stored or used to index entries.
  book.clamp_scroll(layout.list.visible_rows);
  // Reduces time to a two-state value that changes twice a second, so an active search costs at
  // most two rebuilds a second for its caret.
  const bool caret_on = book.search_active() && static_cast<long long>(std::floor(now_s * 2.0)) % 2 == 0;
  if (unchanged(book, layout, inventory, stations, caret_on)) {
    layers_.draw(core);
    return;
  }
  const Recipe* chosen = book.selected();
  // Inventory and stations are stored in full because a change in either can alter ingredient
  // counts, row colours and the button. The selection is kept as a recipe id, empty for none, so
  // comparing it does not rely on a recipe staying at the same address.
  shown_ = Shown{layout.content,
                 book.query(),
                 book.search_active(),
                 caret_on,
                 chosen != nullptr ? chosen->recipe_id : std::string(),
                 book.scroll(),
                 get_i18n().language(),
                 inventory,
                 stations,
                 false};
  ++rebuilds_;
  layers_.clear();
  labels_.restart();
  const I18n& i18n = get_i18n();
  const ScreenRect& c = layout.content;
  // Without recipes there are no panes to paint. This path requests no icons, so icons_pending can
  // keep its initial false.
  if (book.recipes().empty()) {
    labels_.add_plain(layers_.text, core.font(gfx::FontStyle::kBold, 14),
                      i18n.t("ui.crafting.empty", "No recipes"), c.x + 16.0F, c.top() - 30.0F,
                      gfx::AnchorX::kLeft, gfx::AnchorY::kBaseline, gfx::kWhite);
    layers_.draw(core);
    return;
  }
  const PanelListLayout& list = layout.list;
  layers_.under.add_rect(list.pane.x, list.pane.y, list.pane.w, list.pane.h, kListFill);
  layers_.under.add_rect_outline(list.pane.x, list.pane.y, list.pane.w, list.pane.h, 1.0F, kPaneOutline);
  const ScreenRect& d = layout.detail;
  layers_.under.add_rect(d.x, d.y, d.w, d.h, kDetailFill);
  layers_.under.add_rect_outline(d.x, d.y, d.w, d.h, 1.0F, kPaneOutline);
  paint_search_box(layers_, labels_, core, list.search,
                   SearchBoxLook{book.query(), i18n.t("ui.crafting.search_placeholder", "Search..."),
                                 book.search_active()},
                   now_s);

  const std::vector<CraftingEntry>& entries = book.entries();
  const Recipe* selected = book.selected();
  gfx::FontAtlas* header_font = core.font(gfx::FontStyle::kBold, 11);
  gfx::FontAtlas* row_font = core.font(gfx::FontStyle::kRegular, 12);
  const int count = static_cast<int>(entries.size());
  // Headers and recipes share one list of entries, so a header takes up a full row and counts
  // towards the scroll position.
  for (int i = 0; i < list.visible_rows && book.scroll() + i < count; ++i) {
    const CraftingEntry& e = entries[static_cast<std::size_t>(book.scroll() + i)];
    const ScreenRect row = list.row(i);
    const float mid = row.y + row.h / 2.0F;
    if (e.header) {
      layers_.under.add_rect(row.x + 6.0F, row.y + 2.0F, row.w - 12.0F, row.h - 4.0F, kHeaderFill);
      const std::string key(crafting_section_key(e.section));
      std::string fallback = key;
      // Capitalises the section key for use when no translation exists, so "tools" would become
      // "Tools". The arithmetic relies on the first letter being lowercase ASCII.
      if (!fallback.empty()) fallback[0] = static_cast<char>(fallback[0] - 'a' + 'A');
      labels_.add_plain(layers_.text, header_font, i18n.t("ui.crafting.section." + key, fallback),
                        row.x + 14.0F, mid, gfx::AnchorX::kLeft, gfx::AnchorY::kCenter, kHeaderText);
      continue;
    }
    const Recipe& recipe = book.recipes()[e.recipe_index];
    // Compares addresses, not ids. This works because the selected pointer and the row's recipe
    // both refer to the book's own recipes; copying the recipe in this loop would lose the
    // highlight.
    layers_.under.add_rect(row.x + 6.0F, row.y + 2.0F, row.w - 12.0F, row.h - 4.0F,
                           &recipe == selected ? kRowSelected : kRowFill);
    // The 18-unit icon is centred on the row by starting 9 below its middle. When it cannot be
    // added, the label moves left from 36 to 14 so that no gap is left.
    const bool icon = icons.add(layers_.icons, recipe.output.item_id, row.x + 7.0F, mid - 9.0F, 18.0F);
    // Recipes that cannot be made right now are dimmed but still listed.
    labels_.add_plain(layers_.text, row_font, e.label, row.x + (icon ? 36.0F : 14.0F), mid,
                      gfx::AnchorX::kLeft, gfx::AnchorY::kCenter,
                      CraftingBook::craftable(recipe, inventory, stations) ? gfx::kWhite : kDimText);
  }
  paint_scroll_bar(layers_, list, book.scroll(), count);
  // Has to come before the icon queue is read below, so that icons requested by the detail side
  // also keep the tab rebuilding until they arrive.
  if (selected != nullptr) draw_detail(core, icons, *selected, layout, texts, inventory, stations);
  // Icons still loading: draw again next frame.
  shown_->icons_pending = icons.queued() > 0;
  layers_.draw(core);
}

// Inventory and stations are compared by value, so a change of contents is noticed even when the
// caller passes the same objects each frame.
bool CraftingTabView::unchanged(const CraftingBook& book, const CraftingPanelLayout& layout,
                                const Inventory& inventory, const std::set<std::string>& stations,
                                bool caret_on) const {
  if (!shown_ || shown_->icons_pending) return false;
  const Recipe* chosen = book.selected();
  // No selection becomes an empty view, matching the empty id stored in the snapshot, so having
  // nothing selected counts as unchanged.
  const std::string_view selected =
      chosen != nullptr ? std::string_view(chosen->recipe_id) : std::string_view();
  return shown_->content == layout.content && shown_->query == book.query() &&
         shown_->search_active == book.search_active() && shown_->caret_on == caret_on &&
         shown_->selected == selected && shown_->scroll == book.scroll() &&
         shown_->language == get_i18n().language() && shown_->inventory == inventory &&
         shown_->stations == stations;
}

// Only adds to layers_ and labels_, so it must run within a rebuild, after draw() has cleared
// them; otherwise its shapes and texts would pile up on the previous ones.
void CraftingTabView::draw_detail(gfx::RenderCore& core, ItemIconAtlas& icons, const Recipe& recipe,
                                  const CraftingPanelLayout& layout, const ItemTexts& texts,
                                  const Inventory& inventory, const std::set<std::string>& stations) {
  const I18n& i18n = get_i18n();
  const ScreenRect& d = layout.detail;
  const std::string& output = recipe.output.item_id;
  const ScreenRect& ti = layout.title_icon;
  const bool title_icon = icons.add(layers_.icons, output, ti.x, ti.y, ti.w);
  labels_.add_plain(layers_.text, core.font(gfx::FontStyle::kBold, 14), item_display_name(texts, output),
                    d.x + (title_icon ? 38.0F : 12.0F), layout.title_y, gfx::AnchorX::kLeft,
                    gfx::AnchorY::kCenter, gfx::kWhite);
  const ScreenRect& info = layout.info_button;
  // The button's circle takes its radius from the width alone, and the same radius offsets the
  // centre both ways, so the layout's rectangle should be square.
  const float r = info.w / 2.0F;
  layers_.over.add_circle(info.x + r, info.y + r, r, kInfoFill);
  layers_.over.add_circle_outline(info.x + r, info.y + r, r, 1.0F, kInfoOutline);
  labels_.add_plain(layers_.text, core.font(gfx::FontStyle::kBold, 11), "i", info.x + r, info.y + r,
                    gfx::AnchorX::kCenter, gfx::AnchorY::kCenter, gfx::kWhite);
  gfx::FontAtlas* line_font = core.font(gfx::FontStyle::kRegular, 12);
  labels_.add_plain(layers_.text, line_font, "x" + std::to_string(recipe.output.qty), d.x + 12.0F,
                    layout.quantity_y, gfx::AnchorX::kLeft, gfx::AnchorY::kCenter, gfx::kWhite);
  labels_.add_plain(layers_.text, core.font(gfx::FontStyle::kBold, 12),
                    i18n.t("ui.crafting.requires", "Requires"), d.x + 12.0F, layout.requires_y,
                    gfx::AnchorX::kLeft, gfx::AnchorY::kCenter, gfx::kWhite);

  // The heights of the station line, picture and description depend on how many inputs there are
  // and whether a station line is needed. The count includes repeated inputs, since each gets its
  // own line below.
  const CraftingDetailLines lines =
      crafting_detail_lines(layout, recipe.inputs.size(), !recipe.stations.empty());
  // A repeated input counts once with its amounts summed, as the server counts it.
  std::map<std::string, int> needed;
  for (const RecipeInput& in : recipe.inputs) needed[in.item_id] += in.qty;
  float y = lines.first_line_y;
  // Each repeated input is checked against the sum: with inputs of 2 and 3 of one item, both lines
  // ask for 5, and holding 4 marks both as short. Checked separately, both would wrongly look
  // satisfied.
  for (const RecipeInput& in : recipe.inputs) {
    const bool icon = icons.add(layers_.icons, in.item_id, d.x + 12.0F, y - 8.0F, 16.0F);
    const IngredientLine line = ingredient_line(item_display_name(texts, in.item_id),
                                                inventory.count_item(in.item_id), needed[in.item_id]);
    labels_.add_plain(layers_.text, line_font, line.text, d.x + (icon ? 34.0F : 12.0F), y,
                      gfx::AnchorX::kLeft, gfx::AnchorY::kCenter, line.enough ? kEnough : kShort);
    // y grows upwards here, so subtracting the step moves to the next line down.
    y -= CraftingDetailLines::kLineStep;
  }
  // All listed stations must be near for the line to turn green; with two listed and one in range
  // it stays in the short colour. A station without a translation shows its raw id.
  if (!recipe.stations.empty()) {
    std::string names;
    bool all_near = true;
    for (const std::string& s : recipe.stations) {
      if (!names.empty()) names += ", ";
      names += i18n.t("ui.crafting.station." + s, s);
      all_near = all_near && stations.count(s) > 0;
    }
    labels_.add_plain(layers_.text, line_font, i18n.t("ui.crafting.station_label", "Station") + ": " + names,
                      d.x + 12.0F, lines.station_y, gfx::AnchorX::kLeft, gfx::AnchorY::kCenter,
                      all_near ? kEnough : kShort);
  }
  // A picture width of zero means none is to be drawn, so no icon is requested for it.
  if (lines.picture.w > 0.0F)
    icons.add(layers_.icons, output, lines.picture.x, lines.picture.y, lines.picture.w);
  // Needs the font for measuring, so the description is skipped without one. The wrap width leaves
  // 12 units free on each side of the pane.
  if (gfx::FontAtlas* small = core.font(gfx::FontStyle::kRegular, 11)) {
    labels_.add_plain(
        layers_.text, small, wrap_to_width(*small, crafting_short_description(texts, output), d.w - 24.0F),
        d.x + 12.0F, lines.description_top, gfx::AnchorX::kLeft, gfx::AnchorY::kTop, kDescription);
  }
  const ScreenRect& b = layout.craft_button;
  // Uses the same test as the list rows, so the button and the row's colour agree. It changes only
  // the fill here; the caption stays the same in both states.
  const bool craftable = CraftingBook::craftable(recipe, inventory, stations);
  layers_.under.add_rect(b.x, b.y, b.w, b.h, craftable ? kButtonReady : kButtonIdle);
  layers_.under.add_rect_outline(b.x, b.y, b.w, b.h, 1.0F, kButtonOutline);
  labels_.add_plain(layers_.text, core.font(gfx::FontStyle::kRegular, 12),
                    i18n.t("ui.crafting.button", "CRAFT"), b.x + b.w / 2.0F, b.y + b.h / 2.0F,
                    gfx::AnchorX::kCenter, gfx::AnchorY::kCenter, gfx::kWhite);
}

}  // namespace morevanth
