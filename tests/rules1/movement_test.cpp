// Move correction, point tests and the standable-spot searches.
#include "server/rules/movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rules1/rules_fixture.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/hole.h"
#include "server/entities/resource_node.h"
#include "server/rules/move_nearby.h"
#include "shared/constants.h"

namespace morevanth::rules_test {
namespace {

constexpr double kTick = 1.0 / 60.0;

struct SubstepCase {
  double dx;
  double dy;
  int steps;
};

TEST(MoveSubsteps, OnePerPixelOfTheLongerComponentCappedAtTwenty) {
  const SubstepCase cases[] = {{3.0, 0.0, 3},    {3.0 + 1e-10, 0.0, 3},  {3.01, 0.0, 4},
                               {100.0, 0.0, 20}, {200.0 / 60.0, 0.0, 4}, {0.0, 0.0, 1},
                               {0.4, -0.2, 1},   {-3.01, 1.0, 4},        {1.0, -19.5, 20},
                               {0.0, 25.0, 20},  {1e300, 0.0, 20}};
  for (const auto& c : cases) EXPECT_EQ(move_substep_count(c.dx, c.dy), c.steps) << c.dx << ", " << c.dy;
}

class MovementTest : public RulesFixture {
 protected:
  void SetUp() override { make_area(0, 1); }

