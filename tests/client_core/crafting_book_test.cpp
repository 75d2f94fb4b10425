/*
 * Checks the crafting book's model with the recipe file and translations that ship with the game:
 * its sections, search, selection, craft button and scrolling. Typed text changes the query only
 * while the search box is active, and the query decides which entries and which selected recipe
 * the other calls see. Entries are headers or recipe rows, and a recipe row points into the recipe
 * list by index. Because shipped data is read, adding or moving a recipe changes the expected
 * numbers. The last test covers the shortening of descriptions on its own.
 */
#include "client/view/crafting_book.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shipped_texts.h"

namespace morevanth {
namespace {

// The shipped recipe book and translation tables, in the given language.
struct ShippedBook : testing::ShippedTexts {
  CraftingBook book;

  // The recipe path starts from the source directory, so the test does not depend on the directory
  // it is run from.
  explicit ShippedBook(std::string_view language)
      : ShippedTexts(language),
        book(load_recipe_book(std::filesystem::path(MOREVANTH_SOURCE_DIR) / RECIPE_BOOK_PATH), texts()) {}

  std::map<CraftingSection, int> rows_per_section() {
    std::map<CraftingSection, int> n;
    for (const CraftingEntry& e : book.entries()) {
      // Headers carry a section too and would add one to each count if they were not skipped.
      if (!e.header) ++n[e.section];
    }
    return n;
  }
};

TEST(CraftingBook, ShippedBookFallsIntoSectionsInOrder) {
  ShippedBook b("en");
  const auto& entries = b.book.entries();
  // The counts per section below add up to the same number: 4 + 5 + 3 + 2 + 2 + 5 = 21.
  ASSERT_EQ(b.book.recipes().size(), 21U);
  EXPECT_EQ(entries.size(), 27U);  // 21 recipes under 6 headers
  const std::map<CraftingSection, int> expected = {
      {CraftingSection::kTools, 4},      {CraftingSection::kFurniture, 5}, {CraftingSection::kBuilding, 3},
      {CraftingSection::kConsumable, 2}, {CraftingSection::kMaterials, 2}, {CraftingSection::kOther, 5}};
  EXPECT_EQ(b.rows_per_section(), expected);
  ASSERT_TRUE(entries[0].header);
  EXPECT_EQ(entries[0].section, CraftingSection::kTools);
  EXPECT_FALSE(entries[1].header);
  EXPECT_EQ(b.book.recipes()[entries[1].recipe_index].recipe_id, "scrap_axe");  // book order within a section
}

TEST(CraftingBook, SearchFindsActiveNamesEnglishNamesAndIds) {
  struct Case {
    std::string language, query;
    std::vector<std::string> outputs;
  };
  const std::vector<Case> cases = {
      {"cs", "šrotová sek", {"tool_scrap_axe"}},
      {"cs", "ŠROTOVÁ SEK", {"tool_scrap_axe"}},            // upper case Czech folds too
      {"cs", "workbench", {"furniture_workbench"}},         // English name in a Czech interface
      {"en", "  SOLAR_PANEL ", {"furniture_solar_panel"}},  // the id, trimmed
      {"en", "zzzz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language + " / " + c.query);
    ShippedBook b(c.language);
    // Has to come before the typing, because an inactive search box drops the text.
    b.book.set_search_active(true);
    b.book.type_text(c.query);
    std::vector<std::string> outputs;
    for (const CraftingEntry& e : b.book.entries()) {
      if (!e.header) outputs.push_back(b.book.recipes()[e.recipe_index].output.item_id);
    }
    EXPECT_EQ(outputs, c.outputs);
  }
}

TEST(CraftingBook, SelectionFollowsTheFilterAndTheCraftButtonAsksTheServerRules) {
  ShippedBook b("en");
  // The first recipe is selected from the start, without a click.
  ASSERT_NE(b.book.selected(), nullptr);
  EXPECT_EQ(b.book.selected()->recipe_id, "scrap_axe");
  b.book.set_search_active(true);
  b.book.type_text("door");
  // The result is not needed; the call makes sure the filtered list has been read before the
  // selection is checked.
  b.book.entries();
  ASSERT_NE(b.book.selected(), nullptr);
  EXPECT_EQ(b.book.selected()->recipe_id, "scrap_door");

  // Exactly what one door needs in fasteners, so taking a single one away later is enough to
  // refuse it.
  Inventory inv(PLAYER_MAIN_SLOTS);
  inv.set_item_stack(0, ItemStack("resource_rusty_sheet_metal", 4));
  inv.set_item_stack(1, ItemStack("resource_rusty_rod", 2));
  inv.set_item_stack(2, ItemStack("resource_fasteners", 2));
  EXPECT_FALSE(b.book.craft_click(inv, {})) << "no workbench nearby";
  // A successful click returns the recipe's id; a refused one returns nothing.
  EXPECT_EQ(b.book.craft_click(inv, {"workbench"}), std::optional<std::string>("scrap_door"));
  inv.set_item_stack(2, ItemStack("resource_fasteners", 1));
  EXPECT_FALSE(b.book.craft_click(inv, {"workbench"})) << "one fastener short";

  // Typing is ignored while the search box is inactive; Backspace takes a whole character.
  b.book.set_search_active(false);
  b.book.type_text("x");
  EXPECT_EQ(b.book.query(), "door");
  b.book.set_search_active(true);
  // The line break is dropped and the letter kept. The letter takes two bytes in UTF-8, so a
  // Backspace that removed one byte would leave broken text.
  b.book.type_text("Ž\n");
  EXPECT_EQ(b.book.query(), "doorŽ");
  b.book.backspace();
  EXPECT_EQ(b.book.query(), "door");
}

TEST(CraftingBook, ScrollStaysWithinTheList) {
  ShippedBook b("en");  // 27 entries
  struct Case {
    int visible, delta, expected;
  };
  // The furthest scroll is the number of entries less the visible rows: 27 - 10 = 17, and 0 when
  // all of them fit. With 0 visible rows the limit is 26, as if one row were visible, so the last
  // entry can still be reached.
  for (const Case& c : std::vector<Case>{{10, 30, 17}, {10, -5, 0}, {40, 3, 0}, {0, 100, 26}}) {
    SCOPED_TRACE(::testing::Message() << c.visible << " rows, scroll " << c.delta);
    // Goes back to the top first, so a case does not start from the scroll the one before left
    // behind.
    b.book.scroll_rows(-1000, c.visible);
    b.book.scroll_rows(c.delta, c.visible);
    EXPECT_EQ(b.book.scroll(), c.expected);
  }
}

TEST(CraftingBook, DescriptionsAreCutAtAWordOnCodePoints) {
  const std::string a52(52, 'a');
  struct Case {
    std::string text, shown;
  };
  // Exactly 60 characters stay uncut. Longer text is cut at a space only if that leaves a
  // reasonable length, and the three dots come on top of the limit: the third case keeps 30 + 1 +
  // 29 = 60 characters and shows 63.
  const std::vector<Case> cases = {
      {std::string(60, 'x'), std::string(60, 'x')},
      // Last space before 60 at 52: the first 52 characters and "...".
      {a52 + " " + std::string(22, 'b'), a52 + "..."},
      // The last space before 60 is before 40: cut at 60 exactly.
      {std::string(30, 'c') + " " + std::string(44, 'd'),
       std::string(30, 'c') + " " + std::string(29, 'd') + "..."},
      // Czech letters count once each.
      {std::string("Ž") + std::string(44, 'e') + " " + std::string(30, 'f'),
       "Ž" + std::string(44, 'e') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cut_description(c.text), c.shown);
  }
}

}  // namespace
}  // namespace morevanth
