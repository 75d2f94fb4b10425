// What the mouse points at and what is within reach: the harvest target with
// its ground point and visible-pixel tests, automatic pickup, the interact key
// (ladder before furniture, chest or smelter panels), hover and the per-frame
// reach fields.
#include <gtest/gtest.h>

#include "interaction_fixture.h"

namespace morevanth::testing {
namespace {

// Position is the centre of the tree's picture. The ground point lies 42 px lower because row 90
// of the mask, where the tree meets the ground, is 42 rows below the middle row 48.
struct TreeAt {
  std::int64_t id;
  double x, y;
};

// One mouse position over a set of trees; an empty `expected` means that no tree may be harvested.
struct HarvestCase {
  const char* name;
  std::vector<TreeAt> trees;
  WorldPoint mouse;
  std::optional<std::int64_t> expected;
};

// The player stands at (0, 0): its feet are at (0, -30). A tree centred at
// (x, y) meets the ground at (x, y - 42).
TEST(HarvestTarget, PicksTheTreeWhoseGroundPointIsInReachAndWhosePixelIsUnderTheMouse) {
  // With y = 12 the ground point is at y = -30, level with the feet, so a tree's x is also its
  // distance from them. Row 2 of the tree at (0, 12) is at y = 12 + 48 - 2.5 = 57.5, hence 87.5 px
  // above the ground point. In the last two cases the mouse at (28.5, 29.5) is also on column 10,
  // row 30 of the tree at x = 50, which is opaque, so both trees qualify and distance decides;
  // swapping the ids rules out the id or list order as the reason.
  const std::vector<HarvestCase> cases = {
      {"trunk 85 px from the feet, crown under the mouse",
       {{1, 85, 12}},
       tree_pixel(85, 12, 20, 20),
       std::nullopt},
      {"trunk 75 px from the feet", {{1, 75, 12}}, tree_pixel(75, 12, 20, 20), 1},
      {"transparent gap between branches", {{1, 40, 12}}, tree_pixel(40, 12, 44, 20), std::nullopt},
      {"opaque pixel beside the gap", {{1, 40, 12}}, tree_pixel(40, 12, 38, 20), 1},
      {"alpha 10 is not visible", {{1, 40, 12}}, tree_pixel(40, 12, 10, 5), std::nullopt},
      {"crown top 87.5 px above the ground point", {{1, 0, 12}}, tree_pixel(0, 12, 32, 2), std::nullopt},
      {"crown 77.5 px above the ground point", {{1, 0, 12}}, tree_pixel(0, 12, 32, 12), 1},
      {"outside the picture", {{1, 40, 12}}, {40 + 33, 12}, std::nullopt},
      {"nearest ground point of two wins", {{1, 40, 12}, {2, 50, 12}}, tree_pixel(40, 12, 20, 30), 1},
      {"nearest ground point of two wins, ids swapped",
       {{2, 40, 12}, {1, 50, 12}},
       tree_pixel(40, 12, 20, 30),
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InteractionFixture f;
    Array entities;
    for (const auto& t : c.trees) entities.push_back(resource(t.id, t.x, t.y));
    f.world(std::move(entities));
    EXPECT_EQ(harvest_target_at(f.s(), c.mouse), c.expected);
  }
}

// Rock and tree share one spot, in reach and with an opaque pixel under the mouse, so the empty
// result can come just from the rock's lack of art and the tree's lack of a variant.
TEST(HarvestTarget, NeedsTheResourcesArtAndAVariant) {
  InteractionFixture f;
  Map rock = resource(1, 40, 12, "rock");
  Map no_variant = resource(2, 40, 12);
  no_variant.set("variant_id", nullptr);
  f.world({rock, no_variant});
  EXPECT_EQ(harvest_target_at(f.s(), tree_pixel(40, 12, 20, 20)), std::nullopt);
  f.s().resource_art.set("rocks", 1, tree_art());  // a folder name is read as its singular
  EXPECT_EQ(harvest_target_at(f.s(), tree_pixel(40, 12, 20, 20)), 1);
}

TEST(HarvestTarget, AShortAlphaMaskCountsAsAHitNotAMiss) {
  InteractionFixture f;
  ResourceArtInfo art = tree_art();
  // The pixel tested below, column 44 of row 20, has index 20 * 64 + 44 = 1324, far past the 10
  // entries kept. It lies in the gap, so the full mask would give a miss here.
  art.alpha.resize(10);  // unreadable beyond the first pixels
  f.s().resource_art.set("tree", 1, art);
  f.world({resource(1, 40, 12)});
  EXPECT_EQ(harvest_target_at(f.s(), tree_pixel(40, 12, 44, 20)), 1);
}

TEST(HarvestTarget, WithoutAHorizonTheBottomMiddleOfThePictureIsTheGround) {
  ResourceArtInfo art = tree_art();
  art.horizon.reset();
  const WorldPoint ground = resource_ground_point(art, 100, 200);
  EXPECT_DOUBLE_EQ(ground.x, 100);
  // Half the height of 96 below the centre: 200 - 48 = 152. With the horizon at row 90 it would be
  // 158.
  EXPECT_DOUBLE_EQ(ground.y, 152);
}

TEST(AutoPickup, RequestsTheNearestItemThenWaitsAFifthOfASecond) {
  InteractionFixture f;
  // The farther item comes first in the list, so taking the first one found would request 31.
  f.world({item(31, 35, 0), item(30, 30, 0)});
  f.frame(0.016);
  ASSERT_EQ(f.requests.action_types(), std::vector<std::string>{"pickup_item"});
  EXPECT_EQ(f.requests.actions[0].get_int("entity_id"), 30);
  EXPECT_EQ(f.s().feedback.pending_pickup_entity_id, 30);
  EXPECT_DOUBLE_EQ(f.s().feedback.pending_pickup_requested_at, f.mono);
  for (int i = 0; i < 11; ++i) f.frame(0.016);  // 0.176 s later
  EXPECT_EQ(f.count("pickup_item"), 1U);
  // Now 0.206 s after the first request. The item is still in the mirrored world, as no update
  // removed it, so it is requested again.
  f.frame(0.03);
  EXPECT_EQ(f.count("pickup_item"), 2U);
}

TEST(AutoPickup, ReachesFartherAboveAndBelowThanBeside) {
  struct Case {
    double x, y;
    bool picked;
  };
  // Offsets are from the player's position (0, 0), not from the feet. 55 px is accepted straight
  // up and down but refused sideways, so a single radius can't replace this test; (30, 31) is
  // about 43 px away diagonally.
  for (const Case c : {Case{0, 55, true}, Case{0, -55, true}, Case{55, 0, false}, Case{-55, 0, false},
                       Case{40, 0, true}, Case{0, 61, false}, Case{30, 31, true}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    InteractionFixture f;
    f.world({item(30, c.x, c.y)});
    f.frame(0.016);
    EXPECT_EQ(f.count("pickup_item"), c.picked ? 1U : 0U);
  }
}

TEST(AutoPickup, NotWhileTheInventoryPanelIsOpenOrDisconnected) {
  InteractionFixture f;
  f.world({item(30, 10, 0)});
  f.s().panels.inventory_open = true;
  // Longer than the 0.2 s wait between requests, so the open panel, and after it the lost
  // connection, is what holds the pickup back, not the pace.
  f.frame(0.3);
  f.s().panels.inventory_open = false;
  f.requests.is_connected = false;
  f.frame(0.3);
  EXPECT_EQ(f.count("pickup_item"), 0U);
  f.requests.is_connected = true;
  f.frame(0.3);
  EXPECT_EQ(f.count("pickup_item"), 1U);
}

TEST(Ping, EveryTwoSecondsWhileTheInventoryPanelIsClosed) {
  InteractionFixture f;
  // 1.9 s in total, just short of the period; the next frame brings it to 2.01 s.
  for (int i = 0; i < 10; ++i) f.frame(0.19);
  EXPECT_EQ(f.requests.pings, 0);
  f.frame(0.11);
  EXPECT_EQ(f.requests.pings, 1);
  f.s().panels.inventory_open = true;
  // Three seconds, more than a whole period, pass without a second ping.
  for (int i = 0; i < 30; ++i) f.frame(0.1);
  EXPECT_EQ(f.requests.pings, 1);
}

// Feet at (0, -30).
TEST(Interact, ALadderWithinReachComesBeforeTheChest) {
  InteractionFixture f;
  // The ladder is 25 px and the chest 30 px from the feet. Both are in reach and both nearby
  // fields get filled, so the choice is left to `interact`.
  f.world({hole(5, 25, -30, true), furniture(6, 0, 0, "furniture_chest")});
  f.frame(0.016);
  EXPECT_EQ(f.s().interaction.nearby_ladder_hole_id, 5);
  EXPECT_EQ(f.s().interaction.nearby_furniture_id, 6);
  EXPECT_TRUE(f.ctl.interact(f.view));
  ASSERT_EQ(f.requests.action_types(), std::vector<std::string>{"hole_use"});
  EXPECT_EQ(f.requests.actions[0].get_int("hole_id"), 5);
  EXPECT_FALSE(f.s().panels.overlay_visible);
}

TEST(Interact, HolesWithoutALadderOnThisLayerOrOutOfReachLeaveTheChest) {
  // The `trough` value tells the holes apart: true has a ladder, false is filled, and a missing
  // key means the dig is unfinished. `hole()` leaves the key out when the value is nil.
  const std::vector<std::pair<const char*, Map>> holes = {
      {"filled hole", hole(5, 25, -30, false)},
      {"hole still being drilled", hole(5, 25, -30)},
      {"ladder 31 px away", hole(5, 31, -30, true)},
      {"ladder on the other layer", hole(5, 25, -30, true, 0.0, 1)},
  };
  for (const auto& [name, h] : holes) {
    SCOPED_TRACE(name);
    InteractionFixture f;
    f.world({h, furniture(6, 0, 0, "furniture_chest")});
    f.frame(0.016);
    EXPECT_EQ(f.s().interaction.nearby_ladder_hole_id, std::nullopt);
    EXPECT_TRUE(f.ctl.interact(f.view));
    EXPECT_EQ(f.requests.action_types(), std::vector<std::string>{"furniture_open"});
  }
}

TEST(Interact, OpensTheChestOrSmelterPanelAndNothingForOtherFurniture) {
  struct Case {
    const char* furniture_id;
    const char* mode;  // "" : nothing opens
  };
  for (const Case c : {Case{"furniture_chest", "chest"}, Case{"furniture_smelter", "furnace"},
                       Case{"furniture_workbench", ""}, Case{"furniture_battery", ""}}) {
    SCOPED_TRACE(c.furniture_id);
    InteractionFixture f;
    // Expanded beforehand, so that the check below shows the opening panel collapsing it.
    f.s().panels.minimap_expanded = true;
    // 60 px from the feet, inside the furniture reach, so the kind of furniture alone decides
    // whether a panel opens.
    f.world({furniture(9, 60, -30, c.furniture_id)});
    f.frame(0.016);
    const bool opens = std::string_view(c.mode) != "";
    EXPECT_EQ(f.ctl.interact(f.view), opens);
    EXPECT_EQ(f.s().panels.overlay_visible, opens);
    if (!opens) {
      EXPECT_TRUE(f.requests.actions.empty());
      continue;
    }
    EXPECT_TRUE(f.s().panels.inventory_open);
    EXPECT_EQ(f.s().panels.overlay_tab, "inventory");
    EXPECT_EQ(f.s().panels.inventory_mode, c.mode);
    EXPECT_EQ(f.s().panels.active_furniture_id, 9);
    EXPECT_FALSE(f.s().panels.minimap_expanded);
    ASSERT_EQ(f.requests.action_types(), std::vector<std::string>{"furniture_open"});
    EXPECT_EQ(f.requests.actions[0].get_int("entity_id"), 9);
  }
}

TEST(Interact, FurnitureReachIsEightyPixelsFromTheFeetOnThisLayer) {
  InteractionFixture f;
  // The first chest is one pixel too far; the second stands right at the feet but on layer 1,
  // while the player is on layer 0.
  f.world({furniture(1, 81, -30, "furniture_chest"), furniture(2, 0, -30, "furniture_chest", 1)});
  f.frame(0.016);
  EXPECT_EQ(f.s().interaction.nearby_furniture_id, std::nullopt);
  EXPECT_FALSE(f.ctl.interact(f.view));
  // Exactly 80 px still counts as in reach. The new snapshot replaces both earlier chests.
  f.world({furniture(1, 80, -30, "furniture_chest")});
  f.frame(0.016);
  EXPECT_EQ(f.s().interaction.nearby_furniture_id, 1);
}

TEST(Interact, NothingWithoutAConnection) {
  InteractionFixture f;
  f.world({hole(5, 0, -30, true)});
  f.requests.is_connected = false;
  EXPECT_FALSE(f.ctl.interact(f.view));
  EXPECT_TRUE(f.requests.actions.empty());
}

TEST(Hover, ResourceUnderTheMouseAtAnyRangeAndFurnitureByItsRectangle) {
  InteractionFixture f;
  // The tree is hundreds of pixels away: hovering reports it all the same, while the reach flag
  // and the harvest cursor stay off.
  f.world({resource(1, 500, 500), furniture(2, -300, 0, "furniture_workbench")});
  f.frame(0.016, tree_pixel(500, 500, 20, 20));
  EXPECT_EQ(f.s().interaction.hover_resource_id, 1);
  EXPECT_FALSE(f.s().interaction.harvest_target_in_reach);
  EXPECT_FALSE(f.ctl.harvest_cursor());
  // Recomputed at most every 0.1 s.
  f.frame(0.05, {-300 + 31, 31});
  EXPECT_EQ(f.s().interaction.hover_resource_id, 1);
  // 0.11 s since the last computation, so the hover moves on to the workbench. The mouse is 31 px
  // off its centre on both axes, still inside the rectangle; 33 px to the side, as in the next
  // step, is outside.
  f.frame(0.06, {-300 + 31, 31});
  EXPECT_EQ(f.s().interaction.hover_resource_id, std::nullopt);
  EXPECT_EQ(f.s().interaction.hover_furniture_id, 2);
  f.frame(0.11, {-300 + 33, 0});
  EXPECT_EQ(f.s().interaction.hover_furniture_id, std::nullopt);
}

TEST(Hover, ThePickaxeCursorFollowsAHarvestTargetButNotOverTheOverlay) {
  InteractionFixture f;
  f.world({resource(1, 40, 12)});
  f.frame(0.11, tree_pixel(40, 12, 20, 20));
  EXPECT_TRUE(f.ctl.harvest_cursor());
  f.s().panels.overlay_visible = true;
  // Mouse and tree are unchanged and the hover interval has passed again, so the overlay alone
  // turns the cursor off.
  f.frame(0.11, tree_pixel(40, 12, 20, 20));
  EXPECT_FALSE(f.ctl.harvest_cursor());
}

}  // namespace
}  // namespace morevanth::testing
