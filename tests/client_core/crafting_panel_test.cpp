// The crafting tab's layout and input on the shipped recipe book: where its
// parts lie in the overlay's content rectangle, which click selects, scrolls,
// types or sends, and that the craft button sends only what the server accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "client/view/crafting_panel_layout.h"
#include "shared/recipes.h"
#include "shipped_texts.h"

namespace morevanth {
namespace {

// Runs the crafting tab without a window: the shipped recipe book in one language, the layout for
// one content rectangle, and actions that record into `crafts` and `codex_opened` where the game
// would send or open something. The lambdas capture `this`, so the fixture has to stay where it
// was built; a copy would still record into the original's vectors.
struct ShippedPanel : testing::ShippedTexts {
  CraftingBook book;
  CraftingPanelLayout layout;
  std::vector<std::pair<std::string, int>> crafts;
  std::vector<std::string> codex_opened;
  CraftingPanelActions actions{[this](const std::string& id, int n) { crafts.emplace_back(id, n); },
                               [this](const std::string& item) { codex_opened.push_back(item); }};

  // The default rectangle is the 1280x720 one from the layout cases, which shows 13 rows; the
  // scroll limits expected further down (27 - 13 = 14) depend on it.
  explicit ShippedPanel(std::string_view language, ScreenRect content = {157, 117, 966, 432})
      : ShippedTexts(language),
        book(load_recipe_book(std::filesystem::path(MOREVANTH_SOURCE_DIR) / RECIPE_BOOK_PATH), texts()),
        layout(crafting_panel_layout(content)) {}

