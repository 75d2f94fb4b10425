/*
 * Checks the inventory on its own: adding, removing, equipping, choosing a hotbar slot, clearing
 * and printing. Main slots keep a fill order besides their numbers; adding tops up and removing
 * drains stacks in that order, and what is left to add goes to the lowest empty slot. Return
 * values carry the result: adding gives what did not fit, removing what was really taken, and
 * equipping the item that was there before. Worn equipment is held apart from the main slots, so
 * counting by id does not see it.
 */
#include "shared/inventory.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

// Gives slot numbers in the order the inventory stores them, which is the fill order and not
// ascending.
std::vector<int> slot_order(const Inventory& inv) {
  std::vector<int> order;
  for (const auto& [slot, stack] : inv.items()) order.push_back(slot);
  return order;
}

// An empty slot reads as 0, so a failed expectation shows a number instead of crashing on null.
int quantity_at(const Inventory& inv, int slot) {
  const ItemStack* s = inv.get_item_stack(slot);
  return s ? s->quantity : 0;
}

TEST(Inventory, StartsEmptyWithFortySlots) {
  Inventory inv;
  EXPECT_EQ(inv.main_slots(), 40);
  EXPECT_EQ(inv.hotbar_size(), 10);
  EXPECT_EQ(inv.selected_hotbar_slot(), 0);
  EXPECT_TRUE(inv.items().empty());
  EXPECT_EQ(inv.find_empty_slot(), 0);
  for (int i = 0; i < EQUIPMENT_SLOT_COUNT; ++i)
    EXPECT_FALSE(inv.get_equipped(equipment_slot_at(i)).has_value());
}

TEST(Inventory, AddSplitsIntoFullStacks) {
  Inventory inv;
  EXPECT_EQ(inv.add_item("resource_rusty_sheet_metal", 150), 0);
  EXPECT_EQ(quantity_at(inv, 0), 99);
  EXPECT_EQ(quantity_at(inv, 1), 51);
  EXPECT_EQ(inv.count_item("resource_rusty_sheet_metal"), 150);
}

TEST(Inventory, TopUpAndDrainFollowFillOrderNotSlotNumbers) {
  Inventory inv;
  ASSERT_TRUE(inv.set_item_stack(5, ItemStack("resource_wood", 50)));
  ASSERT_TRUE(inv.set_item_stack(2, ItemStack("resource_wood", 50)));
  // Slot 5 was filled first, so it takes 49 to reach 99 and slot 2 gets the remaining 11.
  EXPECT_EQ(inv.add_item("resource_wood", 60), 0);
  EXPECT_EQ(quantity_at(inv, 5), 99);
  EXPECT_EQ(quantity_at(inv, 2), 61);
  EXPECT_EQ(slot_order(inv), (std::vector<int>{5, 2}));

  // Slot 5 alone covers the 60, going from 99 to 39, so slot 2 is not touched.
  EXPECT_EQ(inv.remove_item("resource_wood", 60), 60);
  EXPECT_EQ(quantity_at(inv, 5), 39);
  EXPECT_EQ(quantity_at(inv, 2), 61);

  // Draining a stack to nothing clears its slot; refilling appends it at the end.
  EXPECT_EQ(inv.remove_item("resource_wood", 39), 39);
  EXPECT_EQ(inv.get_item_stack(5), nullptr);
  EXPECT_EQ(slot_order(inv), (std::vector<int>{2}));
  inv.set_item_stack(5, ItemStack("resource_stone", 1));
  inv.set_item_stack(2, ItemStack("resource_metal", 3));  // replacing keeps the place
  EXPECT_EQ(slot_order(inv), (std::vector<int>{2, 5}));
}

TEST(Inventory, RemoveReportsWhatWasThere) {
  Inventory inv;
  inv.add_item("resource_stone", 30);
  // Asking for more than is held takes what there is, 30 of the 45, and the emptied slot leaves
  // the list.
  EXPECT_EQ(inv.remove_item("resource_stone", 45), 30);
  EXPECT_TRUE(inv.items().empty());
  EXPECT_EQ(inv.remove_item("resource_stone"), 0);
}

TEST(Inventory, UnregisteredIdsAreRefused) {
  Inventory inv;
  // The result is the count that did not fit, so getting back the full amount means nothing was
  // added.
  EXPECT_EQ(inv.add_item("weapon_ranged_pistol", 1), 1);
  EXPECT_EQ(inv.add_item("no_such_thing", 7), 7);
  EXPECT_TRUE(inv.items().empty());
}

