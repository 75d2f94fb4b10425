/*
 * Runs the furniture rules for placing, opening, item transfer, smelting and removal against a
 * small world. FurnitureRules remembers which player has which piece open, and that record governs
 * the rest: a transfer is answered for the opener, and an open chest cannot be removed. The usual
 * path is therefore to add a piece, open it, transfer, close it and then remove it. Contents live
 * in the state map of the entity, where tests write stacks directly to set up a case and read them
 * back through the content slot helpers.
 */
#include "server/rules/furniture.h"

#include <gtest/gtest.h>

#include <memory>

#include "rules2/rules2_support.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/resource_node.h"
#include "server/rules/furniture_contents.h"

namespace morevanth::rules2 {
namespace {

// The test framework builds a new fixture for each test, so the record of open furniture in rules
// starts empty every time.
class Furniture : public RulesTest {
 protected:
  FurnitureRules rules;

  // The entity store takes ownership of the piece. The returned reference points into the store
  // and dangles once the piece is removed, so a test that removes furniture must copy the id
  // first.
  FurnitureEntity& add_furniture(const char* id, double x, double y, int layer = 0) {
    const std::int64_t eid = entities.add_entity(std::make_unique<FurnitureEntity>(x, y, id, "S", layer));
    return *entities.get_as<FurnitureEntity>(eid);
  }
  // Reach is measured from the player's feet, 30 px above the player's y in these tests, so this
  // chest lies at distance 0. Opening it is required before a transfer. It also leaves a state
  // message in the log, which tests that count messages must clear.
  FurnitureEntity& open_chest(Player& p) {
    FurnitureEntity& chest = add_furniture("furniture_chest", p.x, p.y - 30);
    rules.furniture_open(ctx, p, Map{{field::ENTITY_ID, chest.id}});
    return chest;
  }
  // A target slot of -1 lets the rules choose the slot, and the default quantity of -1 asks for as
  // much of the stack as fits. A quantity of 0 is different: it moves nothing.
  static Map transfer(std::int64_t id, const char* from, int from_slot, const char* to, int to_slot,
                      int quantity = -1) {
    return Map{{field::ENTITY_ID, id}, {field::FROM_SOURCE, from}, {field::FROM_SLOT, from_slot},
               {field::TO_SOURCE, to}, {field::TO_SLOT, to_slot},  {field::QUANTITY, quantity}};
  }
  // The index must name an existing slot, 0 to 19 for a chest. An empty slot comes back as an
  // empty optional, so tests that read the quantity through it rely on the slot being filled.
  static std::optional<ContentSlot> chest_slot(const FurnitureEntity& chest, int i) {
    return read_content_slot(&(*chest.state.get_array("slots"))[static_cast<std::size_t>(i)]);
  }
  // Builds a stack in the stored form that read_content_slot decodes, so tests can fill slots
  // without going through a transfer.
  static Value slot_of(const char* id, int q) { return content_slot_value(ContentSlot{id, q}); }
};

// Tiles are 32 px wide, so x = 70 falls in the tile from 64 to 96 with centre 80, and y = 5 in the
// one from 0 to 32 with centre 16. The second request, at (75, 20), lands in that same tile and
// must not cost the remaining chest.
TEST_F(Furniture, PlacementSnapsToTheTileCentreAndTakesOneItem) {
  Player& p = add_player(0, 30);
  p.inventory.add_item("furniture_chest", 2);
  rules.place_furniture(
      ctx, p, Map{{field::WORLD_X, 70.0}, {field::WORLD_Y, 5.0}, {field::ITEM_ID, "furniture_chest"}});
  const auto placed = entities.get_entities_near(80, 16, 1, ENTITY_TYPES::FURNITURE);
  ASSERT_EQ(placed.size(), 1u);
  const auto* f = dynamic_cast<const FurnitureEntity*>(placed[0]);
  EXPECT_EQ(f->furniture_id, "furniture_chest");
  EXPECT_EQ(f->direction, "S");
  EXPECT_EQ(f->owner_player_id, p.id);
  EXPECT_EQ(p.inventory.count_item("furniture_chest"), 1);

  // The same tile is taken now.
  rules.place_furniture(
      ctx, p, Map{{field::WORLD_X, 75.0}, {field::WORLD_Y, 20.0}, {field::ITEM_ID, "furniture_chest"}});
  EXPECT_EQ(p.inventory.count_item("furniture_chest"), 1);
}

TEST_F(Furniture, PlacementRefusals) {
  Player& p = add_player(0, 30);
  p.inventory.add_item("furniture_smelter", 1);
  p.inventory.add_item("resource_wood", 1);
  // The request at (-40, 0) falls in the tile from -64 to -32 and snaps to (-48, 16), which puts
  // this tree 16 px from the new centre.
  entities.add_entity(std::make_unique<ResourceNode>(-48, 0, "tree", 1));
  // One copy serves all the requests, so a refusal that took an item shows up at the end whichever
  // request caused it. The last request has an infinite x, which belongs to no tile, and carries
  // no y either.
  const Inventory before = p.inventory;
  const Map refused[] = {
      Map{{field::WORLD_X, 300.0},
          {field::WORLD_Y, 0.0},
          {field::ITEM_ID, "furniture_smelter"}},  // 284 px away
      Map{{field::WORLD_X, -40.0},
          {field::WORLD_Y, 0.0},
          {field::ITEM_ID, "furniture_smelter"}},                                            // tree 16 px off
      Map{{field::WORLD_X, 0.0}, {field::WORLD_Y, 0.0}, {field::ITEM_ID, "resource_wood"}},  // not furniture
      Map{{field::WORLD_X, 0.0}, {field::WORLD_Y, 0.0}, {field::ITEM_ID, "furniture_chest"}},  // not held
      Map{{field::WORLD_X, std::numeric_limits<double>::infinity()}, {field::ITEM_ID, "furniture_smelter"}},
  };
  for (const Map& r : refused) rules.place_furniture(ctx, p, r);
  EXPECT_EQ(p.inventory, before);
  // A radius of 400 covers every finite spot that was tried, the farthest being about 300 px out,
  // so a wrongly placed piece would be found.
  EXPECT_TRUE(entities.get_entities_near(0, 0, 400, ENTITY_TYPES::FURNITURE).empty());
}

// Opening locks the piece to one player. The attempt by b is dropped without a message, which is
// why the log holds one state message and it belongs to a. The same map serves opening and
// closing, since it needs to carry just the entity id.
TEST_F(Furniture, OnlyOneOpenerAtATime) {
  Player& a = add_player(0, 30, "a");
  Player& b = add_player(10, 30, "b");
  FurnitureEntity& chest = add_furniture("furniture_chest", 0, 0);
  const Map open{{field::ENTITY_ID, chest.id}};
  rules.furniture_open(ctx, a, open);
  rules.furniture_open(ctx, b, open);
  ASSERT_EQ(events.of_type(msg::FURNITURE_STATE).size(), 1u);
  EXPECT_EQ(events.sent[0].player_id, a.id);
  EXPECT_EQ(rules.opener_of(chest.id), a.id);

  rules.furniture_open(ctx, a, open);  // re-opening by the same player is fine
  EXPECT_EQ(events.of_type(msg::FURNITURE_STATE).size(), 2u);

  rules.furniture_close(ctx, b, open);  // not b's to close
  EXPECT_EQ(rules.opener_of(chest.id), a.id);
  rules.furniture_close(ctx, a, open);
  rules.furniture_open(ctx, b, open);
  EXPECT_EQ(rules.opener_of(chest.id), b.id);

  // A player who leaves sends no close request. Without this call the chest would stay locked to b
  // and the next open by a would be refused.
  rules.close_all_for_player(b.id);  // b disconnects
  rules.furniture_open(ctx, a, open);
  EXPECT_EQ(rules.opener_of(chest.id), a.id);
}

// From the feet at (0, 100) the workbench is exactly 100 px away and opens, so the limit is
// inclusive, while the chest at y = -1 is 101 px away. The third piece is just 50 px off but on
// another layer. A workbench has no contents, so its state is sent as an empty map rather than
// left out.
TEST_F(Furniture, OpeningNeedsTheSameLayerAndOneHundredPixels) {
  Player& p = add_player(0, 130);  // feet at (0, 100)
  FurnitureEntity& near = add_furniture("furniture_workbench", 0, 0);
  FurnitureEntity& far = add_furniture("furniture_chest", 0, -1);
  FurnitureEntity& below = add_furniture("furniture_chest", 0, 50, 1);
  for (const FurnitureEntity* f : {&near, &far, &below})
    rules.furniture_open(ctx, p, Map{{field::ENTITY_ID, f->id}});
  const auto states = events.of_type(msg::FURNITURE_STATE);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].message.get_int(field::ENTITY_ID), near.id);
  ASSERT_NE(states[0].message.get_map(field::STATE), nullptr);
  EXPECT_TRUE(states[0].message.get_map(field::STATE)->empty());
}

