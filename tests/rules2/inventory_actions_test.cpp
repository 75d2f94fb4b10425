/*
 * Covers what players do with items they carry or find: eating, picking up, moving between slots
 * and dropping. Each action takes a request map and changes the player's inventory, and pickups
 * and drops also create, shrink or remove item entities in the world. The tests share one pattern:
 * set up slots, send the request, then compare inventory, ground items and recorded events. A
 * refused action must leave the inventory as it was and report no change. Pickups also use a
 * Discoveries object, which remembers across calls what a player has already come across.
 */
#include "server/rules/inventory_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rules2/rules2_support.h"
#include "server/rules/discovery.h"

namespace morevanth::rules2 {
namespace {

using InventoryActions = RulesTest;

Map use(int slot) {
  return Map{{field::SLOT, slot}};
}

// The meal is worth at least 10, so from 95 the cap of 100 is reached whatever the roll. That
// makes the result predictable without a fixed seed. The reported amount is the 5 actually gained,
// not the value rolled.
TEST_F(InventoryActions, CannedFoodRestoresUpToTheMaximumAndReportsTheAmount) {
  Player& p = add_player(0, 0);
  p.hunger = 95;
  p.inventory.set_item_stack(3, ItemStack("consumable_scrap_canned_food", 2));
  use_item(ctx, p, use(3));
  EXPECT_DOUBLE_EQ(p.hunger, 100.0);
  EXPECT_EQ(p.inventory.count_item("consumable_scrap_canned_food"), 1);
  ASSERT_EQ(events.sent.size(), 2u);
  // The inventory goes out first and at once, then the effect.
  EXPECT_EQ(events.sent[0].message.get_str(field::TYPE), msg::INVENTORY_UPDATE);
  const Map& effect = events.sent[1].message;
  EXPECT_EQ(effect.get_str(field::TYPE), msg::CONSUME_EFFECT);
  EXPECT_EQ(effect.get_str(field::VITAL), "food");
  EXPECT_EQ(effect.get_int(field::AMOUNT), 5);
}

// Hunger goes back to 50 before each meal, so even a roll of 30 ends at 80 and the cap cannot hide
// part of it. The reported amount can then be checked against the rise in hunger. Twenty cans for
// twenty meals also show that none is used up without an effect.
TEST_F(InventoryActions, CannedFoodRollIsBetweenTenAndThirty) {
  Player& p = add_player(0, 0);
  p.inventory.set_item_stack(0, ItemStack("consumable_scrap_canned_food", 20));
  for (int i = 0; i < 20; ++i) {
    p.hunger = 50;
    events.clear();
    use_item(ctx, p, use(0));
    const auto effects = events.of_type(msg::CONSUME_EFFECT);
    ASSERT_EQ(effects.size(), 1u);
    const std::int64_t amount = effects[0].message.get_int(field::AMOUNT);
    EXPECT_GE(amount, 10);
    EXPECT_LE(amount, 30);
    EXPECT_DOUBLE_EQ(p.hunger, 50.0 + static_cast<double>(amount));
  }
  EXPECT_FALSE(p.inventory.has_item("consumable_scrap_canned_food"));
}

TEST_F(InventoryActions, UseItemRefusalsConsumeAndSendNothing) {
  struct Case {
    const char* name;
    const char* item;
    double hunger;
    Map request;
  };
  // Slot 0 holds three items in every case, so a text slot of "0", if it were converted, would
  // reach a real stack. A consumable without an effect is refused rather than used up for nothing,
  // and so is food at full hunger.
  const Case cases[] = {
      {"full stomach", "consumable_scrap_canned_food", 100, use(0)},
      {"med-kit has no effect", "consumable_health_pack", 10, use(0)},
      {"not a consumable", "resource_wood", 10, use(0)},
      {"empty slot", "consumable_scrap_canned_food", 10, use(5)},
      {"slot out of range", "consumable_scrap_canned_food", 10, use(40)},
      {"slot as text", "consumable_scrap_canned_food", 10, Map{{field::SLOT, "0"}}},
      {"no slot", "consumable_scrap_canned_food", 10, Map{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player& p = add_player(0, 0);
    p.hunger = c.hunger;
    p.inventory.set_item_stack(0, ItemStack(c.item, 3));
    const Inventory before = p.inventory;
    events.clear();
    use_item(ctx, p, c.request);
    EXPECT_EQ(p.inventory, before);
    EXPECT_DOUBLE_EQ(p.hunger, c.hunger);
    EXPECT_TRUE(events.sent.empty());
  }
}

// The limit depends on direction: 60 px straight up or down and 40 px sideways, both inclusive. It
// is not an ellipse with those half-axes, since (30, 30) would lie inside one at 0.56 + 0.25 =
// 0.81, yet it is refused at about 42.4 px. The point (20, 35) is about 40.3 px away and accepted,
// as its offset is mainly vertical.
TEST_F(InventoryActions, PickupRangeIsLongerAlongTheVerticalAxis) {
  struct Case {
    double dx, dy;
    bool picked;
  };
  const Case cases[] = {
      {0, 50, true}, {50, 0, false},  {0, -60, true},  {0, 61, false},
      {40, 0, true}, {-41, 0, false}, {30, 30, false}, {20, 35, true},
  };
  Discoveries discoveries;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dx=" << c.dx << " dy=" << c.dy);
    Player& p = add_player(1000, 1000);
    ItemEntity& item = add_item(1000 + c.dx, 1000 + c.dy, "resource_wood", 4);
    // The id is copied because a successful pickup destroys the entity that item refers to.
    const std::int64_t id = item.id;
    pickup_item(ctx, discoveries, p, Map{{field::ENTITY_ID, id}});
    EXPECT_EQ(p.inventory.count_item("resource_wood"), c.picked ? 4 : 0);
    EXPECT_EQ(entities.get_entity(id) == nullptr, c.picked);
    // An item that was refused would otherwise stay near the spot where the following cases place
    // theirs.
    if (!c.picked) entities.remove_entity(id);
  }
}

// The stack of 89 takes 10, which leaves 20 of the 30 on the ground. The entity survives with a
// smaller quantity and the same position, so the item reference remains valid for the second
// attempt, where nothing fits.
TEST_F(InventoryActions, PickupWhatDoesNotFitStaysOnTheGround) {
  Discoveries discoveries;
  Player& p = add_player(0, 0);
  fill_with_stone(p.inventory, 1);
  p.inventory.set_item_stack(0, ItemStack("resource_wood", 89));
  ItemEntity& item = add_item(0, 20, "resource_wood", 30);
  pickup_item(ctx, discoveries, p, Map{{field::ENTITY_ID, item.id}});
  EXPECT_EQ(p.inventory.count_item("resource_wood"), 99);
  EXPECT_EQ(item.quantity(), 20);
  EXPECT_DOUBLE_EQ(item.x, 0.0);
  EXPECT_DOUBLE_EQ(item.y, 20.0);
  EXPECT_EQ(events.inventory_changes.size(), 1u);

  // With no room at all nothing changes and nothing is reported.
  events.clear();
  pickup_item(ctx, discoveries, p, Map{{field::ENTITY_ID, item.id}});
  EXPECT_EQ(item.quantity(), 20);
  EXPECT_TRUE(events.inventory_changes.empty());
}

TEST_F(InventoryActions, PickupIgnoresOtherLayersAndMalformedIds) {
  Discoveries discoveries;
  Player& p = add_player(0, 0);
  ItemEntity& below = add_item(0, 10, "resource_wood", 1, 1);
  // The first id belongs to an item that is near enough but on another layer, and the last to the
  // player, an entity that is not an item. NaN must be rejected before any conversion, because
  // turning it into an integer is undefined in C++.
  const Map requests[] = {Map{{field::ENTITY_ID, below.id}}, Map{{field::ENTITY_ID, 0}},
                          Map{{field::ENTITY_ID, "1"}}, Map{{field::ENTITY_ID, std::nan("")}},
                          Map{{field::ENTITY_ID, p.id}}};
  for (const Map& r : requests) pickup_item(ctx, discoveries, p, r);
  EXPECT_EQ(p.inventory.occupied_slots(), 0);
  EXPECT_NE(entities.get_entity(below.id), nullptr);
  EXPECT_TRUE(events.inventory_changes.empty());
}

// Both pickups share one Discoveries object. The first coal is news and sends an update. The
// second goes to the same player and must stay silent.
TEST_F(InventoryActions, PickupOffersTheItemToDiscoveryOnce) {
  Discoveries discoveries;
  Player& p = add_player(0, 0);
  const std::int64_t a = add_item(0, 10, "resource_coal", 1).id;
  const std::int64_t b = add_item(0, -10, "resource_coal", 1).id;
  pickup_item(ctx, discoveries, p, Map{{field::ENTITY_ID, a}});
  pickup_item(ctx, discoveries, p, Map{{field::ENTITY_ID, b}});
  const auto updates = events.of_type(msg::KNOWLEDGE_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].message.get_str(field::ITEM_ID), "resource_coal");
}

// Slots are passed as generic values because main slots are numbers and equipment slots are names.
// This also lets a test send a slot such as 2.5.
Map move(const char* st, Value ss, const char* dt, Value ds) {
  return Map{{field::SRC_TYPE, st},
             {field::SRC_SLOT, std::move(ss)},
             {field::DST_TYPE, dt},
             {field::DST_SLOT, std::move(ds)}};
}

// Moving onto an occupied tool slot swaps the two, and the old axe lands in slot 4, which the
// pickaxe just left. The swap is reported as one change, not two.
TEST_F(InventoryActions, PickaxeGoesToTheToolSlotAndTheOldToolTakesItsPlace) {
  Player& p = add_player(0, 0);
  p.inventory.set_item_stack(4, ItemStack("tool_scrap_pickaxe"));
  p.inventory.equip_item(EquipmentSlot::TOOL, ItemStack("tool_scrap_axe"));
  inventory_move(ctx, p, move("main", 4, "equip", "tool"));
  ASSERT_TRUE(p.inventory.get_equipped(EquipmentSlot::TOOL));
  EXPECT_EQ(p.inventory.get_equipped(EquipmentSlot::TOOL)->item_id, "tool_scrap_pickaxe");
  ASSERT_NE(p.inventory.get_item_stack(4), nullptr);
  EXPECT_EQ(p.inventory.get_item_stack(4)->item_id, "tool_scrap_axe");
  EXPECT_EQ(events.inventory_changes.size(), 1u);
}

TEST_F(InventoryActions, HelmetToAnEmptyMainSlotUnequipsIt) {
  Player& p = add_player(0, 0);
  p.inventory.equip_item(EquipmentSlot::HELMET, ItemStack("armor_helmet_scrap"));
  inventory_move(ctx, p, move("equip", "helmet", "main", 7));
  EXPECT_FALSE(p.inventory.get_equipped(EquipmentSlot::HELMET));
  ASSERT_NE(p.inventory.get_item_stack(7), nullptr);
  EXPECT_EQ(p.inventory.get_item_stack(7)->item_id, "armor_helmet_scrap");
}

// Equal items merge instead of swapping: 60 + 70 = 130 fills the target to 99 and leaves 31 in
// slot 0.
TEST_F(InventoryActions, MergingStonesKeepsTheOverflowInTheSource) {
  Player& p = add_player(0, 0);
  p.inventory.set_item_stack(0, ItemStack("resource_stone", 60));
  p.inventory.set_item_stack(1, ItemStack("resource_stone", 70));
  inventory_move(ctx, p, move("main", 0, "main", 1));
  EXPECT_EQ(p.inventory.get_item_stack(1)->quantity, 99);
  ASSERT_NE(p.inventory.get_item_stack(0), nullptr);
  EXPECT_EQ(p.inventory.get_item_stack(0)->quantity, 31);
}

TEST_F(InventoryActions, SwapBetweenMainSlots) {
  Player& p = add_player(0, 0);
  p.inventory.set_item_stack(0, ItemStack("resource_stone", 5));
  p.inventory.set_item_stack(1, ItemStack("resource_wood", 6));
  inventory_move(ctx, p, move("main", 0, "main", 1));
  EXPECT_EQ(p.inventory.get_item_stack(0)->item_id, "resource_wood");
  EXPECT_EQ(p.inventory.get_item_stack(1)->item_id, "resource_stone");
}

TEST_F(InventoryActions, EveryRefusedMoveLeavesTheInventoryExactlyAsItWas) {
  struct Case {
    const char* name;
    Map request;
  };
  // A swap has to be legal both ways. The helmet could go to main slot 0 or 2, but the wood or
  // pickaxe there cannot go to the helmet slot, so nothing moves. A stack dropped on itself is
  // refused, not merged as two equal stacks, and slot 2.5 is rejected, not rounded to a neighbour.
  const Case cases[] = {
      {"pickaxe onto the helmet slot", move("main", 2, "equip", "helmet")},
      {"helmet onto a main slot holding wood", move("equip", "helmet", "main", 0)},
      {"onto its own location", move("main", 0, "main", 0)},
      {"empty source", move("main", 9, "main", 10)},
      {"destination slot 40", move("main", 0, "main", 40)},
      {"destination slot 2.5", move("main", 0, "main", 2.5)},
      {"equipment slot none", move("main", 2, "equip", "none")},
      {"unknown kind", move("main", 0, "hotbar", 1)},
      {"helmet onto the tool slot", move("equip", "helmet", "equip", "tool")},
      {"tool swapped into the helmet slot", move("equip", "helmet", "main", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player& p = add_player(0, 0);
    p.inventory.set_item_stack(3, ItemStack("resource_stone", 12));
    p.inventory.set_item_stack(0, ItemStack("resource_wood", 30));
    p.inventory.set_item_stack(2, ItemStack("tool_scrap_pickaxe"));
    p.inventory.equip_item(EquipmentSlot::HELMET, ItemStack("armor_helmet_scrap"));
    const Inventory before = p.inventory;
    events.clear();
    inventory_move(ctx, p, c.request);
    // Comparing the whole inventory also catches a move that empties its source before finding the
    // target unusable.
    EXPECT_EQ(p.inventory, before) << p.inventory.debug_string();
    EXPECT_TRUE(events.inventory_changes.empty());
  }
}

// A nil facing part is left out of the request instead of being sent as a nil value.
Map drop(Value slot, Value dx, Value dy) {
  Map m{{field::SRC_TYPE, "main"}, {field::SRC_SLOT, std::move(slot)}};
  if (!dx.is_nil()) m.set(field::FACING_DX, std::move(dx));
  if (!dy.is_nil()) m.set(field::FACING_DY, std::move(dy));
  return m;
}

TEST_F(InventoryActions, DropLandsAlongTheFacing) {
  struct Case {
    double fx, fy;
    double ex, ey;  // expected offset from the player
  };
  // Just the direction of the facing counts, not its length: (0, 5) lands 60 px away like (0, -1),
  // and (-3, 0) lands 40 px away like (1, 0). These distances equal the pickup limits along the
  // same axes, so the player can reach the item again without moving.
  const Case cases[] = {{0, -1, 0, -60}, {1, 0, 40, 0}, {0, 5, 0, 60}, {-3, 0, -40, 0}};
  const WorldProbes probes = ground.probes();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "facing " << c.fx << "," << c.fy);
    Player& p = add_player(500, 500);
    p.inventory.set_item_stack(0, ItemStack("resource_wood", 7));
    const std::size_t before = items_on_ground().size();
    drop_item(ctx, probes, p, drop(0, c.fx, c.fy));
    EXPECT_EQ(p.inventory.get_item_stack(0), nullptr);
    const auto items = items_on_ground();
    ASSERT_EQ(items.size(), before + 1);
    const ItemEntity* dropped = nullptr;
    // The item is looked up by position, so the check does not rely on list order. The tolerance
    // absorbs rounding in the computed landing point.
    for (const ItemEntity* i : items) {
      if (std::fabs(i->x - (500 + c.ex)) < 1e-9 && std::fabs(i->y - (500 + c.ey)) < 1e-9) dropped = i;
    }
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->item_id, "resource_wood");
    EXPECT_EQ(dropped->quantity(), 7);
    entities.remove_entity(dropped->id);
  }
}

// Without a facing the landing spot varies, so the test checks bounds: at most 20 px off on each
// axis. The source is an equipment slot, which is given by name and must be empty afterwards.
TEST_F(InventoryActions, DropWithoutFacingScattersAroundThePlayer) {
  Player& p = add_player(100, 100);
  p.inventory.equip_item(EquipmentSlot::TOOL, ItemStack("tool_scrap_axe"));
  drop_item(ctx, ground.probes(), p, Map{{field::SRC_TYPE, "equip"}, {field::SRC_SLOT, "tool"}});
  EXPECT_FALSE(p.inventory.get_equipped(EquipmentSlot::TOOL));
  const auto items = items_on_ground();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_LE(std::fabs(items[0]->x - 100), 20.0);
  EXPECT_LE(std::fabs(items[0]->y - 100), 20.0);
}

TEST_F(InventoryActions, DropIntoWaterOrFromNowhereKeepsTheStack) {
  // The water is centred 60 px above the player, exactly where a drop facing (0, -1) would land.
  ground.water.push_back({500, 440, 5, 0});
  Player& p = add_player(500, 500);
  p.inventory.set_item_stack(0, ItemStack("resource_wood", 7));
  const Inventory before = p.inventory;
  const WorldProbes probes = ground.probes();
  // The wood must still be in slot 0 after this refusal, so a blocked landing spot may not cost
  // the player the stack. The other three requests name a source that holds nothing or does not
  // exist.
  drop_item(ctx, probes, p, drop(0, 0, -1));   // straight into the water
  drop_item(ctx, probes, p, drop(1, 0, -1));   // empty slot
  drop_item(ctx, probes, p, drop(40, 0, -1));  // no such slot
  drop_item(ctx, probes, p, Map{{field::SRC_TYPE, "equip"}, {field::SRC_SLOT, "helmet"}});
  EXPECT_EQ(p.inventory, before);
  EXPECT_TRUE(items_on_ground().empty());
  EXPECT_TRUE(events.inventory_changes.empty());
}

}  // namespace
}  // namespace morevanth::rules2