TEST(Inventory, StackSizeOneItemsTakeOneSlotEach) {
  Inventory inv;
  // Wood in slot 0 pushes the two pickaxes to slots 1 and 2, each a stack of its own at full
  // durability.
  inv.set_item_stack(0, ItemStack("resource_wood", 1));
  EXPECT_EQ(inv.add_item("tool_scrap_pickaxe", 2), 0);
  ASSERT_NE(inv.get_item_stack(1), nullptr);
  ASSERT_NE(inv.get_item_stack(2), nullptr);
  for (int slot : {1, 2}) {
    EXPECT_EQ(inv.get_item_stack(slot)->item_id, "tool_scrap_pickaxe");
    EXPECT_EQ(inv.get_item_stack(slot)->quantity, 1);
    EXPECT_EQ(inv.get_item_stack(slot)->durability, 100);
  }
}

TEST(Inventory, PartialAddsWhenFull) {
  Inventory inv;
  for (int slot = 0; slot < 40; ++slot) inv.set_item_stack(slot, ItemStack("resource_stone", 99));
  EXPECT_TRUE(inv.is_full());
  EXPECT_FALSE(inv.find_empty_slot().has_value());
  EXPECT_EQ(inv.add_item("resource_wood", 10), 10);
  // Stone is refused too, since every stack already stands at 99 and there is no empty slot.
  EXPECT_EQ(inv.add_item("resource_stone", 10), 10);

  inv.set_item_stack(17, ItemStack("resource_wood", 95));
  // Going from 95 to the limit of 99 uses 4, so 6 of the 10 come back.
  EXPECT_EQ(inv.add_item("resource_wood", 10), 6);
  EXPECT_EQ(quantity_at(inv, 17), 99);
}

TEST(Inventory, SetItemStackRejectsOutOfRangeSlots) {
  Inventory inv;
  EXPECT_FALSE(inv.set_item_stack(-1, ItemStack("resource_wood")));
  EXPECT_FALSE(inv.set_item_stack(40, ItemStack("resource_wood")));
  EXPECT_TRUE(inv.set_item_stack(39, ItemStack("resource_wood")));
  EXPECT_TRUE(inv.set_item_stack(39, std::nullopt));
  EXPECT_TRUE(inv.items().empty());
  EXPECT_EQ(inv.get_item_stack(40), nullptr);
  EXPECT_EQ(inv.get_item_stack(-3), nullptr);
}

TEST(Inventory, RemoveItemAt) {
  Inventory inv;
  inv.set_item_stack(3, ItemStack("resource_gear", 4));
  EXPECT_EQ(inv.remove_item_at(3), 1);
  // One gear went in the call before, so only 3 of the 10 asked for can be taken.
  EXPECT_EQ(inv.remove_item_at(3, 10), 3);
  EXPECT_EQ(inv.get_item_stack(3), nullptr);
  EXPECT_EQ(inv.remove_item_at(3), 0);
  EXPECT_EQ(inv.remove_item_at(99), 0);
}

TEST(Inventory, EquipmentIsNotCountedAndRefusesWrongSlots) {
  Inventory inv;
  const ItemStack helmet("armor_helmet_scrap");
  // A refusal and an empty slot both answer with no item, so get_equipped is needed to tell
  // whether the helmet was put on.
  EXPECT_FALSE(inv.equip_item(EquipmentSlot::CHEST, helmet).has_value());
  EXPECT_FALSE(inv.get_equipped(EquipmentSlot::CHEST).has_value());
  EXPECT_FALSE(inv.can_equip(EquipmentSlot::CHEST, helmet));

  EXPECT_FALSE(inv.equip_item(EquipmentSlot::HELMET, helmet).has_value());  // slot was empty
  const ItemStack worn("armor_helmet_scrap", 1, 50);
  const std::optional<ItemStack> previous = inv.equip_item(EquipmentSlot::HELMET, worn);
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(previous->durability, 200);
  EXPECT_EQ(inv.get_equipped(EquipmentSlot::HELMET), worn);
  EXPECT_FALSE(inv.has_item("armor_helmet_scrap"));
  EXPECT_EQ(inv.count_item("armor_helmet_scrap"), 0);

  // Unregistered ids may go anywhere but NONE; items without a slot nowhere.
  EXPECT_TRUE(inv.can_equip(EquipmentSlot::JETPACK, ItemStack("weapon_ranged_pistol")));
  EXPECT_FALSE(inv.can_equip(EquipmentSlot::NONE, ItemStack("weapon_ranged_pistol")));
  EXPECT_FALSE(inv.can_equip(EquipmentSlot::WEAPON, ItemStack("resource_wood")));
  EXPECT_FALSE(inv.get_equipped(EquipmentSlot::NONE).has_value());

  EXPECT_EQ(inv.unequip_item(EquipmentSlot::HELMET), worn);
  EXPECT_FALSE(inv.get_equipped(EquipmentSlot::HELMET).has_value());
  EXPECT_FALSE(inv.unequip_item(EquipmentSlot::HELMET).has_value());
}

