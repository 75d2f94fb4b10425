// Fuzz target for the recipe book reader (a hand-edited JSON file both programs
// read). Invariants (abort on violation): parsing never throws; every recipe kept
// has a non-empty id, an output with a non-empty item id and a quantity of at
// least 1, at least one input, no input with an empty id or a negative
// quantity, and no empty station name.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shared/recipes.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using morevanth::fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace morevanth;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::vector<Recipe> recipes = parse_recipe_book(text);
  for (const Recipe& r : recipes) {
    check(!r.recipe_id.empty());
    check(!r.output.item_id.empty() && r.output.qty >= 1);
    check(!r.inputs.empty());
    for (const RecipeInput& in : r.inputs) check(!in.item_id.empty() && in.qty >= 0);
    for (const std::string& s : r.stations) check(!s.empty());
  }
  return 0;
}
