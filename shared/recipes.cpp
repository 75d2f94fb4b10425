/*
 * Reads crafting recipes from a JSON document and serves them from a cache. Each entry is parsed
 * separately, so a bad one is dropped and the rest keep their order; an unreadable file or
 * document gives an empty list. RecipeBook loads its file on first use and hands out copies from a
 * shared snapshot, guarded by a mutex while it is created or replaced. That snapshot, even an
 * empty one, stays until reload_recipes. The free functions at the end all use one process-wide
 * book.
 */
#include "shared/recipes.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "shared/runtime_paths.h"

namespace morevanth {
namespace {

using Json = nlohmann::json;

// Raised inside one entry to skip it.
struct SkipEntry {};

std::string trim(std::string_view s) {
  const char* ws = " \t\n\r\f\v";
  const auto begin = s.find_first_not_of(ws);
  if (begin == std::string_view::npos) return {};
  const auto end = s.find_last_not_of(ws);
  return std::string(s.substr(begin, end - begin + 1));
}

// A scalar as text, trimmed: null gives empty, numbers and booleans their JSON
// spelling. Arrays and objects have no text form.
std::optional<std::string> to_text(const Json* j) {
  // An empty string means there is no text, while nullopt means the value has the wrong type;
  // parse_recipe treats the two differently. The number 42 becomes "42".
  if (j == nullptr || j->is_null()) return std::string();
  if (j->is_string()) return trim(j->get_ref<const std::string&>());
  if (j->is_number() || j->is_boolean()) return trim(j->dump());
  return std::nullopt;
}

std::optional<long long> parse_integer_text(std::string_view text) {
  const std::string t = trim(text);
  std::string_view digits = t;
  // std::from_chars does not accept a leading plus, so it is removed first. "+5" gives 5, while
  // "12a" and "3.0" fail because ptr stops before the end.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  long long v = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, v);
  if (digits.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

// A quantity as an integer: absent, null, zero and the empty string count as 1;
// reals are truncated; text must hold a whole number. Values outside the int range
// do not convert.
std::optional<int> to_quantity(const Json* j) {
  if (j == nullptr || j->is_null()) return 1;
  std::optional<long long> v;
  if (j->is_boolean()) {
    v = j->get<bool>() ? 1 : 0;
  } else if (j->is_number_integer() || j->is_number_unsigned()) {
    // Must come before the signed read, which would turn such a large value into a different
    // number.
    if (j->is_number_unsigned() && j->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return std::nullopt;
    }
    v = j->get<long long>();
  } else if (j->is_number_float()) {
    const double d = j->get<double>();
    // Checked before the cast, because converting a double that does not fit an integer type is
    // undefined. 2.9 becomes 2; 0.4 becomes 0 and then 1 at the end.
    if (!std::isfinite(d) || std::fabs(d) > 2e9) return std::nullopt;
    v = static_cast<long long>(std::trunc(d));
  } else if (j->is_string()) {
    const std::string& s = j->get_ref<const std::string&>();
    if (s.empty()) return 1;
    v = parse_integer_text(s);
  }
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return *v == 0 ? 1 : static_cast<int>(*v);
}

const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A list value: absent or null is an empty list; anything else that is not a
// list spoils the entry.
const Json* list_member(const Json& object, const char* key) {
  const Json* j = member(object, key);
  if (j == nullptr || j->is_null()) return nullptr;
  if (!j->is_array()) throw SkipEntry{};
  return j;
}

// Returning nothing and throwing SkipEntry both drop the whole entry. A `continue` in the input
// loop drops just that input.
std::optional<Recipe> parse_recipe(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  Recipe recipe;
  const std::optional<std::string> id = to_text(member(entry, "id"));
  if (!id) return std::nullopt;
  recipe.recipe_id = *id;

  const Json* output = member(entry, "output");
  if (output != nullptr && !output->is_null() && !output->is_object()) return std::nullopt;
  if (output != nullptr && output->is_object()) {
    const std::optional<std::string> out_id = to_text(member(*output, "item_id"));
    const std::optional<int> out_qty = to_quantity(member(*output, "qty"));
    if (!out_id || !out_qty) return std::nullopt;
    // A negative output quantity is raised to 1, so -4 yields 1. A negative input quantity removes
    // the input instead.
    recipe.output = RecipeOutput{*out_id, std::max(*out_qty, 1)};
  }
  if (recipe.recipe_id.empty() || recipe.output.item_id.empty()) return std::nullopt;

  if (const Json* inputs = list_member(entry, "inputs")) {
    for (const Json& input : *inputs) {
      if (!input.is_object()) throw SkipEntry{};
      const std::optional<std::string> item_id = to_text(member(input, "item_id"));
      if (!item_id) throw SkipEntry{};
      const std::optional<int> qty = to_quantity(member(input, "qty"));
      // A quantity that does not convert costs only this input: of two inputs, one with qty "abc",
      // the recipe keeps the other.
      if (!qty || item_id->empty() || *qty < 0) continue;
      recipe.inputs.push_back(RecipeInput{*item_id, *qty});
    }
  }

  if (const Json* stations = list_member(entry, "stations")) {
    for (const Json& station : *stations) {
      const std::optional<std::string> name = to_text(&station);
      if (!name) throw SkipEntry{};
      if (!name->empty()) recipe.stations.push_back(*name);
    }
  }

  // Checked last because the loop may have dropped every input. A recipe without stations is kept.
  if (recipe.inputs.empty()) return std::nullopt;
  return recipe;
}

}  // namespace

std::vector<Recipe> parse_recipe_book(std::string_view json_text) {
  std::vector<Recipe> recipes;
  // With exceptions off, a syntax error gives a discarded value, which the next line tests.
  const Json doc = Json::parse(json_text.begin(), json_text.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return recipes;
  const Json* list = member(doc, "recipes");
  if (list == nullptr || !list->is_array()) return recipes;
  for (const Json& entry : *list) {
    try {
      if (std::optional<Recipe> recipe = parse_recipe(entry)) recipes.push_back(std::move(*recipe));
    } catch (const SkipEntry&) {
    } catch (const Json::exception&) {
    }
  }
  return recipes;
}

std::vector<Recipe> load_recipe_book(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {};
  return parse_recipe_book(text.str());
}

struct RecipeBook::Loaded {
  std::vector<Recipe> recipes;
  std::unordered_map<std::string, std::size_t> index;  // id -> last recipe with it
};

RecipeBook::RecipeBook(std::filesystem::path path) : path_(std::move(path)) {}

// The lock is held during the file read, so threads that arrive together wait for one load. The
// snapshot is published only when complete. For ids a, b, a the index maps a to 2, so the later
// duplicate wins lookups while the list keeps both.
std::shared_ptr<const RecipeBook::Loaded> RecipeBook::loaded() {
  std::lock_guard lock(mutex_);
  if (!loaded_) {
    auto fresh = std::make_shared<Loaded>();
    fresh->recipes = load_recipe_book(path_);
    for (std::size_t i = 0; i < fresh->recipes.size(); ++i) fresh->index[fresh->recipes[i].recipe_id] = i;
    loaded_ = std::move(fresh);
  }
  return loaded_;
}

std::vector<Recipe> RecipeBook::get_recipes() {
  return loaded()->recipes;
}

std::optional<Recipe> RecipeBook::get_recipe(std::string_view recipe_id) {
  if (recipe_id.empty()) return std::nullopt;
  // Holding the pointer keeps this snapshot alive if another thread reloads during the lookup.
  const std::shared_ptr<const Loaded> book = loaded();
  auto it = book->index.find(std::string(recipe_id));
  if (it == book->index.end()) return std::nullopt;
  return book->recipes[it->second];
}

std::vector<Recipe> RecipeBook::reload_recipes() {
  {
    // The inner scope releases the lock before get_recipes, which takes mutex_ again through
    // loaded().
    std::lock_guard lock(mutex_);
    loaded_.reset();
  }
  return get_recipes();
}

RecipeBook& default_recipe_book() {
  // Constructed once, on the first call, even with several threads. The path is resolved then, but
  // the file is not read until recipes are requested.
  static RecipeBook book(resolve_runtime_path(RECIPE_BOOK_PATH));
  return book;
}

std::vector<Recipe> get_recipes() {
  return default_recipe_book().get_recipes();
}

std::optional<Recipe> get_recipe(std::string_view recipe_id) {
  return default_recipe_book().get_recipe(recipe_id);
}

std::vector<Recipe> reload_recipes() {
  return default_recipe_book().reload_recipes();
}

}  // namespace morevanth
