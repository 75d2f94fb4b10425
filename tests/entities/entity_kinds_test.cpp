/*
 * Builds entity kinds directly, with no registry or store, and checks the numbers and text each
 * one ends up with. The tests set fields or call methods on one object, step it by a chosen number
 * of seconds where time matters, then read the fields or the map from to_dict. Persisted changes
 * show up as a rising persist_revision, which the registry's saves rely on. Many map reads pass a
 * default that differs from the expected value, so a missing key fails the check instead of
 * passing by luck.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/entities/enemy.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/hole.h"
#include "server/entities/item_entity.h"
#include "server/entities/player.h"
#include "server/entities/resource_node.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

TEST(Player, StartsWithFullVitalsAndSouthFacing) {
  Player p(10.0, 20.0, "ada");
  const Map& m = p.to_dict();
  EXPECT_EQ(m.get_int("type", -1), ENTITY_TYPES::PLAYER);
  EXPECT_EQ(m.get_str("username"), "ada");
  EXPECT_EQ(m.get_number("health"), 100.0);
  EXPECT_EQ(m.get_number("hunger"), 100.0);
  EXPECT_EQ(m.get_number("thirst"), 100.0);
  EXPECT_EQ(m.get_str("facing_direction"), "south");
  // The key must be present and hold nil: find is dereferenced directly, so dropping the key when
  // there is no target would break this line, not just the check.
  EXPECT_TRUE(m.find("harvesting_target")->is_nil());
  EXPECT_FALSE(m.get_bool("is_dead", true));
  EXPECT_FALSE(m.contains("inventory"));
}

// Hunger falls by 0.1 and thirst by 0.15 per second, so half a second takes 0.05 and 0.075. Health
// stays at 100 because neither vital has run out.
TEST(Player, MovesAndDecaysVitals) {
  Player p(0.0, 0.0, "ada");
  p.vx = 100.0;
  p.vy = -50.0;
  p.update(0.5);
  EXPECT_DOUBLE_EQ(p.x, 50.0);
  EXPECT_DOUBLE_EQ(p.y, -25.0);
  EXPECT_DOUBLE_EQ(p.hunger, 100.0 - 0.05);
  EXPECT_DOUBLE_EQ(p.thirst, 100.0 - 0.075);
  EXPECT_DOUBLE_EQ(p.health, 100.0);
}

TEST(Player, StarvingAndParchedLosesTwoHealthPerSecond) {
  Player p(0.0, 0.0, "ada");
  p.hunger = 0.05;  // runs out during this step
  p.thirst = 0.0;
  p.update(1.0);
  EXPECT_EQ(p.hunger, 0.0);
  EXPECT_EQ(p.thirst, 0.0);
  EXPECT_DOUBLE_EQ(p.health, 98.0);
  p.health = 1.5;
  p.update(1.0);
  EXPECT_EQ(p.health, 0.0);  // never below zero
}

TEST(Player, HungerAloneCostsOneHealthOnlyOnceEmpty) {
  Player p(0.0, 0.0, "ada");
  p.hunger = 0.2;  // 0.1 left after one second: not yet empty
  p.update(1.0);
  EXPECT_DOUBLE_EQ(p.health, 100.0);
  p.hunger = 0.0;
  p.update(1.0);
  EXPECT_DOUBLE_EQ(p.health, 99.0);
}

// Velocity stays set on a dead player, so update itself has to skip both the movement and the
// decay.
TEST(Player, DeadPlayerDoesNotMoveOrDecay) {
  Player p(0.0, 0.0, "ada");
  p.is_dead = true;
  p.vx = 100.0;
  p.update(1.0);
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.hunger, 100.0);
}

// The snapshot cuts exposure values down to whole numbers and does not round them: 42.9 becomes 42
// and 7.99 becomes 7. The fields themselves are doubles.
TEST(Player, SnapshotTruncatesExposureAndShowsTarget) {
  Player p(0.0, 0.0, "ada");
  p.radiation = 42.9;
  p.cold = 7.99;
  p.harvesting_target = 17;
  p.facing_direction = "";
  const Map& m = p.to_dict();
  EXPECT_EQ(m.get_int("radiation", -1), 42);
  EXPECT_EQ(m.get_int("cold", -1), 7);
  EXPECT_EQ(m.get_int("harvesting_target", -1), 17);
  EXPECT_EQ(m.get_str("facing_direction"), "south");
}

TEST(Enemy, MovesByVelocityWithDefaults) {
  Enemy e(0.0, 0.0, "crawler");
  EXPECT_EQ(e.health, 50.0);
  EXPECT_EQ(e.damage, 10.0);
  EXPECT_EQ(e.speed, 100.0);
  e.vx = 10.0;
  e.update(2.0);
  EXPECT_EQ(e.x, 20.0);
  const Map& m = e.to_dict();
  EXPECT_EQ(m.get_int("type", -1), ENTITY_TYPES::ENEMY);
  EXPECT_EQ(m.get_str("enemy_type"), "crawler");
}

TEST(ItemEntity, QuantityIsAtLeastOneAndOnlyRealChangesMarkDirty) {
  struct Case {
    std::optional<std::int64_t> given;
    std::int64_t stored;
  };
  // A missing, zero or negative quantity is read as 1, so no item can be built with an empty
  // stack; 1 and 7 pass through unchanged.
  for (const Case& c : {Case{std::nullopt, 1}, Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{7, 7}}) {
    ItemEntity item(0.0, 0.0, "resource_wood", c.given);
    EXPECT_EQ(item.quantity(), c.stored);
  }
  ItemEntity item(0.0, 0.0, "resource_wood", 3);
  item.set_quantity(3);
  // Setting the value it already has must not raise the revision, or the item would count as
  // changed for the next save.
  EXPECT_EQ(item.persist_revision(), 0);
  item.set_quantity(0);  // read as 1: a change
  EXPECT_EQ(item.quantity(), 1);
  EXPECT_EQ(item.persist_revision(), 1);
  item.set_quantity(std::nullopt);  // also 1: no change
  EXPECT_EQ(item.persist_revision(), 1);
}

// Both keys are filled from item_id, so a change through set_item_type has to show under each of
// them.
TEST(ItemEntity, SnapshotCarriesItemTypeAlias) {
  ItemEntity item(1.0, 2.0, "resource_stone", 4);
  item.set_item_type("resource_wood");
  EXPECT_EQ(item.item_id, "resource_wood");
  const Map& m = item.to_dict();
  EXPECT_EQ(m.get_int("type", -1), ENTITY_TYPES::ITEM);
  EXPECT_EQ(m.get_str("item_id"), "resource_wood");
  EXPECT_EQ(m.get_str("item_type"), "resource_wood");
  EXPECT_EQ(m.get_int("quantity"), 4);
}

// Health starts at the kind's maximum, so both fields are compared with the same table number. The
// kind name is added to each check because a failure inside the loop would not otherwise tell
// which row it came from.
TEST(ResourceNode, KindPropertiesFromTable) {
  struct Case {
    const char* type;
    double health;
    const char* tool;
    double harvest_time;
    std::size_t drop_count;
  };
  for (const Case& c :
       {Case{"tree", 100, "tool_scrap_axe", 3.0, 1}, Case{"rock", 150, "tool_scrap_pickaxe", 3.0, 1},
        Case{"scrap_pile", 80, "tool_scrap_pickaxe", 1.5, 14},
        Case{"iron_ore", 200, "tool_scrap_pickaxe", 5.0, 1},
        Case{"toxic_crystal", 120, "tool_scrap_pickaxe", 4.0, 2},
        Case{"ice_crystal", 100, "tool_scrap_pickaxe", 3.5, 2},
        Case{"coal_ore", 80, "tool_scrap_pickaxe", 2.5, 1}}) {
    ResourceNode node(0.0, 0.0, c.type);
    EXPECT_EQ(node.health, c.health) << c.type;
    EXPECT_EQ(node.max_health, c.health) << c.type;
    EXPECT_EQ(node.required_tool, c.tool) << c.type;
    EXPECT_EQ(node.harvest_time, c.harvest_time) << c.type;
    EXPECT_EQ(node.drops.size(), c.drop_count) << c.type;
  }
}

TEST(ResourceNode, UnknownTypeBehavesAsScrapPileButKeepsItsName) {
  ResourceNode node(0.0, 0.0, "mystery_heap");
  EXPECT_EQ(node.resource_type, "mystery_heap");
  EXPECT_EQ(node.health, 80.0);
  EXPECT_EQ(node.harvest_time, 1.5);
  // This stops the test if the list is short, since the next check indexes its first element.
  ASSERT_EQ(node.drops.size(), 14u);
  EXPECT_EQ(node.drops[0].item_id, "resource_rusty_sheet_metal");
  EXPECT_EQ(node.to_dict().get_str("resource_type"), "mystery_heap");
}

TEST(ResourceNode, DamageDestroysAtZeroAndClampsHealth) {
  ResourceNode node(0.0, 0.0, "tree");
  EXPECT_FALSE(node.take_damage(20));
  EXPECT_EQ(node.health, 80.0);
  EXPECT_EQ(node.persist_revision(), 1);
  // With 10 left, a hit of 20 would give -10; health is held at 0 and the call returns true to
  // report the node as destroyed.
  node.health = 10.0;
  EXPECT_TRUE(node.take_damage(20));
  EXPECT_EQ(node.health, 0.0);
}

TEST(ResourceNode, HarvestCycle) {
  ResourceNode node(0.0, 0.0, "coal_ore");  // 2.5 s
  EXPECT_FALSE(node.update_harvest(1.0));   // not being harvested
  EXPECT_EQ(node.harvest_progress, 0.0);
  node.start_harvest(9);
  EXPECT_TRUE(node.being_harvested);
  EXPECT_EQ(node.harvester_id, 9);
  EXPECT_FALSE(node.update_harvest(2.0));
  // 2.0 + 0.5 reaches exactly 2.5, both being exact in binary, so the harvest completes at the
  // limit and not only beyond it. Completion ends the harvesting state by itself.
  EXPECT_TRUE(node.update_harvest(0.5));
  EXPECT_FALSE(node.being_harvested);
  node.cancel_harvest();
  EXPECT_EQ(node.harvest_progress, 0.0);
  EXPECT_FALSE(node.harvester_id.has_value());
}

TEST(ResourceNode, SnapshotShowsProgressFractionAndVariantOnlyWhenSet) {
  ResourceNode node(0.0, 0.0, "tree", 4, "frozen_world");
  node.harvest_progress = 1.5;
  Map m = node.to_dict();
  EXPECT_EQ(m.get_int("variant_id"), 4);
  EXPECT_DOUBLE_EQ(m.get_number("harvest_progress"), 0.5);
  EXPECT_TRUE(m.find("harvester_id")->is_nil());

  ResourceNode plain(0.0, 0.0, "rock");
  // With no harvest time there is nothing to divide by, so the fraction is given as 0.
  plain.harvest_time = 0.0;
  plain.harvest_progress = 2.0;
  EXPECT_FALSE(plain.to_dict().contains("variant_id"));
  EXPECT_EQ(plain.to_dict().get_number("harvest_progress", -1.0), 0.0);
}

TEST(Hole, ClampsFrameAndProgressOnConstruction) {
  struct Case {
    std::int64_t frame;
    Value progress;
    int want_frame;
    double want_progress;
  };
  // Frames are held to 1..8 and progress to 0..1. Text such as "half" counts as 0, while a whole
  // number is accepted like a double, so 2 becomes 1.0.
  for (const Case& c :
       {Case{0, Value(-0.5), 1, 0.0}, Case{12, Value(3.0), 8, 1.0}, Case{4, Value("half"), 4, 0.0},
        Case{5, Value(0.25), 5, 0.25}, Case{3, Value(2), 3, 1.0}}) {
    Hole h(0.0, 0.0, c.frame, std::nullopt, c.progress);
    EXPECT_EQ(h.frame, c.want_frame);
    EXPECT_EQ(h.dig_progress, c.want_progress);
    EXPECT_EQ(h.layer_id, 0);
  }
}

// The outcome has three states: unset, true and false. Only a fully dug hole with an unset outcome
// needs finalising, so false must not be treated like unset, and the snapshot must carry it as a
// real bool.
TEST(Hole, FullyDugWithoutOutcomeNeedsFinalisation) {
  EXPECT_TRUE(Hole(0, 0, 8, std::nullopt, Value(1.0)).needs_finalisation);
  EXPECT_FALSE(Hole(0, 0, 8, true, Value(1.0)).needs_finalisation);
  EXPECT_FALSE(Hole(0, 0, 7, std::nullopt, Value(0.9)).needs_finalisation);
  const Hole filled(0, 0, 8, false, Value(1.0));
  const Map& m = filled.to_dict();
  EXPECT_EQ(m.get_int("type", -1), ENTITY_TYPES::HOLE);
  EXPECT_EQ(m.find("trough")->as_bool(), false);
}

TEST(FurnitureEntity, InitialStateByKind) {
  FurnitureEntity chest(0, 0, "furniture_chest");
  const Array* slots = chest.state.get_array("slots");
  ASSERT_NE(slots, nullptr);
  ASSERT_EQ(slots->size(), 20u);
  for (const Value& s : *slots) EXPECT_TRUE(s.is_nil());
  EXPECT_EQ(chest.direction, "S");

  FurnitureEntity smelter(0, 0, "furniture_smelter", "E", 1);
  EXPECT_EQ(smelter.layer_id, 1);
  EXPECT_EQ(smelter.state.get_number("smelt_total"), 10.0);
  EXPECT_FALSE(smelter.state.get_bool("smelting", true));
  EXPECT_TRUE(smelter.state.find("fuel")->is_nil());
  // The key count is fixed here, so adding a key to a smelter's initial state means changing this
  // number too.
  EXPECT_EQ(smelter.state.size(), 8u);

  FurnitureEntity lamp(0, 0, "furniture_lamp");
  EXPECT_TRUE(lamp.state.empty());
}

TEST(FurnitureEntity, OnlySmeltersShowSmelting) {
  FurnitureEntity smelter(0, 0, "furniture_smelter");
  EXPECT_FALSE(smelter.to_dict().get_bool("smelting", true));
  // The change goes straight into the map without a setter, so to_dict has to read the current
  // state on the next call and may not serve an older snapshot.
  smelter.state.set("smelting", true);  // the smelting rule changes state in place
  EXPECT_TRUE(smelter.to_dict().get_bool("smelting", false));
  FurnitureEntity chest(0, 0, "furniture_chest");
  EXPECT_FALSE(chest.to_dict().contains("smelting"));
  EXPECT_EQ(chest.to_dict().get_int("type", -1), ENTITY_TYPES::FURNITURE);
}

}  // namespace
}  // namespace morevanth