// The chest slot has room for 99 - 50 = 49, so 60 - 49 = 11 wood stay with the player.
TEST_F(Furniture, SixtyWoodOntoFiftyMovesFortyNine) {
  Player& p = add_player(0, 30);
  FurnitureEntity& chest = open_chest(p);
  (*chest.state.find("slots")->as_array())[3] = slot_of("resource_wood", 50);
  p.inventory.set_item_stack(0, ItemStack("resource_wood", 60));
  // Drops the message sent on opening, so the count below covers the transfer alone.
  events.clear();
  rules.furniture_transfer(ctx, p, transfer(chest.id, "player", 0, "chest", 3));
  EXPECT_EQ(chest_slot(chest, 3)->quantity, 99);
  EXPECT_EQ(p.inventory.get_item_stack(0)->quantity, 11);
  EXPECT_EQ(events.of_type(msg::FURNITURE_STATE).size(), 1u);
  EXPECT_EQ(events.inventory_changes.size(), 1u);
  EXPECT_TRUE(entities.is_dirty(chest.id));
}

// One transfer fills one slot. The first tops up slot 2 from 95 to 99 and leaves 6 wood with the
// player, although slot 1 is empty. The second finds no partial wood stack any more and puts the 6
// into slot 1.
TEST_F(Furniture, ChestAutoSlotTopsUpThenUsesTheFirstEmptySlot) {
  Player& p = add_player(0, 30);
  FurnitureEntity& chest = open_chest(p);
  Array& slots = *chest.state.find("slots")->as_array();
  slots[0] = slot_of("resource_stone", 5);
  slots[2] = slot_of("resource_wood", 95);
  p.inventory.set_item_stack(0, ItemStack("resource_wood", 10));
  rules.furniture_transfer(ctx, p, transfer(chest.id, "player", 0, "chest", -1));
  EXPECT_EQ(chest_slot(chest, 2)->quantity, 99);
  EXPECT_EQ(p.inventory.get_item_stack(0)->quantity, 6);
  rules.furniture_transfer(ctx, p, transfer(chest.id, "player", 0, "chest", -1));
  EXPECT_EQ(chest_slot(chest, 1)->quantity, 6);
  EXPECT_EQ(p.inventory.get_item_stack(0), nullptr);
  // Onto another item nothing moves, and there is no swap.
  p.inventory.set_item_stack(1, ItemStack("resource_coal", 4));
  rules.furniture_transfer(ctx, p, transfer(chest.id, "player", 1, "chest", 0));
  EXPECT_EQ(chest_slot(chest, 0)->item_id, "resource_stone");
  EXPECT_EQ(p.inventory.get_item_stack(1)->quantity, 4);
}

