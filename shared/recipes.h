// The recipe book: crafting recipes read from "assets/recipes/crafting.json".
// Both programs read the same file; nothing in it can stop either of them: a
// missing or broken file is an empty book and malformed entries are dropped.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morevanth {

inline constexpr std::string_view RECIPE_BOOK_PATH = "assets/recipes/crafting.json";

struct RecipeInput {
  std::string item_id;
  int qty = 1;
  friend bool operator==(const RecipeInput&, const RecipeInput&) = default;
};

struct RecipeOutput {
  std::string item_id;
  int qty = 1;
  friend bool operator==(const RecipeOutput&, const RecipeOutput&) = default;
};

struct Recipe {
  std::string recipe_id;
  RecipeOutput output;
  std::vector<RecipeInput> inputs;    // at least one, in file order
  std::vector<std::string> stations;  // all must be near the crafter; empty = anywhere
  friend bool operator==(const Recipe&, const Recipe&) = default;
};

// Parses recipe book text: every recipe that survives the defaulting and
// skipping rules, in file order. Text that does not parse gives an empty list.
std::vector<Recipe> parse_recipe_book(std::string_view json_text);
// Reads and parses a file; an unreadable file gives an empty list.
std::vector<Recipe> load_recipe_book(const std::filesystem::path& path);

// One recipe book file, loaded on first use and kept until reloaded. Safe to use
// from several threads.
class RecipeBook {
 public:
  explicit RecipeBook(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  // All recipes in file order (a copy).
  std::vector<Recipe> get_recipes();
  // The recipe with that id (the last one in the file when an id repeats), or
  // nothing; an empty id finds nothing.
  std::optional<Recipe> get_recipe(std::string_view recipe_id);
  // Forgets the loaded recipes, reads the file again and returns the new list.
  std::vector<Recipe> reload_recipes();

 private:
  struct Loaded;
  std::shared_ptr<const Loaded> loaded();

  std::filesystem::path path_;
  std::mutex mutex_;
  std::shared_ptr<const Loaded> loaded_;
};

// The process-wide book at RECIPE_BOOK_PATH under the runtime root.
RecipeBook& default_recipe_book();
std::vector<Recipe> get_recipes();
std::optional<Recipe> get_recipe(std::string_view recipe_id);
std::vector<Recipe> reload_recipes();

}  // namespace morevanth
