// Harvest requests, progress by tool, hits, loot and drops.
#include "server/rules/harvesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rules1/rules_fixture.h"
#include "server/entities/item_entity.h"
#include "server/entities/resource_node.h"
#include "shared/constants.h"
#include "shared/messages.h"

namespace morevanth::rules_test {
namespace {

// Drives the harvest rules with start and cancel requests and fixed steps, and checks the player,
// the node and what is stored or announced. A start links player and node, each update adds
// progress according to the tool, and a full cycle lands one hit and ends the link. A hit that
// uses up the node's health removes it and turns it into loot, which goes to the inventory first
// and to the ground when it does not fit. Tests of the loot lower the health to 20 beforehand so
// that a single hit is enough.
constexpr double kTick = 1.0 / 60.0;

class HarvestTest : public RulesFixture {
 protected:
  std::int64_t add_node(const std::string& type, double x, double y, int layer = 0) {
    auto node = std::make_unique<ResourceNode>(x, y, type, 1);
    node->layer_id = layer;
    return entities.add_entity(std::move(node));
  }
  // Empty arguments leave their keys out of the request altogether, so the default call stands for
  // a client that names no tool and no direction.
  static Map start(std::int64_t id, const std::string& tool = {}, const std::string& facing = {}) {
    Map m{{field::TYPE, msg::HARVEST_START}, {field::RESOURCE_ID, id}};
    if (!tool.empty()) m.set(field::TOOL_ITEM_ID, tool);
    if (!facing.empty()) m.set(field::FACING_DIRECTION, facing);
    return m;
  }
  // Steps until the node takes its next hit; answers the number of steps.
  int ticks_to_hit(Player& p, std::int64_t node_id, const std::string& tool) {
    handle_harvest_start(ctx, p, start(node_id, tool));
    auto* node = entities.get_as<ResourceNode>(node_id);
    const double health = node->health;
    for (int tick = 1; tick <= 2000; ++tick) {
      update_harvesting(ctx, kTick);
      node = entities.get_as<ResourceNode>(node_id);
      if (node == nullptr || node->health < health) return tick;
    }
    return -1;
  }
  // Returns the dropped items of every layer, including those left by earlier rounds of the same
  // test. The pointers are borrowed from the registry.
  std::vector<const ItemEntity*> drops() {
    std::vector<const ItemEntity*> out;
    entities.for_each_entity([&](const Entity& e) {
      if (const auto* item = dynamic_cast<const ItemEntity*>(&e)) out.push_back(item);
    });
    return out;
  }
};

TEST_F(HarvestTest, TimePerHitDependsOnTheRequiredToolInTheMainSlots) {
  struct Case {
    std::string type;
    std::string tool;
    bool carried;
    double seconds;
  };
  // A tool helps only on the node types it suits and only when carried: a rock takes 0.75 s with
  // the pickaxe, but 3 s when the pickaxe is merely named in the request. The pickaxe does nothing
  // for a tree.
  const Case cases[] = {
      {"tree", "tool_scrap_axe", true, 3.0 / 4.6},        {"tree", "", false, 3.0},
      {"tree", "tool_scrap_pickaxe", true, 3.0},          {"rock", "tool_scrap_pickaxe", true, 0.75},
      {"rock", "tool_scrap_pickaxe", false, 3.0},         {"scrap_pile", "tool_scrap_pickaxe", true, 0.375},
      {"iron_ore", "tool_scrap_pickaxe", true, 1.25},     {"copper_ore", "", false, 5.0},
      {"toxic_crystal", "tool_scrap_pickaxe", true, 1.0}, {"ice_crystal", "tool_scrap_pickaxe", true, 0.875},
      {"coal_ore", "tool_scrap_pickaxe", true, 0.625},
  };
  for (const auto& c : cases) {
    Player& p = add_player(0.0, 0.0, 0, c.type + c.tool);
    if (c.carried) p.inventory.add_item(c.tool, 1);
    const std::int64_t node = add_node(c.type, 50.0, 0.0);
    // Rounds up to whole steps: 0.375 s is 22.5 steps, so 23. The small subtraction keeps a
    // product that lands a hair above a whole number from gaining a step, and the extra step
    // allowed below covers rounding in the summed progress.
    const int expected = static_cast<int>(std::ceil(c.seconds * 60.0 - 1e-9));
    const int ticks = ticks_to_hit(p, node, c.tool);
    EXPECT_GE(ticks, expected) << c.type << " with '" << c.tool << "'";
    EXPECT_LE(ticks, expected + 1) << c.type << " with '" << c.tool << "'";
    EXPECT_FALSE(p.harvesting_target.has_value()) << "one cycle is one hit";
    EXPECT_FALSE(entities.get_as<ResourceNode>(node)->being_harvested);
  }
}

// An axe in the equipment slot does not count, even once it is also named as the harvesting tool.
// The factor rises to 4.6 only when an axe lies in the main slots as well.
TEST_F(HarvestTest, EquippedAxeDoesNotSpeedUp) {
  Player& p = add_player(0.0, 0.0);
  p.inventory.equip_item(EquipmentSlot::TOOL, ItemStack("tool_scrap_axe", 1));
  const auto node = entities.get_as<ResourceNode>(add_node("tree", 20.0, 0.0));
  EXPECT_DOUBLE_EQ(harvest_speed_factor(p, *node), 1.0);
  p.harvesting_tool_id = "tool_scrap_axe";
  EXPECT_DOUBLE_EQ(harvest_speed_factor(p, *node), 1.0);
  p.inventory.add_item("tool_scrap_axe", 1);
  EXPECT_NEAR(harvest_speed_factor(p, *node), 4.6, 1e-12);
}

TEST_F(HarvestTest, StartValidatesRangeIdAndTool) {
  Player& p = add_player(0.0, 0.0);
  // By player position the two nodes are 140 and 140.5 px away, one on each side of the limit.
  const std::int64_t near = add_node("rock", 140.0, 0.0, 1);  // other layer still counts
  const std::int64_t far = add_node("rock", 0.0, 140.5);

  handle_harvest_start(ctx, p, start(far, "", "north"));
  EXPECT_FALSE(p.harvesting_target.has_value());
  EXPECT_EQ(p.facing_direction, "north") << "facing is kept even when refused";

  // The node is in reach, and a tool that is not carried is no obstacle to a start, so the drill
  // itself is what gets this refused. The facing is still taken over.
  handle_harvest_start(ctx, p, start(near, "tool_scrap_drill", "west"));
  EXPECT_FALSE(p.harvesting_target.has_value());
  EXPECT_FALSE(p.harvesting_tool_id.has_value());
  EXPECT_EQ(p.facing_direction, "west");

  // Neither a text id nor zero may leave anything behind that would keep the valid start after
  // them from being accepted.
  handle_harvest_start(ctx, p, Map{{field::RESOURCE_ID, "7"}});
  handle_harvest_start(ctx, p, Map{{field::RESOURCE_ID, 0}});
  handle_harvest_start(ctx, p, start(near, "", "up; drop table"));
  EXPECT_EQ(p.facing_direction, "west") << "unknown direction text is not stored";
  ASSERT_TRUE(p.harvesting_target.has_value());
  EXPECT_EQ(*p.harvesting_target, near);
  const auto* node = entities.get_as<ResourceNode>(near);
  EXPECT_TRUE(node->being_harvested);
  EXPECT_EQ(node->harvester_id, p.id);
}

TEST_F(HarvestTest, RepeatedStartKeepsProgressCancelLosesIt) {
  Player& p = add_player(0.0, 0.0);
  const std::int64_t id = add_node("rock", 30.0, 0.0);
  handle_harvest_start(ctx, p, start(id));
  for (int i = 0; i < 162; ++i) update_harvesting(ctx, kTick);  // 2.7 s of 3: 90 %
  EXPECT_NEAR(p.harvest_progress, 0.9, 1e-9);
  // A second start on the same node only swaps the tool. If it reset the progress, a client that
  // repeats its request would never finish a cycle.
  handle_harvest_start(ctx, p, start(id, "tool_scrap_pickaxe"));
  EXPECT_NEAR(p.harvest_progress, 0.9, 1e-9);
  EXPECT_EQ(p.harvesting_tool_id, "tool_scrap_pickaxe");

  handle_harvest_cancel(ctx, p);
  EXPECT_FALSE(p.harvesting_target.has_value());
  EXPECT_DOUBLE_EQ(p.harvest_progress, 0.0);
  const auto* node = entities.get_as<ResourceNode>(id);
  // Health falls only when a cycle completes, so 90 % of a cycle leaves no damage.
  EXPECT_DOUBLE_EQ(node->health, 150.0);
  EXPECT_FALSE(node->being_harvested);
  EXPECT_FALSE(node->harvester_id.has_value());
  EXPECT_EQ(p.harvesting_tool_id, "tool_scrap_pickaxe") << "cancel keeps the tool";
}

TEST_F(HarvestTest, DestroyedNodeFillsTheInventoryAndDropsTheRest) {
  struct Case {
    int free_slots;  // main slots left empty before the last hit
  };
  // Covers loot that all fits, loot that cannot fit, and a single free slot. The last may end
  // either way, so only the general checks apply to it.
  for (const Case c : {Case{40}, Case{0}, Case{1}}) {
    Player& p = add_player(0.0, 0.0, 0, "slots" + std::to_string(c.free_slots));
    // The filler is an item the loot count below leaves out, so whatever else is found in the
    // inventory came from the node.
    for (int slot = 0; slot < 40 - c.free_slots; ++slot)
      p.inventory.set_item_stack(slot, ItemStack("resource_bulb", 99));
    const std::int64_t id = add_node("scrap_pile", 20.0, 10.0);
    entities.get_as<ResourceNode>(id)->health = 20.0;  // the next hit destroys it
    // Drops from earlier rounds lie at the same spot, so their ids are noted first and skipped
    // when counting.
    std::set<std::int64_t> before;
    for (const ItemEntity* item : drops()) before.insert(item->id);
    store.saved.clear();
    events.inventories.clear();
    ASSERT_GT(ticks_to_hit(p, id, ""), 0);
    EXPECT_EQ(entities.get_entity(id), nullptr) << "destroyed node is removed";

    std::int64_t in_inventory = 0;
    for (const auto& [slot, stack] : p.inventory.items()) {
      if (stack.item_id != "resource_bulb") in_inventory += stack.quantity;
    }
    std::int64_t on_ground = 0;
    for (const ItemEntity* item : drops()) {
      if (before.count(item->id) != 0) continue;
      on_ground += item->quantity();
      EXPECT_LE(std::fabs(item->x - 20.0), 12.0);
      EXPECT_LE(std::fabs(item->y - 10.0), 12.0);
      EXPECT_TRUE(store.was_saved(item->id)) << "surface drops are stored at once";
    }
    EXPECT_GT(in_inventory + on_ground, 0);
    if (c.free_slots == 40) {
      EXPECT_EQ(on_ground, 0);
      // Exactly one entry is expected, so the inventory is announced once for the node and not
      // once per item gained.
      EXPECT_EQ(events.inventories, std::vector<std::int64_t>{p.id});
    }
    if (c.free_slots == 0) {
      EXPECT_EQ(in_inventory, 0);
      EXPECT_TRUE(events.inventories.empty()) << "nothing added, nothing to send";
    }
  }
}

TEST_F(HarvestTest, UndergroundDropsWaitForTheAutosaveAndDiscoveryIsOffered) {
  Player& p = add_player(0.0, 0.0, 1);
  // With no free slot all loot must fall to the ground, which also shows that discovery is offered
  // only for items that reached the inventory.
  for (int slot = 0; slot < 40; ++slot) p.inventory.set_item_stack(slot, ItemStack("resource_bulb", 99));
  const std::int64_t id = add_node("scrap_pile", 20.0, 10.0, 1);
  entities.get_as<ResourceNode>(id)->health = 20.0;
  std::vector<std::string> offered;
  handle_harvest_start(ctx, p, start(id));
  for (int i = 0; i < 200 && entities.get_entity(id) != nullptr; ++i) {
    // The item name arrives as a view, so it is copied into a string to outlast the callback.
    update_harvesting(ctx, kTick,
                      [&](RuleContext&, Player&, std::string_view item) { offered.emplace_back(item); });
  }
  EXPECT_TRUE(offered.empty()) << "nothing fitted";
  const auto items = drops();
  ASSERT_FALSE(items.empty());
  for (const ItemEntity* item : items) {
    EXPECT_EQ(item->layer_id, 1);
    EXPECT_FALSE(store.was_saved(item->id));
    EXPECT_TRUE(entities.is_dirty(item->id)) << "kept for the next autosave";
  }

  Player& q = add_player(0.0, 0.0, 0, "empty");
  const std::int64_t id2 = add_node("scrap_pile", 20.0, 10.0);
  entities.get_as<ResourceNode>(id2)->health = 20.0;
  handle_harvest_start(ctx, q, start(id2));
  for (int i = 0; i < 200 && entities.get_entity(id2) != nullptr; ++i) {
    update_harvesting(ctx, kTick, [&](RuleContext&, Player& who, std::string_view item) {
      EXPECT_EQ(&who, &q);
      offered.emplace_back(item);
    });
  }
  EXPECT_FALSE(offered.empty());
  // What is offered must already be in the inventory, so discovery follows the adding of the loot.
  for (const std::string& item : offered) EXPECT_GT(q.inventory.count_item(item), 0) << item;
}

TEST_F(HarvestTest, SecondHarvesterStopsWhenTheNodeIsGone) {
  Player& a = add_player(0.0, 0.0, 0, "a");
  Player& b = add_player(0.0, 0.0, 0, "b");
  const std::int64_t id = add_node("scrap_pile", 20.0, 0.0);
  entities.get_as<ResourceNode>(id)->health = 20.0;
  handle_harvest_start(ctx, a, start(id));
  for (int i = 0; i < 30; ++i) update_harvesting(ctx, kTick);
  // Both work without a tool at the same speed, so the 30 steps of head start make the first
  // player land the destroying hit while the second is still in mid-cycle.
  handle_harvest_start(ctx, b, start(id));
  for (int i = 0; i < 80 && entities.get_entity(id) != nullptr; ++i) update_harvesting(ctx, kTick);
  ASSERT_EQ(entities.get_entity(id), nullptr);
  // One more step lets the second player notice the missing node, whichever of the two was handled
  // first in the step that destroyed it.
  update_harvesting(ctx, kTick);
  EXPECT_FALSE(a.harvesting_target.has_value());
  EXPECT_FALSE(b.harvesting_target.has_value());
  EXPECT_DOUBLE_EQ(b.harvest_progress, 0.0);
}

}  // namespace
}  // namespace morevanth::rules_test
