// Harvesting with a held left button: the request pace, the tool and facing
// sent, the local hit feedback per target, and the release that cancels
// (also when a panel took the release).
#include <gtest/gtest.h>

#include "interaction_fixture.h"

namespace morevanth::testing {
namespace {

struct HeldHarvest : InteractionFixture {
  HeldHarvest() { world({resource(1, 40, 12), resource(2, -40, 12)}); }
  // Up and to the right of the feet (0, -30), and up and to the left.
  WorldPoint on_tree1 = tree_pixel(40, 12, 50, 40);
  WorldPoint on_tree2 = tree_pixel(-40, 12, 13, 40);
};

TEST(HeldHarvest, AtMostTenRequestsASecondWithFacingOnlyForANewTarget) {
  HeldHarvest f;
  f.hold("tool_scrap_axe");
  ASSERT_TRUE(f.ctl.left_press(f.view, f.on_tree1, f.mono));
  EXPECT_TRUE(f.s().input.mouse_pressed);
  for (int i = 0; i < 60; ++i) f.frame(1.0 / 60.0, f.on_tree1);
  const auto n = f.count("harvest_start");
  EXPECT_LE(n, 10U);
  EXPECT_GE(n, 8U);
  const Map& first = f.requests.actions.front();
  EXPECT_EQ(first.get_int("resource_id"), 1);
  EXPECT_EQ(first.get_str("tool_item_id"), "tool_scrap_axe");
  EXPECT_EQ(first.get_str("facing_direction"), "north-east");  // from the feet (0, -30) up and right
  for (std::size_t i = 1; i < f.requests.actions.size(); ++i) {
    EXPECT_FALSE(f.requests.actions[i].contains("facing_direction")) << i;
  }
  ASSERT_EQ(f.faces.size(), 1U);
  EXPECT_DOUBLE_EQ(f.faces[0].lock, 0.7);  // held for one hit period
  EXPECT_DOUBLE_EQ(f.s().player.facing_angle, 45.0);

  // Another target: facing again, at once.
  f.frame(1.0 / 60.0, f.on_tree2);
  for (int i = 0; i < 10; ++i) f.frame(1.0 / 60.0, f.on_tree2);
  std::vector<std::string> facings;
  for (const Map& m : f.requests.actions) {
    if (m.contains("facing_direction")) facings.push_back(m.get_str("facing_direction"));
  }
  EXPECT_EQ(facings, (std::vector<std::string>{"north-east", "north-west"}));
}

TEST(HeldHarvest, AnEmptyHandSendsNoTool) {
  HeldHarvest f;
  f.ctl.left_press(f.view, f.on_tree1, f.mono);
  f.frame(0.016, f.on_tree1);
  ASSERT_EQ(f.count("harvest_start"), 1U);
  EXPECT_FALSE(f.requests.actions[0].contains("tool_item_id"));
}

TEST(HeldHarvest, LocalHitFeedbackOncePerHitPeriodPerTargetAndAtOnceOnANewTarget) {
  HeldHarvest f;
  f.ctl.left_press(f.view, f.on_tree1, f.mono);
  for (int i = 0; i < 60; ++i) f.frame(1.0 / 60.0, f.on_tree1);  // 1 s: hits at 0 and 0.7 s
  EXPECT_EQ(f.effects.count("play_harvest_sound tree"), 2U);
  EXPECT_EQ(f.effects.count("play_local_action throw_object"), 2U);
  ASSERT_TRUE(f.s().feedback.last_local_harvest);
  EXPECT_EQ(f.s().feedback.last_local_harvest->target_id, 1);
  EXPECT_EQ(f.s().feedback.last_local_harvest->resource_type, "tree");
  EXPECT_EQ(f.s().interaction.harvest_intent_target, 1);

  // The next request goes to the other tree: its hit is due at once.
  while (f.requests.actions.back().get_int("resource_id") != 2) f.frame(1.0 / 60.0, f.on_tree2);
  EXPECT_EQ(f.effects.count("play_harvest_sound tree"), 3U);
  EXPECT_EQ(f.s().feedback.last_local_harvest->target_id, 2);
  // The struck tree shakes when the swing lands, 0.1 s after the hit.
  const auto hit = f.s().feedback.harvest_fx_last_hit_by_target.find(2);
  ASSERT_NE(hit, f.s().feedback.harvest_fx_last_hit_by_target.end());
  EXPECT_DOUBLE_EQ(hit->second, f.mono + 0.1);
  for (int i = 0; i < 30; ++i) f.frame(1.0 / 60.0, f.on_tree2);
  EXPECT_EQ(f.effects.count("play_harvest_sound tree"), 3U);
}

TEST(HeldHarvest, NothingOutOfReachOrOverEmptyGround) {
  HeldHarvest f;
  f.ctl.left_press(f.view, {200, 200}, f.mono);
  for (int i = 0; i < 30; ++i) f.frame(1.0 / 60.0, {200, 200});
  EXPECT_EQ(f.count("harvest_start"), 0U);
  EXPECT_TRUE(f.effects.with_prefix("play_harvest_sound").empty());
}

TEST(HeldHarvest, ReleaseCancelsOnlyAHeldHarvest) {
  HeldHarvest f;
  f.ctl.left_release(f.view);
  EXPECT_EQ(f.count("harvest_cancel"), 0U);
  f.ctl.left_press(f.view, f.on_tree1, f.mono);
  f.frame(0.016, f.on_tree1);
  f.ctl.left_release(f.view);
  f.ctl.left_release(f.view);
  EXPECT_EQ(f.requests.action_types(), (std::vector<std::string>{"harvest_start", "harvest_cancel"}));
  EXPECT_FALSE(f.s().input.mouse_pressed);
  for (int i = 0; i < 30; ++i) f.frame(1.0 / 60.0, f.on_tree1);
  EXPECT_EQ(f.count("harvest_start"), 1U);
}

TEST(HeldHarvest, AnOpenOverlayPausesTheHarvestAndItsReleaseStillCancels) {
  HeldHarvest f;
  f.ctl.left_press(f.view, f.on_tree1, f.mono);
  f.frame(0.016, f.on_tree1);
  f.s().panels.overlay_visible = true;
  for (int i = 0; i < 30; ++i) f.frame(1.0 / 60.0, f.on_tree1);
  EXPECT_EQ(f.count("harvest_start"), 1U);
  f.ctl.left_release(f.view);  // the overlay consumed the release; the window still reports it
  EXPECT_EQ(f.count("harvest_cancel"), 1U);
}

TEST(HeldHarvest, AReleaseForgetsTheFacedTarget) {
  HeldHarvest f;
  for (int round = 0; round < 2; ++round) {
    f.ctl.left_press(f.view, f.on_tree1, f.mono);
    f.frame(0.016, f.on_tree1);
    f.ctl.left_release(f.view);
  }
  ASSERT_EQ(f.count("harvest_start"), 2U);
  EXPECT_TRUE(f.requests.actions[0].contains("facing_direction"));
  EXPECT_TRUE(f.requests.actions[2].contains("facing_direction"));
}

}  // namespace
}  // namespace morevanth::testing
