/*
 * Checks how recipe JSON becomes Recipe values and how a RecipeBook serves them from a file. The
 * loader tests feed text straight to parse_recipe_book and show which faults are repaired, which
 * cost one input and which cost the whole recipe. The RecipeBookFile tests write a real file
 * first, then construct the book on it, and cover lookup, reloading and use from several threads.
 * The last test looks only at the path of the default book.
 */
#include "shared/recipes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace morevanth {
namespace {

// Wraps comma-separated entries in the document the loader expects, so that the tests spell out
// only the entries.
std::string book(const std::string& recipes) {
  return R"({"recipes": [)" + recipes + "]}";
}

// Covers both ways to the default of 1: the output has no qty at all, and the input has a qty of
// 0.
TEST(RecipeLoader, TrimsIdsAndDefaultsQuantities) {
  const std::vector<Recipe> recipes = parse_recipe_book(book(R"(
    {"id": "  plank  ", "output": {"item_id": " resource_wood "},
     "inputs": [{"item_id": "resource_stone", "qty": 0}]})"));
  ASSERT_EQ(recipes.size(), 1u);
  const Recipe expected{"plank", {"resource_wood", 1}, {{"resource_stone", 1}}, {}};
  EXPECT_EQ(recipes[0], expected);
}

// Outputs and inputs differ on negative numbers: an output of -4 becomes 1, while an input of -1
// is dropped. Zero, null and empty text count as 1 on both sides, 2.9 is cut to 2, and the text
// "4" is read as 4.
TEST(RecipeLoader, Quantities) {
  struct Case {
    // Both quantities are raw JSON pasted into the document, so null means a JSON null and a text
    // value needs its own escaped quotes.
    const char* output_qty;
    const char* input_qty;
    int expected_output;
    std::optional<int> expected_input;  // nothing: the input (and so the recipe) is dropped
  };
  const Case cases[] = {
      {"3", "2", 3, 2},
      {"-4", "5", 1, 5},
      {"0", "null", 1, 1},
      {"null", "0", 1, 1},
      {"2.9", "\"4\"", 2, 4},
      {"\"\"", "\"\"", 1, 1},
      {"1", "-1", 1, std::nullopt},
      {"1", "\"many\"", 1, std::nullopt},
      {"1", "1e20", 1, std::nullopt},
      {"1", "[2]", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string text =
        book(std::string(R"({"id": "r", "output": {"item_id": "out", "qty": )") + c.output_qty +
             R"(}, "inputs": [{"item_id": "in", "qty": )" + c.input_qty + "}]}");
    const std::vector<Recipe> recipes = parse_recipe_book(text);
    // Each case has a single input, so losing it leaves the recipe without inputs and the book
    // comes out empty.
    if (!c.expected_input) {
      EXPECT_TRUE(recipes.empty()) << text;
      continue;
    }
    ASSERT_EQ(recipes.size(), 1u) << text;
    EXPECT_EQ(recipes[0].output.qty, c.expected_output) << text;
    EXPECT_EQ(recipes[0].inputs.at(0).qty, *c.expected_input) << text;
  }
}

// A bad input does not take its recipe along as long as another remains. In "keep", the negative,
// blank-id, missing-id and non-numeric inputs go and only "c" stays. The other three recipes end
// up with no inputs and vanish.
TEST(RecipeLoader, DropsInputsOneByOneAndRecipesWithoutInputs) {
  const std::vector<Recipe> recipes = parse_recipe_book(book(R"(
    {"id": "keep", "output": {"item_id": "out"},
     "inputs": [{"item_id": "a", "qty": -2}, {"item_id": "  ", "qty": 3}, {"qty": 1},
                {"item_id": "b", "qty": "x"}, {"item_id": "c", "qty": 2}]},
    {"id": "all_negative", "output": {"item_id": "out"},
     "inputs": [{"item_id": "a", "qty": -1}, {"item_id": "b", "qty": -5}]},
    {"id": "no_inputs", "output": {"item_id": "out"}},
    {"id": "empty_inputs", "output": {"item_id": "out"}, "inputs": []})"));
  ASSERT_EQ(recipes.size(), 1u);
  EXPECT_EQ(recipes[0].recipe_id, "keep");
  EXPECT_EQ(recipes[0].inputs, (std::vector<RecipeInput>{{"c", 2}}));
}

// Only the last of the twelve entries loads. Stations given as text reject the whole recipe, while
// null stations mean that none is needed.
TEST(RecipeLoader, SkipsEntriesWithoutIdOrOutputOrOfTheWrongShape) {
  const std::vector<Recipe> recipes = parse_recipe_book(book(R"(
    "just text", 7, null,
    {"output": {"item_id": "out"}, "inputs": [{"item_id": "a"}]},
    {"id": "   ", "output": {"item_id": "out"}, "inputs": [{"item_id": "a"}]},
    {"id": "no_output", "inputs": [{"item_id": "a"}]},
    {"id": "blank_output", "output": {"item_id": " "}, "inputs": [{"item_id": "a"}]},
    {"id": "output_text", "output": "resource_wood", "inputs": [{"item_id": "a"}]},
    {"id": "inputs_map", "output": {"item_id": "out"}, "inputs": {"item_id": "a"}},
    {"id": "input_text", "output": {"item_id": "out"}, "inputs": ["a"]},
    {"id": "stations_text", "output": {"item_id": "out"}, "inputs": [{"item_id": "a"}], "stations": "workbench"},
    {"id": 42, "output": {"item_id": "out", "qty": 2}, "inputs": [{"item_id": "a"}], "stations": null})"));
  ASSERT_EQ(recipes.size(), 1u);
  EXPECT_EQ(recipes[0].recipe_id, "42");  // a number id is read as its text
  EXPECT_TRUE(recipes[0].stations.empty());
}

TEST(RecipeLoader, StationsDropNullAndBlankEntries) {
  const std::vector<Recipe> recipes = parse_recipe_book(book(R"(
    {"id": "r", "output": {"item_id": "out"}, "inputs": [{"item_id": "a"}],
     "stations": [null, "   ", " workbench ", ""]})"));
  ASSERT_EQ(recipes.size(), 1u);
  EXPECT_EQ(recipes[0].stations, (std::vector<std::string>{"workbench"}));
}

// The loader reports failure only as an empty book: empty or cut-off text, a wrong root or list
// type, a missing key, invalid UTF-8 and a missing file all end there without an exception.
TEST(RecipeLoader, BrokenDocumentsGiveAnEmptyBook) {
  for (const char* text :
       {"", "{", "[]", R"({"recipes": 5})", R"({"recipes": {"id": "x"}})", R"({"other": []})", "\xff\xfe"}) {
    EXPECT_TRUE(parse_recipe_book(text).empty()) << text;
  }
  EXPECT_TRUE(load_recipe_book("/nonexistent/dir/crafting.json").empty());
}

// Gives each test its own directory, named after the process id and the test, so that test
// processes running side by side never overwrite each other's crafting.json. The file does not
// exist until a test calls write, which must come before the book is constructed.
class RecipeBookFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("recipes_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = dir_ / "crafting.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file, so a book that loads next sees the full text.
  void write(const std::string& text) { std::ofstream(path_, std::ios::binary | std::ios::trunc) << text; }

  std::filesystem::path dir_;
  std::filesystem::path path_;
};

// The list keeps all three entries in file order, while lookup by id resolves "twice" to its later
// entry.
TEST_F(RecipeBookFile, DuplicateIdsStayListedAndTheLastOneWins) {
  write(book(R"(
    {"id": "twice", "output": {"item_id": "first"}, "inputs": [{"item_id": "a"}]},
    {"id": "other", "output": {"item_id": "middle"}, "inputs": [{"item_id": "a"}]},
    {"id": "twice", "output": {"item_id": "second"}, "inputs": [{"item_id": "a"}]})"));
  RecipeBook recipes(path_);
  const std::vector<Recipe> all = recipes.get_recipes();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].output.item_id, "first");
  EXPECT_EQ(all[2].output.item_id, "second");
  ASSERT_TRUE(recipes.get_recipe("twice").has_value());
  EXPECT_EQ(recipes.get_recipe("twice")->output.item_id, "second");
  EXPECT_EQ(recipes.get_recipe("other")->output.item_id, "middle");
  EXPECT_FALSE(recipes.get_recipe("").has_value());
  EXPECT_FALSE(recipes.get_recipe("missing").has_value());
}

TEST_F(RecipeBookFile, BrokenFileThenReload) {
  write("{\"recipes\": [ {\"id\": ");
  RecipeBook recipes(path_);
  EXPECT_TRUE(recipes.get_recipes().empty());
  write(book(R"({"id": "fixed", "output": {"item_id": "out"}, "inputs": [{"item_id": "a"}]})"));
  EXPECT_TRUE(recipes.get_recipes().empty());  // kept until reloaded
  const std::vector<Recipe> reloaded = recipes.reload_recipes();
  ASSERT_EQ(reloaded.size(), 1u);
  EXPECT_EQ(reloaded[0].recipe_id, "fixed");
  EXPECT_TRUE(recipes.get_recipe("fixed").has_value());
}

// The file never changes, so a reader that sees anything but one recipe has caught a reload
// halfway. Thread 0 reloads on every 20th of its 200 rounds, 10 times in all, while all three
// threads keep reading.
TEST_F(RecipeBookFile, ConcurrentReadersAndReloads) {
  write(book(R"({"id": "r", "output": {"item_id": "out"}, "inputs": [{"item_id": "a"}]})"));
  RecipeBook recipes(path_);
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 3; ++t) {
    // The thread number is captured by value because the loop changes it while threads run. The
    // rest is captured by reference and outlives the threads, which are joined before the test
    // ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (t == 0 && i % 20 == 0) recipes.reload_recipes();
        if (recipes.get_recipes().size() != 1 || !recipes.get_recipe("r")) bad.fetch_add(1);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(RecipeBookDefault, FindsTheShippedBookThroughTheRuntimeRoot) {
  const std::filesystem::path path = default_recipe_book().path();
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "crafting.json");
  EXPECT_EQ(path.parent_path().filename(), "recipes");
}

}  // namespace
}  // namespace morevanth