// Stone fills the other slots, so the player's 90 wood can grow by 9, and 30 - 9 = 21 stay in the
// chest. Once slot 5 is free the remaining wood fits, and taking the last of it must leave the
// chest slot empty, not holding a stack of zero.
TEST_F(Furniture, ChestToPlayerKeepsWhatDoesNotFitInTheChest) {
  Player& p = add_player(0, 30);
  FurnitureEntity& chest = open_chest(p);
  (*chest.state.find("slots")->as_array())[4] = slot_of("resource_wood", 30);
  fill_with_stone(p.inventory, 1);
  p.inventory.set_item_stack(0, ItemStack("resource_wood", 90));
  rules.furniture_transfer(ctx, p, transfer(chest.id, "chest", 4, "player", -1));
  EXPECT_EQ(p.inventory.count_item("resource_wood"), 99);
  EXPECT_EQ(chest_slot(chest, 4)->quantity, 21);
  // A partial amount, then the rest empties the slot.
  p.inventory.set_item_stack(5, std::nullopt);
  rules.furniture_transfer(ctx, p, transfer(chest.id, "chest", 4, "player", -1, 1));
  EXPECT_EQ(chest_slot(chest, 4)->quantity, 20);
  rules.furniture_transfer(ctx, p, transfer(chest.id, "chest", 4, "player", -1));
  EXPECT_FALSE(chest_slot(chest, 4));
}

