/*
 * Pins down how an ItemStack gets its durability and size limit, how its quantity grows and
 * shrinks, when two stacks may merge, and how a stack travels through its Map form. Ids known to
 * the item registry are mixed with unknown ones, because an unknown id still makes a usable stack.
 * The tests build their own stacks and share no state, so their order does not matter.
 */
#include "shared/item_stack.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

TEST(ItemStack, NewStacksOfWornItemsStartAtFullDurability) {
  struct Case {
    const char* id;
    std::optional<int> durability;
  };
  const Case cases[] = {
      {"tool_scrap_pickaxe", 100},       {"tool_scrap_drill", 120},       {"armor_helmet_scrap", 200},
      {"weapon_melee_steel_blade", 300}, {"resource_wood", std::nullopt}, {"not_an_item", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ItemStack(c.id).durability, c.durability) << c.id;
  EXPECT_EQ(ItemStack("tool_scrap_axe", 1, 17).durability, 17);  // a given durability is kept
}

// The pistol has no registry entry, so its definition is null and its limit falls back to 1. The
// axe has the same limit although the others show that limits differ per item.
TEST(ItemStack, MaximumSizeComesFromTheRegistry) {
  EXPECT_EQ(ItemStack("resource_wood").max_stack_size(), 99);
  EXPECT_EQ(ItemStack("consumable_health_pack").max_stack_size(), 20);
  EXPECT_EQ(ItemStack("tool_scrap_axe").max_stack_size(), 1);
  EXPECT_EQ(ItemStack("weapon_ranged_pistol").max_stack_size(), 1);
  EXPECT_EQ(ItemStack("resource_wood").definition()->name, "Wood");
  EXPECT_EQ(ItemStack("weapon_ranged_pistol").definition(), nullptr);
}

// The return value is what did not fit. 50 + 60 wood is 110, so 99 stay and 11 come back; 120 + 4
// is 124, so 25 come back. An unregistered id holds 1, so all 3 added are returned.
TEST(ItemStack, AddQuantity) {
  struct Case {
    const char* id;
    int start;
    int add;
    int rest;
    int after;
  };
  const Case cases[] = {
      {"resource_wood", 50, 30, 0, 80},   {"resource_wood", 50, 60, 11, 99},
      {"resource_wood", 99, 5, 5, 99},    {"consumable_health_pack", 15, 10, 5, 20},
      {"resource_wood", 120, 4, 25, 99},  // over-full: cut to the maximum, excess returned
      {"unregistered_thing", 1, 3, 3, 1}, {"resource_wood", 10, 0, 0, 10},
  };
  for (const Case& c : cases) {
    ItemStack s(c.id, c.start);
    EXPECT_EQ(s.add_quantity(c.add), c.rest) << c.id << " " << c.start << "+" << c.add;
    EXPECT_EQ(s.quantity, c.after) << c.id << " " << c.start << "+" << c.add;
  }
}

// The return value is what was really taken: asking 10 of the remaining 6 gives 6, and an empty
// stack gives 0. A negative request takes nothing and must not enlarge the stack.
TEST(ItemStack, RemoveQuantity) {
  ItemStack s("resource_stone", 10);
  EXPECT_EQ(s.remove_quantity(4), 4);
  EXPECT_EQ(s.quantity, 6);
  EXPECT_EQ(s.remove_quantity(10), 6);
  EXPECT_EQ(s.quantity, 0);
  EXPECT_EQ(s.remove_quantity(1), 0);
  ItemStack t("resource_stone", 3);
  EXPECT_EQ(t.remove_quantity(-2), 0);
  EXPECT_EQ(t.quantity, 3);
}

TEST(ItemStack, CanStackOnlyWithSameIdAndNoDurability) {
  EXPECT_TRUE(ItemStack("resource_wood", 3).can_stack_with(ItemStack("resource_wood", 90)));
  EXPECT_FALSE(ItemStack("resource_wood").can_stack_with(ItemStack("resource_stone")));
  EXPECT_FALSE(ItemStack("tool_scrap_axe").can_stack_with(ItemStack("tool_scrap_axe")));
  // One side having a durability is enough to refuse, even for an item that normally has none.
  EXPECT_FALSE(ItemStack("resource_wood", 1, 5).can_stack_with(ItemStack("resource_wood")));
}

// The durability key is written only when the stack has one, so wood yields two keys and the axe
// three. Both maps must read back as equal stacks.
TEST(ItemStack, MapForm) {
  const Map wood = item_stack_to_map(ItemStack("resource_wood", 12));
  EXPECT_EQ(wood, (Map{{"item_id", "resource_wood"}, {"quantity", 12}}));
  const Map axe = item_stack_to_map(ItemStack("tool_scrap_axe", 1, 40));
  EXPECT_EQ(axe, (Map{{"item_id", "tool_scrap_axe"}, {"quantity", 1}, {"durability", 40}}));
  EXPECT_EQ(item_stack_from_map(axe), ItemStack("tool_scrap_axe", 1, 40));
  EXPECT_EQ(item_stack_from_map(wood), ItemStack("resource_wood", 12));

  // No durability in the map: the creation rule gives full durability.
  const std::optional<ItemStack> drill =
      item_stack_from_map(Map{{"item_id", "tool_scrap_drill"}, {"quantity", 1}});
  ASSERT_TRUE(drill.has_value());
  EXPECT_EQ(drill->durability, 120);

  // In order: no id, no quantity, an id that is not text, a fractional quantity, a number given as
  // text, and a quantity beyond the 32-bit int limit of 2147483647.
  const Map broken[] = {
      Map{{"quantity", 1}},
      Map{{"item_id", "resource_wood"}},
      Map{{"item_id", 5}, {"quantity", 1}},
      Map{{"item_id", "resource_wood"}, {"quantity", 1.5}},
      Map{{"item_id", "resource_wood"}, {"quantity", "3"}},
      Map{{"item_id", "resource_wood"}, {"quantity", 10000000000LL}},
  };
  for (const Map& m : broken) {
    // Declared inside the loop so that a message left by an earlier map cannot satisfy the check
    // below.
    std::string error;
    EXPECT_FALSE(item_stack_from_map(m, &error).has_value()) << to_debug_string(Value(m));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(item_stack_from_value(Value("resource_wood")).has_value());
}

}  // namespace
}  // namespace morevanth
