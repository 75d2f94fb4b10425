// Marking, drilling and deciding holes, ladders and climbing between layers.
#include "server/rules/drilling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rules1/rules_fixture.h"
#include "server/entities/hole.h"
#include "server/entities/resource_node.h"
#include "shared/constants.h"
#include "shared/messages.h"

namespace morevanth::rules_test {
namespace {

// Sends request maps to the digging handlers, steps the world with a fixed tick and reads back the
// player, the hole entities and the recorded events. A hole passes through stages: a place request
// creates it undecided, a start request ties one player to it, digging updates raise its progress,
// and a hole update turns a completed one into an open or a filled hole. Only an open hole then
// carries players between layers 0 and 1. Tests of the later stages insert a hole already in the
// state they need, so each stage can be checked without playing through the ones before it.
constexpr double kTick = 1.0 / 60.0;

class DrillTest : public RulesFixture {
 protected:
  // Only the surface is made here. A test that needs ground on layer 1 must make it itself, and
  // the test of the delayed decision relies on that ground being absent at first.
  void SetUp() override { make_area(0, 1); }

  Player& driller(double x, double y, const std::string& name = "driller") {
    Player& p = add_player(x, y, 0, name);
    p.inventory.add_item("tool_scrap_drill", 1);
    return p;
  }
  // Ids are sorted so that indexing the result does not depend on the registry's iteration order.
  // The pointers are borrowed from the registry, so read what you need before removing an entity.
  std::vector<Hole*> holes(int layer) {
    std::vector<Hole*> out;
    std::vector<std::int64_t> ids;
    entities.for_each_entity([&](const Entity& e) {
      if (e.entity_type == ENTITY_TYPES::HOLE && e.layer_id == layer) ids.push_back(e.id);
    });
    std::sort(ids.begin(), ids.end());
    for (auto id : ids) out.push_back(entities.get_as<Hole>(id));
    return out;
  }
  static Map place(const Value& x, const Value& y) {
    return Map{{field::TYPE, msg::DIG_PLACE}, {field::X, x}, {field::Y, y}};
  }
  // An empty `trough` means undecided, true an open hole and false a filled one. The layer is set
  // before the registry takes ownership, because `hole` is empty after the move.
  std::int64_t add_hole(double x, double y, std::optional<bool> trough, double progress = 0.0, int layer = 0,
                        std::optional<std::int64_t> owner = std::nullopt) {
    auto hole = std::make_unique<Hole>(x, y, 1, trough, Value(progress), owner);
    hole->layer_id = layer;
    return entities.add_entity(std::move(hole));
  }
};

TEST_F(DrillTest, PlaceSnapsToTheTileCentreAndStoresTheHole) {
  Player& p = driller(100.0, 130.0);  // feet (100, 100)
  handle_dig_place(ctx, p, place(Value(170.0), Value(101.0)));
  const auto made = holes(0);
  ASSERT_EQ(made.size(), 1u);
  // x 170 lies in tile 5 (160..192) and y 101 in tile 3 (96..128), which gives the centre (176,
  // 112).
  EXPECT_DOUBLE_EQ(made[0]->x, 176.0);
  EXPECT_DOUBLE_EQ(made[0]->y, 112.0);
  EXPECT_EQ(made[0]->frame, 1);
  EXPECT_FALSE(made[0]->trough.has_value());
  EXPECT_EQ(made[0]->owner_player_id, p.id);
  EXPECT_TRUE(store.was_saved(made[0]->id));
}

TEST_F(DrillTest, PlaceRefusals) {
  struct Case {
    const char* what;
    double player_x;
    double player_y;  // feet 30 px lower
    Value x;
    Value y;
  };
  add_hole(-162.0, 112.0, false);  // filled
  set_tile(10, -5, 0, WATER);      // x 320..352, y -160..-128
  // Distances run from the feet to the snapped centre. For the filled hole, x -110 lies in tile -4
  // (-128..-96) with centre -112, exactly 50 px from the hole at -162. The diagonal sample sits 30
  // / sqrt(2) = 21.2 px off the centre on both axes.
  const Case cases[] = {
      {"own tile", 100.0, 130.0, Value(100.0), Value(100.0)},
      {"141 px", 99.0, 142.0, Value(240.0), Value(112.0)},
      {"50 px from a filled hole", -52.0, 142.0, Value(-110.0), Value(112.0)},
      // Centre (304, -176): only the north-east diagonal sample (325.2, -154.8) is in the water.
      {"diagonal footprint sample in water", 200.0, -146.0, Value(304.0), Value(-176.0)},
      {"text coordinate", 100.0, 130.0, Value("176"), Value(112.0)},
      {"not finite", 100.0, 130.0, Value(std::nan("")), Value(112.0)},
      {"infinite", 100.0, 130.0, Value(INFINITY), Value(112.0)},
  };
  for (const auto& c : cases) {
    Player& p = driller(c.player_x, c.player_y, c.what);
    handle_dig_place(ctx, p, place(c.x, c.y));
    EXPECT_EQ(holes(0).size(), 1u) << c.what;
  }
  // Each refusal is down to its one reason: next to it the same request is accepted.
  Player& p = driller(200.0, -146.0, "control");
  // Same player position as the water case but one tile further west: the diagonal sample is now
  // at x 293.2, short of the water that begins at 320. The second control likewise shortens 141 px
  // to 109 px.
  handle_dig_place(ctx, p, place(Value(272.0), Value(-176.0)));
  EXPECT_EQ(holes(0).size(), 2u);
  Player& q = driller(99.0, 142.0, "control2");
  handle_dig_place(ctx, q, place(Value(208.0), Value(112.0)));
  EXPECT_EQ(holes(0).size(), 3u);
}

TEST_F(DrillTest, PlaceNeedsTheDrillInTheMainSlotsAndTheSurface) {
  Player& none = add_player(100.0, 130.0, 0, "none");
  handle_dig_place(ctx, none, place(Value(176.0), Value(112.0)));
  // This player carries the drill, so the layer is the only reason left for the refusal.
  Player& under = add_player(100.0, 130.0, 1, "under");
  under.inventory.add_item("tool_scrap_drill", 1);
  handle_dig_place(ctx, under, place(Value(176.0), Value(112.0)));
  EXPECT_TRUE(holes(0).empty());
  EXPECT_TRUE(holes(1).empty());
  Player& p = driller(100.0, 130.0);
  handle_dig_place(ctx, p, Map{{field::TYPE, msg::DIG_PLACE}, {field::X, 70.0}});  // y absent reads 0
  ASSERT_EQ(holes(0).size(), 1u);
  EXPECT_DOUBLE_EQ(holes(0)[0]->y, 16.0);
}

// Drilling lasts 8 s, so each step adds 1/480 of the progress. Completion releases the player and
// flags the hole, but leaves `trough` empty: the outcome is decided later by `update_holes`.
TEST_F(DrillTest, DrillingTakes480StepsWithFramesOneToEight) {
  Player& p = driller(100.0, 130.0);
  const std::int64_t id = add_hole(176.0, 112.0, std::nullopt);
  handle_dig_start(ctx, p, Map{{field::HOLE_ID, id}, {field::FACING_DIRECTION, "east"}});
  ASSERT_EQ(p.digging_hole_id, id);
  EXPECT_EQ(p.facing_direction, "east");
  Hole* hole = entities.get_as<Hole>(id);
  std::vector<int> frames;
  int steps = 0;
  while (p.digging_hole_id && steps < 1000) {
    // Speed is set again before each step, so a zero afterwards can only come from that step's
    // update.
    p.vx = 150.0;
    update_digging(ctx, kTick);
    ++steps;
    EXPECT_DOUBLE_EQ(p.vx, 0.0) << "held still while drilling";
    // Records a frame only when it changes, so a skipped frame or a step backwards would show up
    // in the list.
    if (frames.empty() || frames.back() != hole->frame) frames.push_back(hole->frame);
  }
  EXPECT_EQ(steps, 480);
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_DOUBLE_EQ(hole->dig_progress, 1.0);
  EXPECT_TRUE(hole->needs_finalisation);
  EXPECT_FALSE(hole->trough.has_value());
  EXPECT_FALSE(hole->active_digger_player_id.has_value());
}

// Progress belongs to the hole and not to the player: 120 steps are 2 s of 8, so 0.25 stays when
// the digger is dropped, and a new start adds to it.
TEST_F(DrillTest, LeavingRangeStopsDrillingAndKeepsProgress) {
  Player& p = driller(100.0, 130.0);
  const std::int64_t id = add_hole(176.0, 112.0, std::nullopt);
  handle_dig_start(ctx, p, Map{{field::HOLE_ID, id}});
  for (int i = 0; i < 120; ++i) update_digging(ctx, kTick);
  p.x = 400.0;  // e.g. moved by a respawn
  update_digging(ctx, kTick);
  EXPECT_FALSE(p.digging_hole_id.has_value());
  Hole* hole = entities.get_as<Hole>(id);
  EXPECT_NEAR(hole->dig_progress, 0.25, 1e-9);
  EXPECT_FALSE(hole->active_digger_player_id.has_value());

  p.x = 100.0;
  handle_dig_start(ctx, p, Map{{field::HOLE_ID, id}});
  update_digging(ctx, kTick);
  EXPECT_NEAR(hole->dig_progress, 0.25 + kTick / 8.0, 1e-9) << "drilling again continues";

  // The position stays within reach, so only the layer check can end the drilling here.
  p.layer_id = 1;  // went down another hole, still right below this one
  update_digging(ctx, kTick);
  EXPECT_FALSE(p.digging_hole_id.has_value());
  EXPECT_NEAR(hole->dig_progress, 0.25 + kTick / 8.0, 1e-9);
}

TEST_F(DrillTest, SecondDrillerIsIgnoredUntilTheFirstStops) {
  Player& a = driller(100.0, 130.0, "a");
  Player& b = driller(120.0, 130.0, "b");
  const std::int64_t id = add_hole(176.0, 112.0, std::nullopt);
  handle_dig_start(ctx, a, Map{{field::HOLE_ID, id}});
  handle_dig_start(ctx, b, Map{{field::HOLE_ID, id}});
  EXPECT_FALSE(b.digging_hole_id.has_value());
  handle_dig_cancel(ctx, a);
  handle_dig_start(ctx, b, Map{{field::HOLE_ID, id}});
  EXPECT_EQ(b.digging_hole_id, id);

  const std::int64_t decided = add_hole(176.0, 240.0, false);
  // The feet are at (176, 240), right on the hole, so distance cannot explain the refusal.
  Player& c = driller(176.0, 270.0, "c");
  handle_dig_start(ctx, c, Map{{field::HOLE_ID, decided}});
  EXPECT_FALSE(c.digging_hole_id.has_value()) << "a decided hole cannot be drilled";
}

TEST_F(DrillTest, BreakThroughDependsOnTheEightyOneUndergroundSamples) {
  make_area(1, 1);
  Player& owner = driller(100.0, 130.0);
  const std::int64_t good = add_hole(176.0, 112.0, std::nullopt, 1.0, 0, owner.id);
  // The outermost sample is at (436, 436), inside tile 13 (416..448) on both axes. An even 9 by 9
  // grid over 200 px has a 25 px pitch, so the next sample inwards is at 411 and misses the tile.
  // One bad sample is therefore enough to fail the hole.
  const std::int64_t bad = add_hole(336.0, 336.0, std::nullopt, 1.0, 0, owner.id);
  set_tile(13, 13, 1, ROCK);  // x 416..448: holds only the (+100, +100) px sample of `bad`
  ASSERT_TRUE(entities.get_as<Hole>(good)->needs_finalisation)
      << "a completed undecided hole is flagged on load";

  update_holes(ctx, kTick);
  EXPECT_EQ(entities.get_as<Hole>(good)->trough, true);
  EXPECT_EQ(entities.get_as<Hole>(bad)->trough, false);
  EXPECT_FALSE(entities.get_as<Hole>(bad)->needs_finalisation);
  ASSERT_EQ(events.lines.size(), 2u);
  EXPECT_EQ(events.lines[0].key, "chat.dig_success");
  EXPECT_EQ(events.lines[0].level, "success");
  EXPECT_EQ(events.lines[1].key, "chat.dig_failed");
  EXPECT_EQ(events.lines[1].level, "warning");

  const auto ladders = holes(1);
  ASSERT_EQ(ladders.size(), 1u);
  EXPECT_DOUBLE_EQ(ladders[0]->x, 176.0);
  EXPECT_DOUBLE_EQ(ladders[0]->y, 112.0);
  EXPECT_EQ(ladders[0]->trough, true);
  EXPECT_EQ(ladders[0]->frame, 8);

  // The ladder is restored from the open surface hole on the next update. The update after that
  // must find it and add no second one, and neither may announce the result again.
  entities.remove_entity(ladders[0]->id);
  update_holes(ctx, kTick);
  EXPECT_EQ(holes(1).size(), 1u) << "a missing ladder comes back";
  update_holes(ctx, kTick);
  EXPECT_EQ(holes(1).size(), 1u);
  EXPECT_EQ(events.lines.size(), 2u) << "decided once";
}

TEST_F(DrillTest, DecisionWaitsForTheUndergroundChunks) {
  const std::int64_t id = add_hole(176.0, 112.0, std::nullopt, 1.0);
  update_holes(ctx, kTick);
  EXPECT_FALSE(entities.get_as<Hole>(id)->trough.has_value()) << "chunks are still being generated";
  ASSERT_TRUE(loop.run_until([&] {
    for (int cy = -1; cy <= 1; ++cy) {
      for (int cx = -1; cx <= 1; ++cx) {
        if (!world.get_chunk(cx, cy, 1)) return false;
      }
    }
    return true;
  }));
  update_holes(ctx, kTick);
  // Only the presence of a decision is checked, since the generated ground may turn out either
  // way.
  EXPECT_TRUE(entities.get_as<Hole>(id)->trough.has_value());
}

TEST_F(DrillTest, HoleUseClimbsBothWaysAndIgnoresFilledHoles) {
  make_area(1, 1);
  const std::int64_t surface = add_hole(176.0, 112.0, true, 1.0);
  add_hole(176.0, 112.0, true, 1.0, 1);
  const std::int64_t filled = add_hole(-176.0, 112.0, false, 1.0);

  Player& p = add_player(170.0, 150.0);  // feet 8 px from the hole
  bool done = false;
  // The layer 1 chunks already exist, so the callback has run by the time the call returns. The
  // player lands centred on the hole, with y 112 + 30 = 142 to put the feet on it.
  handle_hole_use(ctx, p, Map{{field::HOLE_ID, surface}}, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(p.layer_id, 1);
  EXPECT_DOUBLE_EQ(p.x, 176.0);
  EXPECT_DOUBLE_EQ(p.y, 142.0);

  handle_hole_use(ctx, p, Map{});  // the ladder, found by search
  EXPECT_EQ(p.layer_id, 0);
  EXPECT_DOUBLE_EQ(p.y, 142.0);

  // The feet are exactly on the filled hole, which leaves its state as the only reason to stay.
  Player& q = add_player(-176.0, 142.0, 0, "q");
  handle_hole_use(ctx, q, Map{{field::HOLE_ID, filled}});
  EXPECT_EQ(q.layer_id, 0);
  EXPECT_DOUBLE_EQ(q.x, -176.0);

  Player& far = add_player(176.0, 142.0 + 31.0, 0, "far");
  handle_hole_use(ctx, far, Map{{field::HOLE_ID, surface}});
  EXPECT_EQ(far.layer_id, 0) << "feet more than 30 px from the hole";
}

TEST_F(DrillTest, HoleUseFallsBackToTheNearestStandableTile) {
  make_area(1, 1, ROCK);
  add_hole(176.0, 112.0, true, 1.0);
  // The lone floor tile has rock all around it, so the fallback asks only for a standable spot and
  // not for the wide clear area a break-through needs. Its centre is (272, 112).
  set_tile(8, 3, 1, FLOOR);  // x 256..288: 2.5 tiles east of the hole's tile (5, 3)
  Player& p = add_player(176.0, 142.0);
  handle_hole_use(ctx, p, Map{});
  EXPECT_EQ(p.layer_id, 1);
  EXPECT_DOUBLE_EQ(p.x, 272.0);
  EXPECT_DOUBLE_EQ(p.y, 112.0 + 30.0);

  // With the last floor tile gone the climb must be refused as a whole, leaving the player on the
  // surface.
  set_tile(8, 3, 1, ROCK);
  Player& q = add_player(176.0, 142.0, 0, "q");
  handle_hole_use(ctx, q, Map{});
  EXPECT_EQ(q.layer_id, 0) << "nothing standable within six tiles";
}

}  // namespace
}  // namespace morevanth::rules_test