TEST(Inventory, ArmourCountsOnlyHelmetChestAndLegs) {
  Inventory inv;
  inv.equip_item(EquipmentSlot::HELMET, ItemStack("armor_helmet_scrap"));
  inv.equip_item(EquipmentSlot::CHEST, ItemStack("armor_chest_scrap"));
  inv.equip_item(EquipmentSlot::LEGS, ItemStack("armor_legs_scrap"));
  inv.equip_item(EquipmentSlot::WEAPON, ItemStack("weapon_melee_scrap_sword"));
  inv.equip_item(EquipmentSlot::SHIELD, ItemStack("mystery_shield"));
  // The helmet gives 5, the chest 10 and the legs 8; the weapon and shield add nothing.
  EXPECT_EQ(inv.get_total_armor(), 23);
  EXPECT_EQ(inv.get_equipped_weapon()->item_id, "weapon_melee_scrap_sword");
  EXPECT_FALSE(inv.get_equipped_tool().has_value());
  inv.clear();
  EXPECT_EQ(inv.get_total_armor(), 0);
  EXPECT_FALSE(inv.get_equipped(EquipmentSlot::SHIELD).has_value());
}

TEST(Inventory, HotbarSelection) {
  Inventory inv;
  inv.set_item_stack(3, ItemStack("tool_scrap_axe"));
  inv.set_item_stack(12, ItemStack("resource_wood"));
  EXPECT_FALSE(inv.select_hotbar_slot(10));
  EXPECT_FALSE(inv.select_hotbar_slot(-1));
  EXPECT_EQ(inv.selected_hotbar_slot(), 0);
  // Both refused selections left slot 0 chosen, and that slot is empty, so the lookup gives null.
  EXPECT_EQ(inv.get_selected_hotbar_item(), nullptr);
  EXPECT_TRUE(inv.select_hotbar_slot(3));
  ASSERT_NE(inv.get_selected_hotbar_item(), nullptr);
  EXPECT_EQ(inv.get_selected_hotbar_item()->item_id, "tool_scrap_axe");
  EXPECT_EQ(inv.get_hotbar_slot(12), nullptr);  // main slot 12 is not on the hotbar
}

TEST(Inventory, ClearEmptiesEverything) {
  Inventory inv;
  // 300 wood takes four stacks, 99 three times and then 3, so clear has several slots to empty.
  inv.add_item("resource_wood", 300);
  inv.equip_item(EquipmentSlot::TOOL, ItemStack("tool_scrap_drill"));
  inv.clear();
  EXPECT_TRUE(inv.items().empty());
  EXPECT_EQ(inv.find_empty_slot(), 0);
  EXPECT_FALSE(inv.get_equipped_tool().has_value());
  EXPECT_EQ(inv.add_item("resource_wood", 5), 0);
  // The fill order starts over as well: slots 0 to 3 were listed before, and now only 0 is.
  EXPECT_EQ(slot_order(inv), (std::vector<int>{0}));
}

TEST(Inventory, DebugStringListsContents) {
  Inventory inv;
  inv.set_item_stack(4, ItemStack("tool_scrap_pickaxe", 1, 60));
  inv.equip_item(EquipmentSlot::HELMET, ItemStack("armor_helmet_scrap"));
  const std::string text = inv.debug_string();
  // Durability prints as current over maximum. Only fragments are compared, so the layout around
  // them is free to change.
  EXPECT_NE(text.find("[4] Scrap Pickaxe x1 (60/100)"), std::string::npos) << text;
  EXPECT_NE(text.find("helmet: Scrap Helmet"), std::string::npos) << text;
  EXPECT_NE(text.find("Total armor: 5"), std::string::npos) << text;
}

}  // namespace
}  // namespace morevanth
