// The knowledge tab's layout and input: where its tabs, list and detail lie in
// the overlay's content rectangle, and what clicks, the wheel and search typing
// do to the codex, with the shipped translation tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/view/codex_panel_layout.h"
#include "shipped_texts.h"

namespace morevanth {
namespace {

// The expected numbers follow from the content rectangle alone. In the first case the margin is 16
// and the list is 320 wide, so the detail starts at 173 + 320 + 16 = 509 and gets 966 - 32 - 320 -
// 16 = 598. Rows are 44 high and only whole ones count: 322 / 44 gives 7, and 236 / 44 gives 5.
TEST(CodexPanelLayout, PartsInTheContentRectangle) {
  struct Case {
    const char* window;
    ScreenRect content, list, search, rows, detail, first_tab, second_tab, icon;
    int visible_rows;
  };
  const std::vector<Case> cases = {
      {"1280x720",
       {157, 117, 966, 432},
       {173, 133, 320, 366},
       {181, 469, 304, 24},
       {173, 139, 320, 322},
       {509, 133, 598, 366},
       {173, 515, 120, 34},
       {303, 515, 120, 34},
       {525, 375, 64, 64},
       7},
      {"800x600",
       {104, 100, 592, 346},
       {120, 116, 320, 280},
       {128, 366, 304, 24},
       {120, 122, 320, 236},
       {456, 116, 224, 280},
       {120, 412, 120, 34},
       {250, 412, 120, 34},
       {472, 272, 64, 64},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const CodexPanelLayout l = codex_panel_layout(c.content);
    EXPECT_EQ(l.list.pane, c.list);
    EXPECT_EQ(l.list.search, c.search);
    EXPECT_EQ(l.list.rows, c.rows);
    EXPECT_EQ(l.list.visible_rows, c.visible_rows);
    EXPECT_EQ(l.detail, c.detail);
    EXPECT_EQ(l.tab(0), c.first_tab);
    EXPECT_EQ(l.tab(1), c.second_tab);
    EXPECT_EQ(l.detail_icon, c.icon);
    // The y axis points up, so distances from the top edge are subtracted.
    EXPECT_EQ(l.description_top, l.detail.top() - 148.0F);
    // The 28-unit icon is centred in the 44-unit row, with 8 above and 8 below.
    EXPECT_EQ(l.row_icon(0), (ScreenRect{c.list.x + 10, c.rows.top() - 44 + 8, 28, 28}));
  }
}

struct ShippedCodex : testing::ShippedTexts {
  KnowledgeCodex codex;
  CodexPanelLayout layout = codex_panel_layout({157, 117, 966, 432});
  // The texts come from the base class, which is built first, so the codex can take them here.
  explicit ShippedCodex(std::string_view language) : ShippedTexts(language), codex(texts()) {}
  bool press(float x, float y, int button = kPanelLeftButton) {
    return codex_mouse_press(codex, layout, x, y, button);
  }
  // The row is counted from the top of what is visible, not from the start of the list, so the
  // item hit depends on the scroll. The point lies to the right of the icon, at half the row's
  // height.
  bool press_row(int visible_row) {
    const ScreenRect r = layout.list.row(visible_row);
    return press(r.x + 60, r.y + r.h / 2);
  }
};

TEST(CodexPanel, TabsAppearWithTheirItemsAndClicksFilter) {
  ShippedCodex p("en");
  // None of these three items belongs to a biome, so only the tab for all items is shown.
  p.codex.set_known_items({"resource_wood", "ingot_iron", "resource_stone"});
  const ScreenRect second = p.layout.tab(1);
  ASSERT_EQ(p.codex.visible_tabs().size(), 1U);
  // The press is reported as used even though nothing changes, so a true result does not mean that
  // something was hit.
  EXPECT_TRUE(p.press(second.x + 5, second.y + 5));  // no second tab yet: nothing changes
  EXPECT_EQ(p.codex.filter(), "all");

  p.codex.add_known_item("resource_toxic_resin");
  ASSERT_EQ(p.codex.visible_tabs().size(), 2U);
  ASSERT_TRUE(p.press_row(0));
  ASSERT_TRUE(p.codex.selected());
  EXPECT_TRUE(p.press(second.x + 5, second.y + 5));
  EXPECT_EQ(p.codex.filter(), "toxic_wasteland");
  EXPECT_EQ(p.codex.items(), std::vector<std::string>{"resource_toxic_resin"});
  // A filter that hides the selected item has to clear the selection, or the detail would show an
  // item missing from the list.
  EXPECT_FALSE(p.codex.selected()) << "the selected item belongs to no biome";

  // Back to all; a click below the last row selects nothing.
  const ScreenRect first = p.layout.tab(0);
  // The point lies exactly on the right and lower edges of the tab.
  EXPECT_TRUE(p.press(first.x + first.w, first.y));  // edges count
  EXPECT_EQ(p.codex.filter(), "all");
  // Four items are known by now, in rows 0 to 3, so row 5 is empty.
  EXPECT_TRUE(p.press_row(5));
  EXPECT_FALSE(p.codex.selected());
  EXPECT_TRUE(
      p.press(p.layout.list.pane.x + 5, p.layout.list.rows.y + 2, 3));  // other buttons: used, no effect
  EXPECT_FALSE(p.codex.selected());
}

TEST(CodexPanel, RowsSelectInDisplayedOrderAndTheWheelScrolls) {
  ShippedCodex p("cs");
  std::vector<std::string> ids;
  for (const char* id :
       {"resource_wood", "ingot_iron", "resource_stone", "resource_coal", "resource_rubber", "resource_gear",
        "resource_circuits", "resource_fasteners", "resource_rusty_rod", "resource_broken_glass"}) {
    ids.emplace_back(id);
  }
  p.codex.set_known_items(ids);
  const std::vector<std::string> order = p.codex.items();
  ASSERT_EQ(order.size(), 10U);
  // The order follows the translated names, not the ids, so the expected positions depend on the
  // language.
  EXPECT_EQ(order.back(), "ingot_iron");  // "Železný ingot" sorts after every ASCII-initial name

  EXPECT_TRUE(p.press_row(2));
  EXPECT_EQ(p.codex.selected(), order[2]);

  const ScreenRect rows = p.layout.list.rows;
  // Five steps down are asked for but only 10 - 7 = 3 are possible. The surplus must not be
  // stored, or the step up below would seem to do nothing.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(codex_mouse_scroll(p.codex, p.layout, rows.x + 5, rows.y + 5, -1));
  EXPECT_EQ(p.codex.scroll(), 3);  // 10 items, 7 rows
  EXPECT_TRUE(p.press_row(6));
  // Visible row 6 plus scroll 3 is item 9, the last one.
  EXPECT_EQ(p.codex.selected(), order[9]);
  EXPECT_TRUE(codex_mouse_scroll(p.codex, p.layout, rows.x + 5, rows.y + 5, 1));
  EXPECT_EQ(p.codex.scroll(), 2);
  // Over the detail the wheel is not used by the list, and the false result tells the caller so.
  EXPECT_FALSE(codex_mouse_scroll(p.codex, p.layout, p.layout.detail.x + 5, rows.y + 5, 1));
  EXPECT_EQ(p.codex.scroll(), 2);
}

TEST(CodexPanel, SearchTypingInCzechAndEnglish) {
  struct Case {
    const char* language;
    std::vector<std::string> typed;  // "\b" is Backspace
    std::string query;
    std::vector<std::string> items;
  };
  // A match may lie anywhere in the name and ignores case beyond ASCII: "ž" finds both the capital
  // in "Železný" and the letter inside "Úložná". The two Backspaces in that row take back "l" and
  // "e" one at a time.
  const std::vector<Case> cases = {
      {"cs", {"Ž", "e", "l"}, "Žel", {"ingot_iron"}},
      {"cs", {"ž", "e", "l", "\b", "\b"}, "ž", {"furniture_chest", "ingot_iron"}},  // "Úložná", "Železný"
      {"cs", {"Š", "R", "O", "T"}, "ŠROT", {"tool_scrap_axe"}},
      {"cs", {"Ú", "l"}, "Úl", {"furniture_chest"}},
      {"cs", {"wood"}, "wood", {"resource_wood"}},  // the English name in a Czech interface
      {"en", {"i", "n", "g"}, "ing", {"ingot_iron"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " / " + c.query);
    ShippedCodex p(c.language);
    p.codex.set_known_items({"resource_wood", "ingot_iron", "tool_scrap_axe", "furniture_chest"});
    const ScreenRect box = p.layout.list.search;
    // Typing goes to the codex only after a click into the box; the point is its very corner,
    // which still counts.
    EXPECT_TRUE(p.press(box.right(), box.top()));
    for (const std::string& t : c.typed) {
      EXPECT_TRUE(t == "\b" ? search_box_key(p.codex, kPanelKeyBackspace) : search_box_text(p.codex, t));
    }
    EXPECT_EQ(p.codex.query(), c.query);
    EXPECT_EQ(p.codex.items(), c.items);
    // Escape leaves the box but keeps the query, so the list stays filtered.
    EXPECT_TRUE(search_box_key(p.codex, kPanelKeyEscape));
    EXPECT_FALSE(p.codex.search_active());
    EXPECT_FALSE(search_box_text(p.codex, "i"));  // the codex key no longer types
    EXPECT_EQ(p.codex.query(), c.query);
  }
}

}  // namespace
}  // namespace morevanth
