// The placement preview's plan: which preview the item in hand shows, its
// status, its ghost picture and where, and when nothing shows.
#include "client/view/placement_preview.h"

#include <gtest/gtest.h>

#include "interaction_fixture.h"

namespace morevanth::testing {
namespace {

using Kind = PreviewPlan::Kind;

struct Preview : InteractionFixture {
  using InteractionFixture::InteractionFixture;
  // Plans afresh from the fixture's current state, so a test can change the item in hand or a flag
  // between two calls. A call can also change that state, as the drill test shows.
  PreviewPlan at(WorldPoint mouse) {
    return plan_placement_preview(s(), ctl.placement(), ctl.furniture_configs(), mouse);
  }
};

TEST(PlacementPreview, TheHammerShowsRedNearAndOrangeFar) {
  Preview f;  // feet at (0, -30); no chunk loaded: nothing to remove
  f.hold("tool_scrap_hammer");
  const PreviewPlan near = f.at({100, -20});
  EXPECT_EQ(near.kind, Kind::kHammer);
  EXPECT_EQ(near.status, PlaceStatus::kBlocked);
  EXPECT_TRUE(near.ghost.empty());
  // There is nothing to remove here either, so being too far away takes precedence over being
  // blocked.
  EXPECT_EQ(f.at({250, -20}).status, PlaceStatus::kTooFar);
}

TEST(PlacementPreview, NothingWhileAPanelIsOpenOrWithoutAPlacingItem) {
  Preview f;
  f.hold("tool_scrap_hammer");
  f.s().panels.overlay_visible = true;
  EXPECT_EQ(f.at({100, -20}).kind, Kind::kNone);
  f.s().panels.overlay_visible = false;
  f.hold("tool_scrap_axe");
  EXPECT_EQ(f.at({100, -20}).kind, Kind::kNone);
}

TEST(PlacementPreview, TheDrillPreviewHidesUndergroundAndRightAfterAPlacement) {
  Preview f;
  f.hold("tool_scrap_drill");
  const PreviewPlan shown = f.at({70, -20});
  EXPECT_EQ(shown.kind, Kind::kDrill);
  EXPECT_EQ(shown.status, PlaceStatus::kValid);
  EXPECT_DOUBLE_EQ(shown.square_size, 64.0);
  EXPECT_EQ(shown.ghost, "assets/sprites/drill_hole/drill_hole_success_ladder.png");
  f.s().interaction.drill_preview_suppressed = true;
  EXPECT_EQ(f.at({70, -20}).kind, Kind::kNone);
  f.hold("tool_scrap_axe");  // a frame without the drill lifts the suppression
  // Called for its side effect: planning with another item in hand clears the flag. The returned
  // plan is not needed.
  f.at({70, -20});
  EXPECT_FALSE(f.s().interaction.drill_preview_suppressed);
  f.hold("tool_scrap_drill");
  f.s().connection.layer_id = 1;
  // The suppression is gone by now, so it is the layer that hides the preview.
  EXPECT_EQ(f.at({70, -20}).kind, Kind::kNone);
}

TEST(PlacementPreview, AWallOverAnotherWallShowsItsTop) {
  Preview f(0, 100);
  Array walls(CHUNK_TILES, Value(0));
  // Tiles are stored row by row, so tile (x, y) is at y * CHUNK_SIZE + x.
  walls[1 * CHUNK_SIZE + 3] = Value(1);  // a wall at tile (3, 1)
  ClientChunk chunk(0, 0, nullptr, nullptr);
  const Value w(std::move(walls));
  chunk.set_wall_tiles(&w);
  f.s().chunks.loaded_chunks[ChunkKey{0, 0, 0}] = chunk;
  f.hold("building_brick_wall", 9);
  // With tiles of 32 px, (101, 69) is in tile (3, 2), directly above the wall at (3, 1). The last
  // check uses tile (4, 2), which has no wall under it and gets the plain picture.
  const PreviewPlan above = f.at({3 * 32 + 5, 2 * 32 + 5});
  EXPECT_EQ(above.kind, Kind::kBuilding);
  EXPECT_EQ(above.ghost, "assets/building/walls/brick/brick_wall_top.png");
  EXPECT_TRUE(above.ghost_bottom_on_tile);
  EXPECT_EQ(f.at({4 * 32 + 5, 2 * 32 + 5}).ghost, "assets/building/walls/brick/brick_wall.png");
}

TEST(PlacementPreview, FurnitureShowsItsFacingPictureLiftedAndScaled) {
  Preview f;
  f.ctl.furniture_configs().set("furniture_smelter", FurnitureConfig{{"S", "E", "N", "W"}, 12.0, 1.5});
  f.hold("furniture_smelter");
  // The direction picks the picture, here the one ending in _E.
  f.s().interaction.furniture_direction = "E";
  const PreviewPlan plan = f.at({70, -20});
  EXPECT_EQ(plan.kind, Kind::kFurniture);
  EXPECT_EQ(plan.ghost, "assets/building/furniture/scrap_furnace/scrap_furnace_E.png");
  // The mouse at y -20 is in the tile row from -32 to 0, whose centre is -16. The configured
  // offset of 12 lifts the picture to -4.
  EXPECT_DOUBLE_EQ(plan.ghost_centre.y, -16 + 12.0);
  EXPECT_DOUBLE_EQ(plan.ghost_scale, 1.5);
  EXPECT_EQ(plan.status, PlaceStatus::kValid);
}

}  // namespace
}  // namespace morevanth::testing
