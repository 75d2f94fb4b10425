/*
 * Runs smelters through simulated ticks and checks the slots and progress kept in their state map.
 * A test places a smelter with chosen input and fuel, advances it with run() and reads the outcome
 * from the same state that the rules write. Tests about notices or transfers open the smelter for
 * a player first, because notices go to whoever has it open. One test carries a half-finished item
 * through a stored row and back into the registry.
 */
#include "server/rules/smelting.h"

#include <gtest/gtest.h>

#include <memory>

#include "rules2/rules2_support.h"
#include "server/entities/entity_rows.h"
#include "server/entities/furniture_entity.h"
#include "server/rules/furniture.h"
#include "server/rules/furniture_contents.h"

namespace morevanth::rules2 {
namespace {

// Length of one tick in seconds; run() multiplies by 60 to count ticks, so the two have to change
// together.
constexpr double kTick = 1.0 / 60;

class Smelting : public RulesTest {
 protected:
  FurnitureRules rules;

  // A quantity of zero leaves that slot's key out of the state, which quantity() reads as 0. The
  // registry takes ownership, so the reference is looked up by id after the move and is good only
  // until remove_entity().
  FurnitureEntity& add_smelter(const char* input, int in_q, const char* fuel, int fuel_q) {
    auto s = std::make_unique<FurnitureEntity>(0, 0, "furniture_smelter");
    if (in_q > 0) s->state.set("input", content_slot_value(ContentSlot{input, in_q}));
    if (fuel_q > 0) s->state.set("fuel", content_slot_value(ContentSlot{fuel, fuel_q}));
    const std::int64_t id = entities.add_entity(std::move(s));
    return *entities.get_as<FurnitureEntity>(id);
  }
  void run(double seconds) {
    // Adding 0.5 rounds to the nearest tick, where plain truncation could lose one: 9.9 s gives
    // 594 ticks and 0.2 s gives 12.
    const int ticks = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < ticks; ++i) rules.update_smelting(ctx, kTick);
  }
  static int quantity(const FurnitureEntity& f, const char* key) {
    const auto s = read_content_slot(f.state.find(key));
    return s ? s->quantity : 0;
  }
};

TEST_F(Smelting, FuelForExactlyOneIngotThenStop) {
  struct Case {
    const char* fuel;
    int pieces;
  };
  // Both amounts burn for 10 s, the time of one ingot: 5 pieces of wood at 2 s, or 3 of coal at
  // 3.333 s.
  for (const Case& c : {Case{"resource_wood", 5}, Case{"resource_coal", 3}}) {
    SCOPED_TRACE(c.fuel);
    FurnitureEntity& s = add_smelter("resource_metal", 10, c.fuel, c.pieces);
    run(9.9);
    EXPECT_TRUE(s.state.get_bool("smelting"));
    EXPECT_EQ(quantity(s, "output"), 0);
    run(0.2);
    EXPECT_EQ(quantity(s, "output"), 1);
    // Nine pieces of input remain but no fuel, so this extra time must add no second ingot.
    run(5);
    EXPECT_FALSE(s.state.get_bool("smelting"));
    EXPECT_EQ(read_content_slot(s.state.find("output"))->item_id, "ingot_iron");
    EXPECT_EQ(quantity(s, "output"), 1);
    EXPECT_EQ(quantity(s, "input"), 9);
    EXPECT_EQ(quantity(s, "fuel"), 0);
    // The default of -1 makes a missing key fail, so the zero has to be really stored.
    EXPECT_DOUBLE_EQ(s.state.get_number("smelt_progress", -1), 0.0);
    EXPECT_DOUBLE_EQ(s.state.get_number("fuel_remaining", -1), 0.0);
    // Otherwise this smelter would still be updated in the round for the next fuel. The reference
    // s is dead from here on.
    entities.remove_entity(s.id);
  }
}

TEST_F(Smelting, StopsWhenTheInputRunsOut) {
  FurnitureEntity& s = add_smelter("resource_copper", 2, "resource_coal", 20);
  // Twenty pieces of coal burn for over 66 s, so within 25 s only the empty input can end the
  // smelting.
  run(25);
  EXPECT_FALSE(s.state.get_bool("smelting"));
  EXPECT_EQ(quantity(s, "output"), 2);
  EXPECT_EQ(read_content_slot(s.state.find("output"))->item_id, "ingot_copper");
  EXPECT_EQ(quantity(s, "input"), 0);
}

TEST_F(Smelting, OutputOfAnotherKindOrAtTheLimitKeepsItIdle) {
  FurnitureEntity& other = add_smelter("resource_metal", 5, "resource_coal", 5);
  other.state.set("output", content_slot_value(ContentSlot{"ingot_copper", 1}));
  FurnitureEntity& full = add_smelter("resource_metal", 5, "resource_coal", 5);
  full.state.set("output", content_slot_value(ContentSlot{"ingot_iron", 99}));
  // Longer than the 10 s of one ingot, so a smelter that started despite its blocked output would
  // show it.
  run(12);
  for (const FurnitureEntity* s : {&other, &full}) {
    EXPECT_FALSE(s->state.get_bool("smelting"));
    // Untouched fuel shows that the output is checked before a piece is burned.
    EXPECT_EQ(quantity(*s, "fuel"), 5);
    EXPECT_EQ(quantity(*s, "input"), 5);
  }
}

TEST_F(Smelting, TakingTheOutputDoesNotInterrupt) {
  Player& p = add_player(0, 30);
  FurnitureEntity& s = add_smelter("resource_metal", 3, "resource_coal", 9);
  rules.furniture_open(ctx, p, Map{{field::ENTITY_ID, s.id}});
  run(10.1);
  ASSERT_EQ(quantity(s, "output"), 1);
  // Slot 2 of the "furnace" source is the output, so the finished ingot moves to the player while
  // the next item is already smelting.
  rules.furniture_transfer(ctx, p,
                           Map{{field::ENTITY_ID, s.id},
                               {field::FROM_SOURCE, "furnace"},
                               {field::FROM_SLOT, 2},
                               {field::TO_SOURCE, "player"}});
  EXPECT_EQ(p.inventory.count_item("ingot_iron"), 1);
  EXPECT_TRUE(s.state.get_bool("smelting"));
  // This makes 20.1 s in all, enough for a second ingot only if the transfer did not reset the
  // progress.
  run(10);
  EXPECT_EQ(quantity(s, "output"), 1);
}

TEST_F(Smelting, OpenerHearsProgressFourTimesASecond) {
  Player& p = add_player(0, 30);
  FurnitureEntity& s = add_smelter("resource_metal", 3, "resource_coal", 9);
  rules.furniture_open(ctx, p, Map{{field::ENTITY_ID, s.id}});
  // Drops whatever opening the smelter sent, so that the counts below begin with the start of
  // smelting.
  events.clear();
  run(0.0);
  rules.update_smelting(ctx, kTick);  // starts: one notice
  EXPECT_EQ(events.of_type(msg::FURNITURE_STATE).size(), 1u);
  run(2);
  // The start notice is taken off. Four a second make 8 in 2 s; 7 also passes, as the last one may
  // fall just after the final tick.
  const std::size_t notices = events.of_type(msg::FURNITURE_STATE).size() - 1;
  EXPECT_GE(notices, 7u);
  EXPECT_LE(notices, 8u);
  for (const auto& n : events.sent) EXPECT_EQ(n.player_id, p.id);

  // Nobody listening after a close.
  rules.furniture_close(ctx, p, Map{{field::ENTITY_ID, s.id}});
  events.clear();
  // Input and fuel are still left, so the silence comes from the close and not from an idle
  // smelter.
  run(2);
  EXPECT_TRUE(events.sent.empty());
}

TEST_F(Smelting, StateSurvivesAStoredRowAndSmeltingResumes) {
  FurnitureEntity& s = add_smelter("resource_metal", 4, "resource_coal", 6);
  run(6);
  ASSERT_TRUE(s.state.get_bool("smelting"));
  EXPECT_TRUE(entities.is_dirty(s.id));
  // The row must be taken before the removal, which ends the life of s.
  const EntityRow row = to_entity_row(s);
  entities.remove_entity(s.id);

  const Map stored{{"entity_id", row.id}, {"layer_id", row.layer_id}, {"entity_type", row.kind}, {"x", row.x},
                   {"y", row.y},          {"data", row.data}};
  std::unique_ptr<Entity> loaded = entity_from_row(stored, EntityLoadContext{kSeed, "wasteland", {}});
  ASSERT_NE(loaded, nullptr);
  const std::int64_t id = entities.add_entity(std::move(loaded));
  auto* again = entities.get_as<FurnitureEntity>(id);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->state.get_bool("smelting"));
  // The tolerance of 0.05 s is three ticks.
  EXPECT_NEAR(again->state.get_number("smelt_progress"), 6.0, 0.05);
  run(4.1);  // the rest of the first item
  EXPECT_EQ(quantity(*again, "output"), 1);
}

TEST(SmeltingTables, FuelBurnTimes) {
  EXPECT_DOUBLE_EQ(fuel_burn_seconds("resource_wood"), 2.0);
  // Three pieces have to cover one 10 s item, which the test for exactly one ingot relies on.
  EXPECT_NEAR(fuel_burn_seconds("resource_coal"), 3.333, 1e-3);
  EXPECT_DOUBLE_EQ(fuel_burn_seconds("resource_stone"), 2.0);
  EXPECT_EQ(smelting_product("resource_metal"), "ingot_iron");
  EXPECT_FALSE(smelting_product("resource_stone"));
}

}  // namespace
}  // namespace morevanth::rules2