  // What one simulation step does to a player: move by velocity, then correct.
  void step(Player& p) {
    p.x += p.vx * kTick;
    p.y += p.vy * kTick;
    check_player_collision_after_move(ctx, p, kTick);
  }
};

TEST_F(MovementTest, FreeWalkKeepsTheWholeMove) {
  Player& p = add_player(100.0, 130.0);
  p.vx = 200.0;
  step(p);
  EXPECT_NEAR(p.x, 100.0 + 200.0 / 60.0, 1e-9);
  EXPECT_DOUBLE_EQ(p.y, 130.0);
}

TEST_F(MovementTest, WaterStopsTheMoveAtTheLastFreeSubstep) {
  set_tile(3, 3, 0, WATER);  // x 96..128, y 96..128; feet of a player at y 130 stand at y 100
  struct Case {
    double start_x;
    double expected_x;
  };
  // 4 sub-steps of 0.8333 px: the first one past x 96 is refused.
  const Case cases[] = {{95.5, 95.5}, {94.0, 94.0 + 2.0 * (200.0 / 60.0) / 4.0}, {90.0, 90.0 + 200.0 / 60.0}};
  for (const auto& c : cases) {
    Player& p = add_player(c.start_x, 130.0);
    p.vx = 200.0;
    step(p);
    EXPECT_NEAR(p.x, c.expected_x, 1e-9) << "from " << c.start_x;
    EXPECT_DOUBLE_EQ(p.vx, 200.0) << "velocity is kept for the next try";
  }
}

TEST_F(MovementTest, UnderwaterCornerOfANeighbourTileBlocksThroughCorners) {
  // Only the corner codes decide on the surface: a land tile with one water corner blocks.
  auto chunk = world.get_chunk(0, 0, 0);
  chunk->tile_corners[3][3].se = WATER;
  EXPECT_TRUE(_point_has_water(ctx, 100.0, 100.0, 0));
  EXPECT_FALSE(_point_has_water(ctx, 100.0, 140.0, 0));
}

TEST_F(MovementTest, UnloadedChunkDoesNotStopAWalkButRefusesSwitchesAndDrops) {
  // Loaded chunks span x -512..1024; the player walks east out of them.
  Player& p = add_player(1023.0, 130.0);
  p.vx = 200.0;
  step(p);
  EXPECT_NEAR(p.x, 1023.0 + 200.0 / 60.0, 1e-9);
  EXPECT_TRUE(_point_has_water(ctx, 1030.0, 100.0, 0));
  EXPECT_FALSE(_is_drop_location_valid(ctx, 1030.0, 100.0, 0));
  EXPECT_FALSE(_is_layer_switch_spot_walkable(ctx, 1030.0, 130.0, 0));
  EXPECT_TRUE(_is_drop_location_valid(ctx, 1000.0, 100.0, 0));
}

TEST_F(MovementTest, ResourceWallAndFurnitureBlockAWorkbenchDoesNot) {
  auto rock = std::make_unique<ResourceNode>(200.0, 100.0, "rock", 1);
  entities.add_entity(std::move(rock));
  set_wall(10, 3, 0, 1);  // x 320..352, y 96..128
  entities.add_entity(std::make_unique<FurnitureEntity>(500.0, 100.0, "furniture_chest"));
  entities.add_entity(std::make_unique<FurnitureEntity>(700.0, 100.0, "furniture_workbench"));

  EXPECT_TRUE(_point_collides_with_resources(ctx, 200.0, 100.0, 0));
  EXPECT_FALSE(_point_collides_with_resources(ctx, 200.0, 100.0, 1)) << "other layer";
  EXPECT_FALSE(_point_collides_with_resources(ctx, 230.0, 100.0, 0));
  EXPECT_TRUE(_point_collides_with_building_walls(ctx, 336.0, 110.0, 0));
  EXPECT_FALSE(_point_collides_with_building_walls(ctx, 336.0, 140.0, 0));
  EXPECT_TRUE(_point_collides_with_furniture(ctx, 500.0, 100.0, 0));
  EXPECT_FALSE(_point_collides_with_furniture(ctx, 700.0, 100.0, 0));

  struct Case {
    double start_x;
    double y;  // feet 30 px lower
    bool blocked;
  };
  // Each blocked walk ends on the third of its four sub-steps.
  const Case cases[] = {
      {182.0, 130.0, true}, {322.0, 140.0, true}, {478.0, 130.0, true}, {697.0, 130.0, false}};
  const double move = 200.0 / 60.0;
  for (const auto& c : cases) {
    Player& p = add_player(c.start_x, c.y);
    p.vx = 200.0;
    step(p);
    EXPECT_NEAR(p.x, c.blocked ? c.start_x + 3.0 * move / 4.0 : c.start_x + move, 1e-9)
        << "from " << c.start_x;
  }
}

TEST_F(MovementTest, WallsSideBySideHaveNoGapAtTheirSeams) {
  // Two walls stacked (x 320..352, y 96..160) and one beside the lower (x 352..384, y 96..128).
  set_wall(10, 3, 0, 1);
  set_wall(10, 4, 0, 1);
  set_wall(11, 3, 0, 1);
  struct Case {
    double x, y;
    bool blocks;
  };
  // clang-format off
  const Case cases[] = {
      {336.0, 110.0, true},   // deep in a piece
      {336.0, 126.0, true},   // 2 px below the stacked seam
      {336.0, 128.5, true},   // on it
      {336.0, 131.0, true},   // 3 px above it
      {351.0, 110.0, true},   // at the seam with the wall beside
      {352.0, 110.0, true},   // exactly on it
      {354.0, 110.0, true},
      {336.0, 100.0, false},  // an outer edge still lets a player 5 px in
      {323.0, 128.5, false},  // at the seam, but 3 px in from the outer west edge
      {368.0, 125.0, false},  // the east wall's north edge (nothing above it)
      {381.0, 110.0, false},  // its east edge
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(_point_collides_with_building_walls(ctx, c.x, c.y, 0), c.blocks) << c.x << ", " << c.y;
  }
  // A walk east along the stacked seam stops at the wall.
  Player& p = add_player(300.0, 128.5 + PLAYER_FEET_OFFSET_Y);
  p.vx = 200.0;
  for (int i = 0; i < 60; ++i) step(p);
  EXPECT_LT(p.x, 326.0);
}

TEST_F(MovementTest, DiagonalMoveIntoAWallStopsBothComponents) {
  set_wall(10, 3, 0, 1);
  Player& p = add_player(322.0, 140.0);  // feet at (322, 110), 3 px west of the wall's shape
  p.vx = 200.0;
  p.vy = 200.0;
  step(p);
  const double step_len = (200.0 / 60.0) / 4.0;
  EXPECT_NEAR(p.x, 322.0 + 3.0 * step_len, 1e-9);
  EXPECT_NEAR(p.y, 140.0 + 3.0 * step_len, 1e-9) << "no sliding: y stops with x";
}

TEST_F(MovementTest, OnlyUndecidedSurfaceHolesBlock) {
  struct Case {
    std::optional<bool> trough;
    double distance;
    int layer;
    bool blocks;
  };
  const Case cases[] = {{std::nullopt, 14.0, 0, true},
                        {std::nullopt, 14.5, 0, false},
                        {true, 5.0, 0, false},
                        {false, 5.0, 0, false},
                        {std::nullopt, 5.0, 1, false}};
  double x = -400.0;
  for (const auto& c : cases) {
    auto hole = std::make_unique<Hole>(x, 300.0, 1, c.trough);
    hole->layer_id = c.layer;
    entities.add_entity(std::move(hole));
    EXPECT_EQ(_point_collides_with_holes(ctx, x + c.distance, 300.0, c.layer), c.blocks)
        << "trough " << (c.trough ? (*c.trough ? "true" : "false") : "none") << " at " << c.distance;
    x += 150.0;
  }
  EXPECT_TRUE(_point_collides_with_holes(ctx, -400.0 + 150.0 * 2 + 5.0, 300.0, 0, true))
      << "finished included";
}

TEST_F(MovementTest, UndergroundRockBlocksAndCorrectionCanBeSwitchedOff) {
  make_area(1, 0);
  set_tile(3, 3, 1, ROCK);
  Player& p = add_player(95.5, 130.0, 1);
  p.vx = 200.0;
  step(p);
  EXPECT_DOUBLE_EQ(p.x, 95.5);

  ctx.server_collision = false;
  step(p);
  EXPECT_NEAR(p.x, 95.5 + 200.0 / 60.0, 1e-9);
}

TEST_F(MovementTest, LongMoveIsCutIntoTwentyStepsOfFive) {
  set_tile(6, 3, 0, WATER);  // x 192..224: the 20 steps of 5 px from x 100 reach it at step 19 (x 195)
  Player& p = add_player(100.0, 130.0);
  p.vx = 100.0 / kTick;
  step(p);
  EXPECT_NEAR(p.x, 190.0, 1e-9);
}

// The correction with obstacles kept per player between steps stops exactly
// where a fresh registry query stops, while obstacles appear in front of the
// walkers after their candidates were kept, and go again.
TEST_F(MovementTest, KeptObstaclesStopAWalkWhereTheRegistryQueryDoes) {
  make_area(0, 2);
  MoveNearby kept;
  Player& fresh = add_player(100.0, 140.0, 0, "fresh");
  Player& keeping = add_player(100.0, 140.0, 0, "keeping");
  std::int64_t obstacle = 0;            // none
  long long wall_tile = -1;             // none (the walk stays east of x 0)
  int stuck_by_kind[4] = {0, 0, 0, 0};  // rock, chest, hole, wall
  int obstacles_met = 0;
  for (int i = 0; i < 420; ++i) {
    // Every 40 steps something lands 20 px ahead of the feet (y 110); 15 steps later it goes.
    const double ahead = fresh.x + 20.0;
    switch (i % 40) {
      case 5:
        ++obstacles_met;
        switch ((i / 40) % 4) {
          case 0:
            obstacle = entities.add_entity(std::make_unique<ResourceNode>(ahead, 110.0, "rock", 1));
            break;
          case 1:
            obstacle =
                entities.add_entity(std::make_unique<FurnitureEntity>(ahead + 4.0, 110.0, "furniture_chest"));
            break;
          case 2:
            obstacle = entities.add_entity(std::make_unique<Hole>(ahead - 4.0, 110.0, 1, std::nullopt));
            break;
          default:
            wall_tile = static_cast<long long>(std::floor(ahead / TILE_SIZE));
            set_wall(wall_tile, 3, 0, 1);
        }
        break;
      case 20:
        if (obstacle != 0) entities.remove_entity(obstacle);
        if (wall_tile >= 0) set_wall(wall_tile, 3, 0, 0);
        obstacle = 0;
        wall_tile = -1;
        break;
      default:
        break;
    }
    for (Player* p : {&fresh, &keeping}) {
      p->vx = 200.0;
      p->x += p->vx * kTick;
    }
    const double before = fresh.x - fresh.vx * kTick;
    check_player_collision_after_move(ctx, fresh, kTick);
    check_player_collision_after_move(ctx, keeping, kTick, &kept);
    ASSERT_EQ(keeping.x, fresh.x) << "step " << i;
    ASSERT_EQ(keeping.y, fresh.y) << "step " << i;
    if (fresh.x == before && i % 40 >= 5 && i % 40 < 20) ++stuck_by_kind[(i / 40) % 4];
  }
  // Each kind stopped the walkers for a while, and they walked on after it went.
  EXPECT_EQ(obstacles_met, 11);
  for (int kind = 0; kind < 4; ++kind) EXPECT_GE(stuck_by_kind[kind], 2 * 5) << "kind " << kind;
  EXPECT_GT(fresh.x, 100.0 + 200.0);
  EXPECT_EQ(kept.size(), 1u);
  kept.forget(keeping.id);
  EXPECT_EQ(kept.size(), 0u);
}

TEST_F(MovementTest, NearestWalkableSearchesRingsInOrder) {
  // Base tile (2, 2) and its whole first ring are water except (1, 3) and (3, 1).
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) set_tile(2 + dx, 2 + dy, 0, WATER);
  }
  // Corner codes of neighbours touch too; give back land to the two free tiles
  // and keep every other first-ring tile blocked.
  set_tile(1, 3, 0, LAND);
  set_tile(3, 1, 0, LAND);
  const double x = 2 * 32 + 10.0;
  const double y = 2 * 32 + 10.0;
  EXPECT_FALSE(_find_nearest_walkable_xy(ctx, x, y, 0, 0).has_value()) << "limit 0 tests only the base tile";
  const auto hit = _find_nearest_walkable_xy(ctx, x, y, 0, 1);
  ASSERT_TRUE(hit.has_value());
  // Column -1 is tested first, row -1 before row +1: (1, 1) is water, (1, 3) is free.
  EXPECT_DOUBLE_EQ(hit->first, 1 * 32 + 16.0);
  EXPECT_DOUBLE_EQ(hit->second, 3 * 32 + 16.0);

