#include <gtest/gtest.h>

#include "shared/item_registry.h"
#include "view_fixture.h"

namespace morevanth::testing {
namespace {

// Starts with a node under harvest by the local player and an inventory of one wood.
void start_local_harvest(ViewFixture& f) {
  f.apply(welcome());
  f.apply(inventory_update(inventory_map({{0, stack("resource_wood", 1)}})));
  Map me = player(7, 0, 0);
  me.set("harvesting_target", 300);
  Map node = resource(300, 40, 0);
  node.set("being_harvested", true);
  node.set("harvester_id", 7);
  f.apply(state_update(Array{me, node}));
  f.s().feedback.last_local_harvest = LocalHarvestRecord{300, "tree"};
}

TEST(GameViewInventory, AHarvestCompletesOnceWithPopupsLargestFirst) {
  ViewFixture f;
  start_local_harvest(f);
  f.effects.calls.clear();
  // The node breaks (the snapshot's removal effect fires) ...
  f.apply(state_update(Array{player(7, 0, 0)}));
  ASSERT_EQ(f.s().feedback.harvest_complete_fx.size(), 1u);
  // ... then the loot arrives: no second effect, but the sound, the action and the pop-ups.
  f.apply(inventory_update(inventory_map({{0, stack("resource_wood", 3)},
                                          {1, stack("resource_stone", 2)},
                                          {2, stack("resource_scrap", 4)},
                                          {3, stack("resource_fiber", 2)},
                                          {4, stack("resource_crystal", 1)}})));
  EXPECT_EQ(f.s().feedback.harvest_complete_fx.size(), 1u);
  EXPECT_EQ(f.effects.count("play_harvest_complete_sound tree 40 0 full"), 1u);
  EXPECT_EQ(f.effects.count("play_local_action picking_up"), 1u);
  const auto& popups = f.s().feedback.loot_popups;
  ASSERT_EQ(popups.size(), 4u);
  // Gains: wood 2, stone 2, scrap 4, fiber 2, crystal 1. Ties keep the map's order.
  EXPECT_EQ(popups[0].item_id, "resource_scrap");
  EXPECT_EQ(popups[0].quantity, 4);
  EXPECT_EQ(popups[1].item_id, "resource_wood");
  EXPECT_EQ(popups[2].item_id, "resource_stone");
  EXPECT_FALSE(popups[3].item_id.has_value());
  EXPECT_EQ(popups[3].quantity, 3);  // fiber 2 + crystal 1
  EXPECT_EQ(f.s().world.last_inventory_total_qty, 12);
}

TEST(GameViewInventory, WithoutAPriorRemovalTheUpdateSpawnsTheEffectItself) {
  ViewFixture f;
  start_local_harvest(f);
  Map me = player(7, 0, 0);  // no target any more, node still listed (broken next snapshot)
  Map node = resource(300, 40, 0);
  f.apply(state_update(Array{me, node}));
  f.apply(inventory_update(inventory_map({{0, stack("resource_wood", 2)}})));
  ASSERT_EQ(f.s().feedback.harvest_complete_fx.size(), 1u);
  EXPECT_EQ(f.s().feedback.harvest_complete_fx[0].target_id, 300);
  ASSERT_EQ(f.s().feedback.loot_popups.size(), 1u);
  // A later gain (not a harvest, no pending pickup) completes nothing.
  f.apply(inventory_update(inventory_map({{0, stack("resource_wood", 5)}})));
  EXPECT_EQ(f.s().feedback.loot_popups.size(), 1u);
  EXPECT_EQ(f.effects.count("play_local_action picking_up"), 1u);
}

TEST(GameViewInventory, PickupCompletesWhilePendingAndExpiresAfterASecond) {
  ViewFixture f;
  f.apply(welcome());
  f.s().feedback.pending_pickup_entity_id = 400;
  f.s().feedback.pending_pickup_requested_at = f.mono;
  f.apply(inventory_update(inventory_map({{0, stack("resource_wood", 1)}})));
  EXPECT_EQ(f.s().feedback.loot_popups.size(), 1u);
  EXPECT_FALSE(f.s().feedback.pending_pickup_entity_id);

  f.s().feedback.pending_pickup_entity_id = 401;
  f.s().feedback.pending_pickup_requested_at = f.mono;
  f.mono += 1.5;
  f.apply(inventory_update(inventory_map({{0, stack("resource_wood", 2)}})));
  EXPECT_EQ(f.s().feedback.loot_popups.size(), 1u);
}

TEST(GameViewInventory, IdenticalOrUnreadableUpdatesChangeNothing) {
  ViewFixture f;
  f.apply(welcome());
  f.apply(inventory_update(inventory_map({{0, stack("resource_wood", 1)}})));
  f.s().inventory.select_hotbar_slot(4);
  f.effects.calls.clear();
  f.apply(inventory_update(inventory_map({{0, stack("resource_wood", 1)}})));
  EXPECT_EQ(f.effects.count("set_inventory"), 0u);
  EXPECT_EQ(f.s().inventory.selected_hotbar_slot(), 4);

  // Unreadable: nothing stored, so the next good one is still compared with the old.
  Map broken = inventory_map({{0, stack("resource_wood", 9)}});
  broken.set("main_slots", "forty");
  f.apply(inventory_update(broken));
  EXPECT_EQ(f.effects.count("set_inventory"), 0u);
  EXPECT_EQ(f.s().world.last_inventory_total_qty, 1);
  f.apply(Map{{"type", "inventory_update"}, {"inventory", 5}});
  EXPECT_EQ(f.effects.count("set_inventory"), 0u);

  // A changed one keeps the hotbar selection.
  f.apply(inventory_update(inventory_map({{0, stack("resource_wood", 2)}})));
  EXPECT_EQ(f.effects.count("set_inventory"), 1u);
  EXPECT_EQ(f.s().inventory.selected_hotbar_slot(), 4);
  EXPECT_EQ(f.s().world.last_inventory_total_qty, 2);
}

TEST(GameViewInventory, TotalsByItemIdCountOnlyRealStacksInFirstOccurrenceOrder) {
  Map inv = inventory_map(
      {{0, stack("b", 2)}, {1, stack("a", 1)}, {2, stack("b", 3)}, {3, stack("", 4)}, {4, stack("c", 0)}});
  inv.get_map("items");
  Map* equipment = inv.find("equipment")->as_map();
  equipment->set("tool", stack("a", 1));
  equipment->set("weapon", Value("junk"));
  const auto totals = GameView::inventory_totals_by_item_id(inv);
  EXPECT_EQ(totals, (std::vector<std::pair<std::string, std::int64_t>>{{"b", 5}, {"a", 2}}));
}

}  // namespace
}  // namespace morevanth::testing
