/*
 * Checks that moving a stack between main slots and equipment yields either a complete new
 * inventory or nothing. Both tests start from the same sample and pass it with a source and a
 * destination. What the destination holds decides the outcome: the same item merges, a different
 * one swaps, and an equipment slot takes only an item that fits it.
 */
#include "shared/inventory_moves.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shared/value.h"

namespace morevanth {
namespace {

// The two stone stacks total 130, more than one stack holds, the pickaxe can trade places with the
// worn axe, and the wood cannot go where the helmet is.
Inventory sample() {
  Inventory inv(PLAYER_MAIN_SLOTS);
  inv.set_item_stack(0, ItemStack("resource_stone", 60));
  inv.set_item_stack(1, ItemStack("resource_stone", 70));
  inv.set_item_stack(2, ItemStack("tool_scrap_pickaxe"));
  inv.set_item_stack(3, ItemStack("resource_wood", 6));
  inv.equip_item(EquipmentSlot::HELMET, ItemStack("armor_helmet_scrap"));
  inv.equip_item(EquipmentSlot::TOOL, ItemStack("tool_scrap_axe"));
  return inv;
}

using Loc = StackLocation;

// Every refusal answers nothing and leaves the caller's inventory untouched,
// including locations a request parser would never produce.
TEST(InventoryMoves, RefusalsAnswerNothing) {
  struct Case {
    std::string name;
    Loc src, dst;
  };
  const std::vector<Case> cases = {
      {"empty source", Loc::main(9), Loc::main(10)},
      {"onto itself", Loc::main(0), Loc::main(0)},
      {"source past the last slot", Loc::main(PLAYER_MAIN_SLOTS), Loc::main(0)},
      {"negative destination", Loc::main(0), Loc::main(-1)},
      {"destination past the last slot", Loc::main(0), Loc::main(PLAYER_MAIN_SLOTS)},
      {"no equipment slot named", Loc::main(2), Loc::equipment(EquipmentSlot::NONE)},
      {"pickaxe onto the helmet slot", Loc::main(2), Loc::equipment(EquipmentSlot::HELMET)},
      {"helmet swapped with wood", Loc::equipment(EquipmentSlot::HELMET), Loc::main(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Inventory before = sample();
    const Inventory inv = sample();
    EXPECT_FALSE(inventory_after_move(inv, c.src, c.dst).has_value());
    // The map form covers main stacks, equipment and hotbar selection in one comparison.
    EXPECT_EQ(inventory_to_map(inv), inventory_to_map(before));
  }
}

TEST(InventoryMoves, MergeSwapAndEquip) {
  // Each move below starts from this same inventory, because the call returns a new one; the
  // results do not build on each other.
  const Inventory inv = sample();

  // Stones merge up to the stack limit and the overflow stays in the source.
  const auto merged = inventory_after_move(inv, Loc::main(0), Loc::main(1));
  ASSERT_TRUE(merged);
  const int limit = merged->get_item_stack(1)->max_stack_size();
  EXPECT_EQ(merged->get_item_stack(1)->quantity, limit);
  ASSERT_NE(merged->get_item_stack(0), nullptr);
  // With stone stacking to 99, slot 1 takes 29 of the 60 and 31 stay in slot 0.
  EXPECT_EQ(merged->get_item_stack(0)->quantity, 130 - limit);

  // Different items swap.
  const auto swapped = inventory_after_move(inv, Loc::main(0), Loc::main(3));
  ASSERT_TRUE(swapped);
  EXPECT_EQ(swapped->get_item_stack(0)->item_id, "resource_wood");
  EXPECT_EQ(swapped->get_item_stack(3)->item_id, "resource_stone");

  // A tool onto the tool slot: the old tool takes the source slot.
  const auto equipped = inventory_after_move(inv, Loc::main(2), Loc::equipment(EquipmentSlot::TOOL));
  ASSERT_TRUE(equipped);
  EXPECT_EQ(equipped->get_equipped(EquipmentSlot::TOOL)->item_id, "tool_scrap_pickaxe");
  EXPECT_EQ(equipped->get_item_stack(2)->item_id, "tool_scrap_axe");

  // Unequipping into an empty slot.
  const auto unequipped = inventory_after_move(inv, Loc::equipment(EquipmentSlot::HELMET), Loc::main(20));
  ASSERT_TRUE(unequipped);
  EXPECT_FALSE(unequipped->get_equipped(EquipmentSlot::HELMET));
  EXPECT_EQ(unequipped->get_item_stack(20)->item_id, "armor_helmet_scrap");
}

}  // namespace
}  // namespace morevanth