// A well-formed request from the opener gets the current state back even when nothing moves. Here
// those are slot 20, one past the last chest slot, in both directions, a quantity of 0, and a move
// from chest to chest.
TEST_F(Furniture, TransfersThatDoNothingStillAnswer) {
  Player& p = add_player(0, 30);
  FurnitureEntity& chest = open_chest(p);
  p.inventory.set_item_stack(0, ItemStack("resource_wood", 5));
  const Inventory before = p.inventory;
  const Map state_before = chest.state;
  events.clear();
  rules.furniture_transfer(ctx, p, transfer(chest.id, "chest", 20, "player", -1));
  rules.furniture_transfer(ctx, p, transfer(chest.id, "player", 0, "chest", 20));
  rules.furniture_transfer(ctx, p, transfer(chest.id, "player", 0, "chest", 1, 0));
  rules.furniture_transfer(ctx, p, transfer(chest.id, "chest", 0, "chest", 1));
  EXPECT_EQ(events.of_type(msg::FURNITURE_STATE).size(), 4u);
  EXPECT_EQ(p.inventory, before);
  EXPECT_EQ(chest.state, state_before);

  // Malformed requests, or a chest this player has not opened, get no answer.
  events.clear();
  // This request would move wood if its quantity were a number, so the text alone explains the
  // silence.
  Map bad = transfer(chest.id, "player", 0, "chest", 1);
  bad.set(field::QUANTITY, "all");
  rules.furniture_transfer(ctx, p, bad);
  Player& other = add_player(0, 30, "other");
  rules.furniture_transfer(ctx, other, transfer(chest.id, "chest", 0, "player", -1));
  EXPECT_TRUE(events.sent.empty());
}

TEST_F(Furniture, RemovalSpillsContentsAndReturnsTheItem) {
  Player& p = add_player(0, 30);
  p.inventory.add_item("tool_scrap_hammer", 1);
  FurnitureEntity& chest = add_furniture("furniture_chest", 48, 16);
  Array& slots = *chest.state.find("slots")->as_array();
  slots[0] = slot_of("resource_wood", 12);
  slots[19] = slot_of("resource_coal", 3);
  // Kept as a copy because the removal below destroys the entity, and chest and slots then refer
  // to freed memory.
  const std::int64_t id = chest.id;

  rules.furniture_open(ctx, p, Map{{field::ENTITY_ID, id}});
  // The point (40, 10) lies in the tile centred on (48, 16), where the chest stands, so the click
  // need not hit the centre. Being the opener does not help: the player must close the chest
  // before it can be removed.
  rules.remove_furniture(ctx, p, Map{{field::WORLD_X, 40.0}, {field::WORLD_Y, 10.0}});
  ASSERT_NE(entities.get_entity(id), nullptr) << "an open chest stays";
  rules.furniture_close(ctx, p, Map{{field::ENTITY_ID, id}});

  rules.remove_furniture(ctx, p, Map{{field::WORLD_X, 40.0}, {field::WORLD_Y, 10.0}});
  EXPECT_EQ(entities.get_entity(id), nullptr);
  EXPECT_EQ(p.inventory.count_item("furniture_chest"), 1);
  const auto items = items_on_ground();
  ASSERT_EQ(items.size(), 2u);
  // Summing by kind keeps the check independent of the order in which ground items are listed.
  // Stacks in the first and last slots show that the whole chest is emptied, and each lands on the
  // chest's own position.
  long long wood = 0;
  long long coal = 0;
  for (const ItemEntity* i : items) {
    EXPECT_DOUBLE_EQ(i->x, 48.0);
    EXPECT_DOUBLE_EQ(i->y, 16.0);
    (i->item_id == "resource_wood" ? wood : coal) += i->quantity();
  }
  EXPECT_EQ(wood, 12);
  EXPECT_EQ(coal, 3);
}