  set_tile(2, 2, 0, LAND);
  const auto base = _find_nearest_walkable_xy(ctx, x, y, 0, 0);
  ASSERT_TRUE(base.has_value());
  EXPECT_DOUBLE_EQ(base->first, 80.0);
  EXPECT_DOUBLE_EQ(base->second, 80.0);
}

TEST_F(MovementTest, StandableAreaSamplesAGridAroundTheSpot) {
  make_area(1, 0);
  // Player at (256, 286): feet at (256, 256). Samples reach 100 px on each side.
  EXPECT_TRUE(_is_layer_switch_area_walkable(ctx, 256.0, 286.0, 1));
  set_tile(11, 8, 1, ROCK);  // x 352..384, y 256..288: the sample at +100 px, feet y 256
  EXPECT_TRUE(_is_layer_switch_spot_walkable(ctx, 256.0, 286.0, 1));
  EXPECT_FALSE(_is_layer_switch_area_walkable(ctx, 256.0, 286.0, 1));
  EXPECT_TRUE(_is_layer_switch_area_walkable(ctx, 256.0, 286.0, 1, 90.0, 90.0)) << "smaller square misses it";
  EXPECT_TRUE(_is_layer_switch_area_walkable(ctx, 256.0, 286.0, 1, 0.0, 0.0)) << "spot only";
}

}  // namespace
}  // namespace morevanth::rules_test
