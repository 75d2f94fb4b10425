#include "shared/crafting_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morevanth {
namespace {

// A recipe that names one ingredient on two lines needs their sum; counting
// each line on its own would offer a craft the server refuses.
TEST(CraftingRules, RepeatedInputsAreSummed) {
  Recipe recipe;
  recipe.recipe_id = "test";
  recipe.output = {"tool_scrap_axe", 1};
  recipe.inputs = {{"resource_wood", 3}, {"resource_stone", 2}, {"resource_wood", 4}};

  const auto needs = recipe_needs(recipe, 2);
  ASSERT_EQ(needs.size(), 2U);
  EXPECT_EQ(needs[0], (std::pair<std::string, long long>{"resource_wood", 14}));
  EXPECT_EQ(needs[1], (std::pair<std::string, long long>{"resource_stone", 4}));

  struct Case {
    int wood, stone;
    long long multiplier;
    bool craftable;
  };
  for (const Case& c : std::vector<Case>{{7, 2, 1, true},
                                         {6, 2, 1, false},  // enough for either wood line, not both
                                         {7, 1, 1, false},
                                         {14, 4, 2, true},
                                         {13, 4, 2, false}}) {
    SCOPED_TRACE(::testing::Message() << c.wood << " wood, " << c.stone << " stone, x" << c.multiplier);
    Inventory inv(PLAYER_MAIN_SLOTS);
    inv.set_item_stack(0, ItemStack("resource_wood", c.wood));
    inv.set_item_stack(5, ItemStack("resource_stone", c.stone));
    EXPECT_EQ(has_recipe_inputs(inv, recipe, c.multiplier), c.craftable);
  }
}

// Equipment is worn, not spent.
TEST(CraftingRules, EquippedItemsDoNotCount) {
  Recipe recipe;
  recipe.output = {"resource_wood", 1};
  recipe.inputs = {{"tool_scrap_axe", 1}};
  Inventory inv(PLAYER_MAIN_SLOTS);
  inv.equip_item(EquipmentSlot::TOOL, ItemStack("tool_scrap_axe"));
  EXPECT_FALSE(has_recipe_inputs(inv, recipe, 1));
  inv.set_item_stack(3, ItemStack("tool_scrap_axe"));
  EXPECT_TRUE(has_recipe_inputs(inv, recipe, 1));
}

}  // namespace
}  // namespace morevanth
