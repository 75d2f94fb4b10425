// The drill lock: placing a hole or locking on an unfinished one, starting the
// dig once, the hit feedback, and every way out (time-outs, stall, Escape, the
// finished hole), each with one warning line and the server told.
#include <gtest/gtest.h>

#include "interaction_fixture.h"

namespace morevanth::testing {
namespace {

// Feet at (0, -30); the tile (2, -1) has its centre at (80, -16), 81 px away.
constexpr WorldPoint kFreeTile{70, -20};
constexpr double kTileX = 80, kTileY = -16;

struct Drill : InteractionFixture {
  Drill() { hold("tool_scrap_drill"); }
  void click(WorldPoint at) { ctl.left_press(view, at, mono); }
  // Frames of dt for `seconds`, each with a new snapshot holding `entities` when given.
  void run(double seconds, const std::optional<Array>& entities = std::nullopt, double dt = 0.1) {
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      if (entities) world(*entities);
      frame(dt);
    }
  }
};

TEST(DrillLock, AClickOnAFreeTileAsksForAHoleAndLocks) {
  Drill f;
  f.click(kFreeTile);
  ASSERT_EQ(f.requests.action_types(), std::vector<std::string>{"dig_place"});
  EXPECT_DOUBLE_EQ(f.requests.actions[0].get_number("x"), kTileX);
  EXPECT_DOUBLE_EQ(f.requests.actions[0].get_number("y"), kTileY);
  EXPECT_TRUE(f.ctl.drill().locked());
  EXPECT_TRUE(f.s().input.drill_locked);
  EXPECT_TRUE(f.s().interaction.drill_preview_suppressed);
  EXPECT_FALSE(f.s().input.mouse_pressed);
}

TEST(DrillLock, EveryExitReleasesTheLockWithOneWarningAndTellsTheServer) {
  struct Case {
    const char* reason;  // "" : released silently (the hole was finished, or the player died)
    std::function<void(Drill&)> play;
  };
  const std::vector<Case> cases = {
      {"place_timeout",
       [](Drill& f) {
         f.click(kFreeTile);
         f.run(1.7);
         EXPECT_TRUE(f.ctl.drill().locked());
         f.run(0.1);
       }},
      {"hole_missing",
       [](Drill& f) {
         f.click(kFreeTile);
         f.run(0.5, Array{hole(5, kTileX, kTileY)});
         EXPECT_EQ(f.ctl.drill().active_hole(), 5);
         f.run(2.2, Array{});
         EXPECT_TRUE(f.ctl.drill().locked());
         f.run(0.1, Array{});
       }},
      {"dig_stalled",
       [](Drill& f) {
         f.world({hole(5, kTileX, kTileY, Value(), 0.3)});
         f.click({kTileX + 10, kTileY});  // on the hole: locks on it
         f.run(2.7, Array{hole(5, kTileX, kTileY, Value(), 0.3)});
         EXPECT_TRUE(f.ctl.drill().locked());
         f.run(0.2, Array{hole(5, kTileX, kTileY, Value(), 0.3)});
       }},
      {"esc",
       [](Drill& f) {
         f.click(kFreeTile);
         f.run(0.3);
         EXPECT_TRUE(f.ctl.cancel_drill(f.view));
         EXPECT_FALSE(f.ctl.cancel_drill(f.view));
       }},
      {"",
       [](Drill& f) {
         f.click(kFreeTile);
         f.run(0.5, Array{hole(5, kTileX, kTileY, Value(), 0.2)});
         f.run(0.5, Array{hole(5, kTileX, kTileY, Value(), 0.9)});
         f.run(0.1, Array{hole(5, kTileX, kTileY, true, 1.0)});
       }},
      {"",
       [](Drill& f) {
         f.click(kFreeTile);
         f.run(0.5, Array{hole(5, kTileX, kTileY, Value(), 0.2)});
         f.s().player.is_dead = true;  // the server has ended the dig with the death
         f.run(0.1, Array{hole(5, kTileX, kTileY, Value(), 0.2)});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Drill f;
    c.play(f);
    f.run(1.0);  // nothing more happens once released
    EXPECT_FALSE(f.ctl.drill().locked());
    EXPECT_FALSE(f.s().input.drill_locked);
    EXPECT_FALSE(f.s().interaction.drill_preview_suppressed);
    const bool silent = std::string_view(c.reason).empty();
    EXPECT_EQ(f.count("dig_cancel"), silent ? 0U : 1U);
    if (silent) {
      EXPECT_TRUE(f.logs.empty());
    } else {
      EXPECT_EQ(f.logs, std::vector<std::string>{std::string("⚠️ Drill cancelled: ") + c.reason});
    }
  }
}

TEST(DrillLock, TheDigStartsOnceFacingTheHoleAndHitsEveryHitPeriod) {
  Drill f;
  f.world({hole(5, 60, 30, Value(), 0.0)});
  f.click({65, 25});  // within 32 px of the hole on both axes, hole 67 px from the feet
  ASSERT_TRUE(f.ctl.drill().locked());
  EXPECT_EQ(f.requests.action_types(), std::vector<std::string>{});  // no placement: the hole exists
  double progress = 0.0;
  for (int i = 0; i < 20; ++i) {  // 2 s of growing progress
    progress += 0.05;
    f.world({hole(5, 60, 30, Value(), progress)});
    f.frame(0.1);
  }
  ASSERT_EQ(f.requests.action_types(), std::vector<std::string>{"dig_start"});
  EXPECT_EQ(f.requests.actions[0].get_int("hole_id"), 5);
  EXPECT_EQ(f.requests.actions[0].get_str("facing_direction"), "north-east");
  ASSERT_EQ(f.faces.size(), 1U);
  EXPECT_DOUBLE_EQ(f.faces[0].lock, 0.75);
  // A hit when the dig starts and one every 0.7 s (the recorded hit period): three in 2 s.
  EXPECT_EQ(f.effects.count("play_harvest_sound rock"), 3U);
  EXPECT_EQ(f.effects.count("play_local_action throw_object"), 3U);
  EXPECT_TRUE(f.ctl.drill().locked());
}

TEST(DrillLock, ASilentConnectionIsNoStallButTenQuietSecondsAre) {
  Drill f;
  f.world({hole(5, kTileX, kTileY, Value(), 0.3)});
  f.click({kTileX, kTileY});
  f.run(5.0);  // no snapshot arrives: a backlog, not a stall
  EXPECT_TRUE(f.ctl.drill().locked());
  f.run(4.8);
  EXPECT_TRUE(f.ctl.drill().locked());
  f.run(0.4);
  EXPECT_FALSE(f.ctl.drill().locked());
  EXPECT_EQ(f.logs, std::vector<std::string>{"⚠️ Drill cancelled: dig_stalled"});
}

TEST(DrillLock, FullProgressWithoutADecisionGivesUpAfterTenSeconds) {
  Drill f;
  const Array done{hole(5, kTileX, kTileY, Value(), 1.0)};
  f.world(done);
  f.click({kTileX, kTileY});
  f.run(9.8, done);
  EXPECT_TRUE(f.ctl.drill().locked());
  f.run(0.4, done);
  EXPECT_FALSE(f.ctl.drill().locked());
  EXPECT_EQ(f.count("dig_cancel"), 1U);
}

TEST(DrillLock, FinishedHolesAndHolesOutOfRangeAreNotDrilled) {
  Drill f;
  f.world({hole(5, kTileX, kTileY, false), hole(6, 200, 0)});
  f.click({kTileX, kTileY});  // a filled hole is in the way: blocked, nothing sent
  EXPECT_FALSE(f.ctl.drill().locked());
  f.click({200, 0});  // 202 px from the feet: too far to drill or place
  EXPECT_FALSE(f.ctl.drill().locked());
  EXPECT_TRUE(f.requests.actions.empty());
}

TEST(DrillLock, TheClickAfterAPlacementOnlyBringsThePreviewBack) {
  Drill f;
  f.click(kFreeTile);
  f.ctl.cancel_drill(f.view);
  f.s().interaction.drill_preview_suppressed = true;  // as the preview leaves it right after a placement
  f.click(kFreeTile);
  EXPECT_FALSE(f.ctl.drill().locked());
  EXPECT_FALSE(f.s().interaction.drill_preview_suppressed);
  EXPECT_EQ(f.count("dig_place"), 1U);
  f.click(kFreeTile);
  EXPECT_EQ(f.count("dig_place"), 2U);
}

TEST(DrillLock, NoDrillingUnderground) {
  Drill f;
  f.s().connection.layer_id = 1;
  f.click(kFreeTile);
  EXPECT_FALSE(f.ctl.drill().locked());
  EXPECT_TRUE(f.requests.actions.empty());
}

}  // namespace
}  // namespace morevanth::testing