  // Returns whether the tab used the click, which is not the same as having sent something. With
  // the default arguments the player holds nothing and stands at no station, so tests about
  // crafting pass both.
  bool press(float x, float y, const Inventory& inv = Inventory(PLAYER_MAIN_SLOTS),
             const std::set<std::string>& stations = {}) {
    return crafting_mouse_press(book, layout, x, y, kPanelLeftButton, inv, stations, actions);
  }
  // Scrolls the list so entry `index` shows and clicks the middle of its row.
  bool press_entry(std::size_t index) {
    // scroll_rows moves relative to the current position, so a large step up first brings the list
    // to 0 wherever an earlier press left it.
    book.scroll_rows(-1000, layout.list.visible_rows);
    // Brings the entry to the bottom visible row: entry 26 of 27 with 13 rows needs 26 - 13 + 1 =
    // 14. For an entry already on the first page the sum is zero or negative (entry 1 gives -11),
    // and the list stays at the top.
    book.scroll_rows(static_cast<int>(index) - layout.list.visible_rows + 1, layout.list.visible_rows);
    // Rows are numbered from the top of the visible part, so the scroll comes off the entry's
    // index: 26 - 14 = row 12, the last of the 13.
    const ScreenRect row = layout.list.row(static_cast<int>(index) - book.scroll());
    return press(row.x + row.w / 2.0F, row.y + row.h / 2.0F);
  }
  // Finds where a recipe stands among the entries, headers included, which is the index
  // press_entry needs.
  std::size_t entry_of(std::string_view recipe_id) {
    const auto& entries = book.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The header test comes first because a header stands for no recipe, so its recipe_index
      // must not be used.
      if (!entries[i].header && book.recipes()[entries[i].recipe_index].recipe_id == recipe_id) return i;
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so a value still has to be
    // returned. Entry 0 exists and is a header, not some other recipe.
    ADD_FAILURE() << recipe_id << " not listed";
    return 0;
  }
  // Reads the entries anew on each call, so the result follows the current search and keeps the
  // list's order; headers are left out.
  std::vector<std::string> listed_outputs() {
    std::vector<std::string> out;
    for (const CraftingEntry& e : book.entries()) {
      if (!e.header) out.push_back(book.recipes()[e.recipe_index].output.item_id);
    }
    return out;
  }
};

// y grows upwards here: `y` is a part's lower edge and top() its upper one. That is why the search
// box (y 507) lies above the rows (y 135 to 499) although its number is larger. Both panes keep 12
// px from the content's edges and from each other: 157 + 12 = 169, and 169 + 405 + 12 = 586.
TEST(CraftingPanelLayout, PartsInTheContentRectangle) {
  struct Case {
    const char* window;
    ScreenRect content, list, search, rows, detail, craft, info;
    // Whole rows only: at 28 px a row, 364 px hold exactly 13, while 278 px hold 9 with 26 px left
    // over.
    int visible_rows;
  };
  const std::vector<Case> cases = {
      {"1280x720",
       {157, 117, 966, 432},
       {169, 129, 405, 408},
       {177, 507, 389, 24},
       {169, 135, 405, 364},
       {586, 129, 525, 408},
       {598, 145, 140, 28},
       {1081, 506, 18, 18},
       13},
      {"800x600",
       {104, 100, 592, 346},
       {116, 112, 248, 322},
       {124, 404, 232, 24},
       {116, 118, 248, 278},
       {376, 112, 308, 322},
       {388, 128, 140, 28},
       {654, 403, 18, 18},
       9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const CraftingPanelLayout l = crafting_panel_layout(c.content);
    EXPECT_EQ(l.list.pane, c.list);
    EXPECT_EQ(l.list.search, c.search);
    EXPECT_EQ(l.list.rows, c.rows);
    EXPECT_EQ(l.list.visible_rows, c.visible_rows);
    EXPECT_EQ(l.detail, c.detail);
    EXPECT_EQ(l.craft_button, c.craft);
    EXPECT_EQ(l.info_button, c.info);
    EXPECT_EQ(l.detail.right(), c.content.right() - 12.0F);  // the two panes fill the width
    // The ingredient block hangs from the pane's top edge, so a taller window moves it up: 129 +
    // 408 - 80 = 457 at 1280x720, 112 + 322 - 80 = 354 at 800x600.
    EXPECT_EQ(l.requires_y, l.detail.top() - 80.0F);
  }
}

// The picture is at most 96 px, centred in the free room and rounded down to a whole pixel; where
// the room is smaller it shrinks to fit. With 4 inputs and stations at 1280x720 the room runs from
// 211 to 350, so y is floor((350 + 211 - 96) / 2) = 232.
TEST(CraftingPanelLayout, PictureSitsBetweenTheLinesAndTheButton) {
  struct Case {
    const char* name;
    ScreenRect content;
    std::size_t inputs;
    bool stations;
    float picture_y, picture_size;
  };
  // 1280x720: the room runs from 8 px under the last line (537 - 80 - 18 n - 9)
  // down to the button (173) + 8 + the description's 30.
  const std::vector<Case> cases = {
      {"roomy, 3 inputs", {157, 117, 966, 432}, 3, false, 250, 96},  // floor((386 + 211 - 96) / 2)
      {"roomy, 4 inputs and stations", {157, 117, 966, 432}, 4, true, 232, 96},
      // 800x600: 53 px between the lines (247) and the button's room (194).
      {"cramped: smaller, above the button", {104, 100, 592, 346}, 4, true, 194, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CraftingPanelLayout l = crafting_panel_layout(c.content);
    const CraftingDetailLines d = crafting_detail_lines(l, c.inputs, c.stations);
    EXPECT_EQ(d.first_line_y, l.requires_y - 18.0F);
    // One 18 px step down for each ingredient, so the station line comes right below the last of
    // them: 439 - 18 * 3 = 385 for three inputs.
    EXPECT_EQ(d.station_y, d.first_line_y - 18.0F * static_cast<float>(c.inputs));
    EXPECT_EQ(d.picture.y, c.picture_y);
    EXPECT_EQ(d.picture.w, c.picture_size);
    EXPECT_EQ(d.picture.h, c.picture_size);
    // Without stations nothing is written at station_y, so the last line is one step higher and
    // the picture may reach 18 px further up: 385 - 17 + 18 = 386 for three inputs.
    EXPECT_LE(d.picture.top(),
              d.station_y - 9.0F - 8.0F + (c.stations ? 0.0F : 18.0F));  // clear of the lines
    // Whole-pixel placement can miss the centre by a fraction: the pane's centre is 848.5 at
    // 1280x720, so a 96 px picture would have to start at 800.5.
    EXPECT_NEAR(d.picture.x + d.picture.w / 2.0F, l.detail.x + l.detail.w / 2.0F, 1.0F);
    // The description is written under the picture and its whole room has to stay above the craft
    // button, or the two would overlap.
    EXPECT_GE(d.description_top - CraftingDetailLines::kDescriptionRoom, l.craft_button.top());
  }
}

// Exactly the needed amount counts as enough, and the held count is not cut to the need: 12 of 5
// reads 12/5.
TEST(CraftingPanel, IngredientLinesShowHeldOverNeeded) {
  struct Case {
    int have, need;
    std::string text;
    bool enough;
  };
  for (const Case& c : std::vector<Case>{{3, 5, "Wood: 3/5", false},
                                         {5, 5, "Wood: 5/5", true},
                                         {12, 5, "Wood: 12/5", true},
                                         {0, 1, "Wood: 0/1", false}}) {
    const IngredientLine line = ingredient_line("Wood", c.have, c.need);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.enough, c.enough);
  }
}

TEST(CraftingPanel, RowClicksSelectRecipesAndHeadersNothing) {
  ShippedPanel p("en");
  const auto& entries = p.book.entries();
  // The 27 entries are 21 recipes and 6 group headers. These counts belong to the shipped book, so
  // adding a recipe changes them here, in the scroll limit of 14 and in the search test's 21.
  ASSERT_EQ(entries.size(), 27U);
  ASSERT_TRUE(entries[0].header);
  // Row 1 is entry 1 only because a new book starts unscrolled.
  const ScreenRect row1 = p.layout.list.row(1);
  EXPECT_TRUE(p.press(row1.x + 5, row1.y + 1));
  EXPECT_EQ(p.book.selected()->recipe_id, p.book.recipes()[entries[1].recipe_index].recipe_id);

  // A header click is used up, so it goes no further, yet the earlier selection has to survive it.
  const std::string before = p.book.selected()->recipe_id;
  const ScreenRect header = p.layout.list.row(0);
  EXPECT_TRUE(p.press(header.x + 5, header.top()));  // the top edge belongs to row 0
  EXPECT_EQ(p.book.selected()->recipe_id, before);

  // The last entry, at the bottom of the scrolled list (27 entries, 13 rows: scroll 14).
  EXPECT_TRUE(p.press_entry(26));
  EXPECT_EQ(p.book.scroll(), 14);
  EXPECT_EQ(p.book.selected()->recipe_id, p.book.recipes()[entries[26].recipe_index].recipe_id);

  // Outside both panes: not used.
  EXPECT_FALSE(p.press(p.layout.content.x + 2, p.layout.content.y + 2));
  // Other buttons: not used.
  EXPECT_FALSE(crafting_mouse_press(p.book, p.layout, row1.x + 5, row1.y + 1, 3, Inventory(PLAYER_MAIN_SLOTS),
                                    {}, p.actions));
}

// A positive dy moves towards the start of the list, a negative one towards its end. The steps
// share one book, so each expected scroll builds on the step before and their order matters.
TEST(CraftingPanel, WheelMovesOneRowPerNotchWithinTheList) {
  ShippedPanel p("en");
  const ScreenRect rows = p.layout.list.rows;
  struct Step {
    float x, y, dy;
    bool used;
    int scroll;
  };
  const std::vector<Step> steps = {
      {rows.x + 10, rows.y + 10, -1, true, 1},  // down one row
      {rows.x + 10, rows.y + 10, -1, true, 2},
      {rows.x + 10, rows.y + 10, 1, true, 1},  // up
      {rows.x + 10, rows.y + 10, 1, true, 0},
      {rows.x + 10, rows.y + 10, 1, true, 0},                          // clamped at the top
      {p.layout.detail.x + 10, p.layout.detail.y + 50, -1, false, 0},  // over the detail: not ours
  };
  for (const Step& s : steps) {
    EXPECT_EQ(crafting_mouse_scroll(p.book, p.layout, s.x, s.y, s.dy), s.used);
    EXPECT_EQ(p.book.scroll(), s.scroll);
  }
  // Thirty notches are more than the 14 rows left to scroll, so this ends at the lower limit and
  // not at 30.
  for (int i = 0; i < 30; ++i) crafting_mouse_scroll(p.book, p.layout, rows.x + 10, rows.y + 10, -1);
  EXPECT_EQ(p.book.scroll(), 14);  // 27 entries - 13 rows
}

TEST(CraftingPanel, SearchTypingInCzechAndEnglish) {
  struct Case {
    const char* language;
    std::vector<std::string> typed;  // "\b" is Backspace
    std::string query;
    std::vector<std::string> outputs;
  };
  // Backspace takes off a whole character: Ž is two bytes in UTF-8, and both must go for ÚLOŽ to
  // become ÚLO. The fifth Backspace after the four letters of "Work" meets an empty query, is
  // still used and changes nothing. The last case hands over a whole string in one call, and the
  // tab in it is dropped while the letters stay.
  const std::vector<Case> cases = {
      {"cs", {"Ú", "L", "O", "Ž"}, "ÚLOŽ", {"furniture_chest"}},
      {"cs", {"Ú", "L", "O", "Ž", "\b"}, "ÚLO", {"furniture_chest"}},
      {"cs", {"Š", "r", "o", "t", "o", "v", "á", " ", "t"}, "Šrotová t", {"furniture_smelter"}},
      {"cs", {"w", "o", "r", "k", "b"}, "workb", {"furniture_workbench"}},  // English name in Czech
      {"en", {"W", "o", "r", "k", "\b", "\b", "\b", "\b", "\b"}, "", {}},   // Backspace past the start
      {"en", {"bench\t"}, "bench", {"furniture_workbench"}},                // control characters dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " / " + c.query);
    ShippedPanel p(c.language);
    EXPECT_FALSE(search_box_text(p.book, "x"));  // not before the box is clicked
    const ScreenRect box = p.layout.list.search;
    EXPECT_TRUE(p.press(box.x + 1, box.y + 1));
    EXPECT_TRUE(p.book.search_active());
    // Moves the list away from the top first; otherwise the later check for scroll 0 would pass
    // even if typing left the scroll alone.
    p.book.scroll_rows(5, p.layout.list.visible_rows);
    for (const std::string& t : c.typed) {
      // Backspace comes in as a key and not as text, so the "\b" marker is turned into a key call
      // here.
      if (t == "\b") {
        EXPECT_TRUE(search_box_key(p.book, kPanelKeyBackspace));
      } else {
        EXPECT_TRUE(search_box_text(p.book, t));
      }
    }
    EXPECT_EQ(p.book.query(), c.query);
    EXPECT_EQ(p.book.scroll(), 0);  // typing returns to the top
    // An empty query lists the whole book, so this case checks the count of 21 recipes and leaves
    // its `outputs` column unread.
    if (c.query.empty()) {
      EXPECT_EQ(p.listed_outputs().size(), 21U);
    } else {
      EXPECT_EQ(p.listed_outputs(), c.outputs);
    }
  }
}

TEST(CraftingPanel, SearchEndsOnEscapeEnterOrAClickElsewhere) {
  struct Case {
    const char* name;
    std::int32_t key;
    bool ends;
  };
  // Typed letters come in through search_box_text, so the key event of a letter is not used and
  // leaves the query as it was, even while the box is active.
  for (const Case& c : std::vector<Case>{{"Escape", kPanelKeyEscape, true},
                                         {"Enter", kPanelKeyEnter, true},
                                         {"keypad Enter", kPanelKeyKeypadEnter, true},
                                         {"a letter key", 'q', false}}) {
    SCOPED_TRACE(c.name);
    ShippedPanel p("en");
    p.book.set_search_active(true);
    search_box_text(p.book, "axe");
    EXPECT_EQ(search_box_key(p.book, c.key), c.ends);  // other keys go on to the overlay
    EXPECT_EQ(p.book.search_active(), !c.ends);
    EXPECT_EQ(p.book.query(), "axe");  // the query stays
  }
  ShippedPanel p("en");
  p.book.set_search_active(true);
  // This point lies in the detail pane but clear of the craft and info buttons, so ending the
  // search is the click's whole effect.
  EXPECT_TRUE(p.press(p.layout.detail.x + 100, p.layout.detail.y + 100));
  EXPECT_FALSE(p.book.search_active());
  EXPECT_FALSE(search_box_text(p.book, "c"));  // an inactive box takes nothing
  EXPECT_FALSE(search_box_key(p.book, kPanelKeyBackspace));
  EXPECT_EQ(p.book.query(), "");
}

TEST(CraftingPanel, CraftButtonSendsOnlyWhatTheServerWouldCraft) {
  // `rich` holds exactly the ten wood a workbench takes and `poor` one less, with the same sheet
  // metal and fasteners, so the wood alone decides between the first two cases. The cases point to
  // these inventories, which therefore have to outlive the table.
  Inventory rich(PLAYER_MAIN_SLOTS);
  rich.set_item_stack(0, ItemStack("resource_wood", 10));
  rich.set_item_stack(1, ItemStack("resource_rusty_sheet_metal", 4));
  rich.set_item_stack(2, ItemStack("resource_fasteners", 4));
  rich.set_item_stack(3, ItemStack("resource_rusty_rod", 2));
  Inventory poor(PLAYER_MAIN_SLOTS);
  poor.set_item_stack(0, ItemStack("resource_wood", 9));
  poor.set_item_stack(1, ItemStack("resource_rusty_sheet_metal", 4));
  poor.set_item_stack(2, ItemStack("resource_fasteners", 4));
  struct Case {
    const char* name;
    std::string recipe;
    const Inventory* inventory;
    std::set<std::string> stations;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"workbench: no station needed, enough wood", "workbench", &rich, {}, true},
      {"workbench: one wood short", "workbench", &poor, {}, false},
      {"door without a workbench nearby", "scrap_door", &rich, {}, false},
      {"door at a workbench", "scrap_door", &rich, {"workbench"}, true},
      {"door at the wrong station", "scrap_door", &rich, {"smelter"}, false},
      {"steel needs two stations, one nearby", "steel_plate", &rich, {"smelter"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShippedPanel p("en");
    // The button acts on the selected recipe, so the entry is selected first, and both checks are
    // ASSERTs because the rest would otherwise test another recipe.
    ASSERT_TRUE(p.press_entry(p.entry_of(c.recipe)));
    ASSERT_EQ(p.book.selected()->recipe_id, c.recipe);
    const ScreenRect b = p.layout.craft_button;
    // This is the lower right corner, so a click exactly on the right or the lower edge still
    // counts as on the button.
    EXPECT_TRUE(p.press(b.x + b.w, b.y, *c.inventory, c.stations));  // used even when nothing is sent
    if (c.sent) {
      ASSERT_EQ(p.crafts.size(), 1U);
      // One click asks for one craft, named by the recipe's id and not by the item it makes.
      EXPECT_EQ(p.crafts[0], std::make_pair(c.recipe, 1));
    } else {
      EXPECT_TRUE(p.crafts.empty());
    }
    EXPECT_TRUE(p.codex_opened.empty());
  }
}

// The codex is opened by item and not by recipe: the selected recipe is scrap_smelter, but the id
// passed on is its output, furniture_smelter.
TEST(CraftingPanel, InfoButtonOpensTheCodexOnTheOutput) {
  ShippedPanel p("en");
  ASSERT_TRUE(p.press_entry(p.entry_of("scrap_smelter")));
  const ScreenRect info = p.layout.info_button;
  EXPECT_TRUE(p.press(info.x + info.w / 2, info.y + info.h / 2));
  EXPECT_EQ(p.codex_opened, std::vector<std::string>{"furniture_smelter"});
  EXPECT_TRUE(p.crafts.empty());
}

}  // namespace
}  // namespace morevanth