// The hammer and the stone leave no free slot. Removal still goes through, and the smelter item
// falls to the ground instead of being lost or blocking the removal.
TEST_F(Furniture, RemovalWithAFullInventoryDropsTheFurnitureItem) {
  Player& p = add_player(0, 30);
  fill_with_stone(p.inventory, 1);
  p.inventory.set_item_stack(0, ItemStack("tool_scrap_hammer"));
  const std::int64_t id = add_furniture("furniture_smelter", 16, 16).id;
  rules.remove_furniture(ctx, p, Map{{field::WORLD_X, 16.0}, {field::WORLD_Y, 16.0}});
  EXPECT_EQ(entities.get_entity(id), nullptr);
  const auto items = items_on_ground();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->item_id, "furniture_smelter");
}

// With slot -1 the smelter sorts by item: coal goes to fuel, and stone has no place and stays with
// the player. Slot 2 is the output and accepts nothing from a player, even when named outright.
TEST_F(Furniture, SmelterSlotsByItemKindAndOutputOverflowStaysInTheSmelter) {
  Player& p = add_player(0, 30);
  FurnitureEntity& smelter = add_furniture("furniture_smelter", 0, 0);
  rules.furniture_open(ctx, p, Map{{field::ENTITY_ID, smelter.id}});
  p.inventory.set_item_stack(0, ItemStack("resource_coal", 2));
  p.inventory.set_item_stack(1, ItemStack("resource_stone", 4));
  p.inventory.set_item_stack(2, ItemStack("resource_wood", 1));
  rules.furniture_transfer(ctx, p, transfer(smelter.id, "player", 0, "furnace", -1));  // coal -> fuel
  rules.furniture_transfer(ctx, p, transfer(smelter.id, "player", 1, "furnace", -1));  // stone: nowhere
  rules.furniture_transfer(ctx, p, transfer(smelter.id, "player", 2, "furnace", 2));   // output takes nothing
  EXPECT_EQ(read_content_slot(smelter.state.find("fuel"))->quantity, 2);
  EXPECT_EQ(p.inventory.count_item("resource_stone"), 4);
  EXPECT_EQ(p.inventory.count_item("resource_wood"), 1);
  // Stone explicitly into the input is accepted, but never smelts.
  rules.furniture_transfer(ctx, p, transfer(smelter.id, "player", 1, "furnace", 0));
  EXPECT_EQ(read_content_slot(smelter.state.find("input"))->item_id, "resource_stone");
  // The 120 steps of 1/60 add up to two seconds. Fuel must still be 2 afterwards, so coal is not
  // burned for an input that cannot smelt.
  for (int i = 0; i < 120; ++i) rules.update_smelting(ctx, 1.0 / 60);
  EXPECT_FALSE(smelter.state.get_bool("smelting"));
  EXPECT_EQ(read_content_slot(smelter.state.find("fuel"))->quantity, 2);

  // Output to a full inventory: what does not fit stays in the output slot.
  smelter.state.set("output", slot_of("ingot_iron", 7));
  fill_with_stone(p.inventory, 0);
  p.inventory.set_item_stack(0, ItemStack("ingot_iron", 95));
  // The player's 95 ingots leave room for 4, so the stack reaches 99 and 7 - 4 = 3 stay in the
  // output slot.
  rules.furniture_transfer(ctx, p, transfer(smelter.id, "furnace", 2, "player", -1));
  EXPECT_EQ(p.inventory.count_item("ingot_iron"), 99);
  EXPECT_EQ(read_content_slot(smelter.state.find("output"))->quantity, 3);
}

}  // namespace
}  // namespace morevanth::rules2
