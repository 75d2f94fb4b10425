// The client's feet-point tests and its sub-stepped move on hand-made shapes:
// terrain of loaded and unloaded chunks, the expanded resource test, walls,
// furniture with every facing (an unknown one falls back as on the server),
// holes still being drilled, no sliding, the sub-step rule and input that is
// not a usable position.
#include "client/view/movement_prediction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client_core/view_fixture.h"
#include "shared/geometry.h"
#include "shared/kernels.h"

namespace morevanth {
namespace {

using testing::ViewFixture;

CollisionOutline square(double x0, double y0, double x1, double y1) {
  return *CollisionOutline::from(ShapePolygon{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

Array grid(int value) {
  return Array(CHUNK_SIZE, Value(Array(CHUNK_SIZE, Value(value))));
}

Array corner_grid(int value) {
  Array rows;
  for (int r = 0; r < CHUNK_SIZE; ++r) {
    Array row;
    for (int c = 0; c < CHUNK_SIZE; ++c) row.push_back(Array{value, value, value, value});
    rows.push_back(std::move(row));
  }
  return rows;
}

struct Prediction : ::testing::Test {
  ViewFixture f;
  MovementShapes shapes;

  Prediction() {
    f.apply(testing::welcome(0.0, 0.0));
    // A tree whose trunk is the 20 x 10 box at image (86..106, 164..174): in
    // the world x -10..10, y -78..-68 around a tree at the origin.
    ObjectShapes trees;
    trees.outlines.emplace(1, square(86, 164, 106, 174));
    trees.sizes.emplace(1, ImageSize{192, 192});
    shapes.set_resource_shapes("trees", std::move(trees));
    shapes.set_wall(0, square(0, 32, 32, 64), {32, 64});
    shapes.set_wall(1, square(0, 32, 32, 64), {32, 64});
    // A chest: south tile 0 (wide), east tile 1 (narrow).
    shapes.set_furniture("scrap_chest", {{"S", 0}, {"E", 1}},
                         {{0, square(10, 30, 54, 50)}, {1, square(27, 30, 37, 50)}});
  }
  // One chunk (0, 0) of the current layer, land everywhere unless changed.
  void chunk(Array tiles, Array corners, Array walls = {}) {
    Map payload{{"tiles", std::move(tiles)},
                {"corners", std::move(corners)},
                {"floor_tiles", Array{}},
                {"wall_tiles", std::move(walls)}};
    f.apply(Map{{"type", "chunk_data"},
                {"layer_id", f.s().connection.layer()},
                {"chunks", Map{{"0,0", std::move(payload)}}}});
  }
  void entities(Array list) { f.apply(testing::state_update(std::move(list))); }
};

TEST_F(Prediction, TerrainBlocksOnlyWhereLoaded) {
  Array corners = corner_grid(1);
  corners[3].as_array()->at(5) = Array{1, 1, 0, 1};  // tile (5, 3) has one water corner
  chunk(grid(1), std::move(corners));
  EXPECT_TRUE(client_point_has_water(f.s(), 5 * 32 + 1, 3 * 32 + 1));
  EXPECT_FALSE(client_point_has_water(f.s(), 6 * 32 + 1, 3 * 32 + 1));
  EXPECT_FALSE(client_point_has_water(f.s(), -5.0, 3 * 32 + 1));  // chunk (-1, 0) is not loaded
  // Walking east at the water tile stops before the feet probe, 1 px ahead,
  // enters it: the last free sub-step (4 of 0.83 px per 1/60 s frame).
  PredictedMove m{100.0, 3 * 32 + 16 + 30, false};
  for (int i = 0; i < 60 && !m.blocked; ++i) {
    m = client_predict_move_no_slide(f.s(), shapes, m.x, m.y, 200, 0, 1.0 / 60.0);
  }
  EXPECT_TRUE(m.blocked);
  EXPECT_LT(m.x + 1.0, 160.0);
  EXPECT_GE(m.x + 1.0 + 200.0 / 60.0 / 4.0, 160.0);
  // With no chunk under the player it walks freely.
  const PredictedMove free = client_predict_move_no_slide(f.s(), shapes, -100.0, -100.0, -200, 0, 0.1);
  EXPECT_FALSE(free.blocked);
  EXPECT_DOUBLE_EQ(free.x, -120.0);
}

TEST_F(Prediction, UndergroundRockBlocks) {
  f.view.apply_layer_change(1);
  Array tiles = grid(0);
  tiles[2].as_array()->at(2) = 1;
  chunk(std::move(tiles), corner_grid(0));
  EXPECT_TRUE(client_point_has_water(f.s(), 80.0, 80.0));
  EXPECT_FALSE(client_point_has_water(f.s(), 40.0, 80.0));
}

TEST_F(Prediction, ExpandedResourceTestKeepsTheMarginAndSkipsWhatCannotBlock) {
  entities({testing::resource(1, 0.0, 0.0, "trees"), testing::resource(2, 300.0, 0.0, "toxic_crystal")});
  // Inside the trunk, 5 px off it (within the margin), 7 px off it.
  EXPECT_TRUE(client_point_collides_with_resources(f.s(), shapes, 0.0, -73.0));
  EXPECT_FALSE(client_point_collides_with_resources(f.s(), shapes, 15.0, -73.0));
  EXPECT_TRUE(client_point_collides_with_resources_expanded(f.s(), shapes, 15.0, -73.0, 6.0));
  EXPECT_FALSE(client_point_collides_with_resources_expanded(f.s(), shapes, 17.0, -73.0, 6.0));
  // Diagonal probes reach margin x sqrt(2) away.
  EXPECT_TRUE(client_point_collides_with_resources_expanded(f.s(), shapes, 15.0, -63.0, 6.0));
  EXPECT_FALSE(client_point_collides_with_resources_expanded(f.s(), shapes, 300.0, 0.0, 6.0));
}

TEST_F(Prediction, WallsUseTheMiddlePieceOverAnotherWallAndTheFiveProbes) {
  Array walls = grid(0);
  walls[3].as_array()->at(3) = 1;
  chunk(grid(1), corner_grid(1), std::move(walls));
  EXPECT_TRUE(client_point_collides_with_building_walls(f.s(), shapes, 100.0, 100.0, 6.0));
  EXPECT_TRUE(
      client_point_collides_with_building_walls(f.s(), shapes, 91.0, 100.0, 6.0));  // 5 px west of the tile
  EXPECT_FALSE(client_point_collides_with_building_walls(f.s(), shapes, 89.0, 100.0, 0.0));
  EXPECT_FALSE(client_point_collides_with_building_walls(f.s(), shapes, 85.0, 100.0, 6.0));  // 11 px off
}

TEST_F(Prediction, FurnitureByFacingWithTheServersFallback) {
  struct Case {
    const char* direction;
    double x;  // feet x probed at the chest's height
    bool hit;
  };
  // S is wide (x -22..22 around the chest), E narrow (-5..5); a missing or
  // unknown facing uses S's tile as the server does (tile 0).
  for (const Case& k : {Case{"S", 18, true}, Case{"E", 18, false}, Case{"E", 3, true}, Case{"", 18, true},
                        Case{"Q", 18, true}}) {
    SCOPED_TRACE(std::string(k.direction) + " " + std::to_string(k.x));
    Map chest{{"id", 3},   {"type", 7},     {"x", 0.0},
              {"y", 0.0},  {"layer_id", 0}, {"furniture_id", "furniture_chest"},
              {"vx", 0.0}, {"vy", 0.0}};
    if (*k.direction != '\0') chest.set("direction", k.direction);
    entities({Value(chest)});
    EXPECT_EQ(client_point_collides_with_furniture(f.s(), shapes, k.x, -8.0, 0.0), k.hit);
  }
  Map bench{{"id", 4},  {"type", 7},     {"x", 0.0},
            {"y", 0.0}, {"layer_id", 0}, {"furniture_id", "furniture_workbench"}};
  entities({Value(bench)});
  EXPECT_FALSE(client_point_collides_with_furniture(f.s(), shapes, 0.0, -8.0, 6.0));
}

TEST_F(Prediction, HolesBeingDrilledBlockLikeOnTheServer) {
  auto hole = [](std::int64_t id, double x, Value trough) {
    return Map{{"id", id},
               {"type", 6},
               {"x", x},
               {"y", 0.0},
               {"layer_id", 0},
               {"frame", 3},
               {"trough", std::move(trough)}};
  };
  Map absent{{"id", 9}, {"type", 6}, {"x", 200.0}, {"y", 0.0}, {"layer_id", 0}};
  entities({Value(hole(1, 0.0, Value())), Value(hole(2, 100.0, Value(true))),
            Value(hole(3, -100.0, Value(false))), Value(absent)});
  EXPECT_TRUE(client_point_collides_with_holes(f.s(), 14.0, 0.0));  // the radius is inclusive
  EXPECT_FALSE(client_point_collides_with_holes(f.s(), 14.01, 0.0));
  EXPECT_FALSE(client_point_collides_with_holes(f.s(), 100.0, 0.0));   // a ladder
  EXPECT_FALSE(client_point_collides_with_holes(f.s(), -100.0, 0.0));  // filled
  EXPECT_TRUE(client_point_collides_with_holes(f.s(), 200.0, 5.0));    // no outcome field yet
  // Walking at the hole stops before it; walking away from inside it is free.
  const PredictedMove in = client_predict_move_no_slide(f.s(), shapes, -40.0, 30.0, 200, 0, 0.2);
  EXPECT_TRUE(in.blocked);
  EXPECT_LT(in.x, -14.0);
  const PredictedMove out = client_predict_move_no_slide(f.s(), shapes, 5.0, 30.0, 200, 0, 0.1);
  EXPECT_FALSE(out.blocked);
  EXPECT_DOUBLE_EQ(out.x, 25.0);
  // Underground holes never block.
  f.view.apply_layer_change(1);
  EXPECT_FALSE(client_point_collides_with_holes(f.s(), 0.0, 0.0));
}

TEST_F(Prediction, DiagonalIntoATrunkStopsWithoutSliding) {
  entities({testing::resource(1, 0.0, 0.0, "tree")});
  const double vx = 200 * DIAGONAL_FACTOR;
  const double vy = vx;
  double x = -40.0, y = -110.0 + 30.0;  // feet south-west of the trunk
  PredictedMove m{x, y, false};
  for (int i = 0; i < 60 && !m.blocked; ++i)
    m = client_predict_move_no_slide(f.s(), shapes, m.x, m.y, vx, vy, 1.0 / 60.0);
  ASSERT_TRUE(m.blocked);
  // Both axes stopped together: still on the diagonal it started on.
  EXPECT_NEAR(m.x - x, m.y - y, 1e-9);
  const PredictedMove again = client_predict_move_no_slide(f.s(), shapes, m.x, m.y, vx, vy, 1.0 / 60.0);
  EXPECT_TRUE(again.blocked);
  EXPECT_EQ(again.x, m.x);
  EXPECT_EQ(again.y, m.y);
}

TEST_F(Prediction, ALongFrameMovesInTwentySubStepsAndAStartInsideAnOutlineCanLeave) {
  const PredictedMove m = client_predict_move_no_slide(f.s(), shapes, 0.0, 0.0, 200, 0, 0.2);
  EXPECT_FALSE(m.blocked);
  EXPECT_DOUBLE_EQ(m.x, 40.0);
  EXPECT_EQ(move_substep_count(40.0, 0.0), 20);
  // A trunk 2 px thin, crossed in one 5 px sub-step of a very long frame.
  ObjectShapes thin;
  thin.outlines.emplace(1, square(95, 160, 97, 180));
  thin.sizes.emplace(1, ImageSize{192, 192});
  shapes.set_resource_shapes("trees", std::move(thin));
  entities({testing::resource(1, 0.0, 0.0, "tree")});
  const PredictedMove through = client_predict_move_no_slide(f.s(), shapes, -60.0, -40.0, 200, 0, 0.5);
  EXPECT_TRUE(through.blocked);
  EXPECT_LT(through.x, 0.0);
  // Standing inside the trunk's margin (a spot the server accepts), every move
  // leading away is free, every move into it stopped.
  const double fx = -5.0, fy = -40.0;  // 6 px west of the 2 px trunk, feet inside the margin
  EXPECT_FALSE(client_predict_move_no_slide(f.s(), shapes, fx, fy, -200, 0, 0.05).blocked);
  EXPECT_TRUE(client_predict_move_no_slide(f.s(), shapes, fx + 3.5, fy, 200, 0, 0.05).blocked);
}

TEST_F(Prediction, UnusablePositionsAndVelocitiesMoveNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y, vx, vy, dt;
  };
  for (const Case& k : {Case{nan, 0, 200, 0, 0.1}, Case{0, inf, 200, 0, 0.1}, Case{1e15, 0, 200, 0, 0.1},
                        Case{0, 0, nan, 0, 0.1}, Case{0, 0, 200, 0, nan}, Case{0, 0, 200, 0, -1}}) {
    const PredictedMove m = client_predict_move_no_slide(f.s(), shapes, k.x, k.y, k.vx, k.vy, k.dt);
    EXPECT_FALSE(m.blocked);
    EXPECT_TRUE((std::isnan(k.x) && std::isnan(m.x)) || m.x == k.x);
  }
  // A move far beyond walking speed neither builds a huge window nor breaks:
  // twenty long sub-steps, the terrain read one by one.
  chunk(grid(1), corner_grid(1));
  const PredictedMove far = client_predict_move_no_slide(f.s(), shapes, 0.0, 0.0, 1e7, 1e7, 0.25);
  EXPECT_FALSE(far.blocked);
  EXPECT_DOUBLE_EQ(far.x, 2.5e6);
  EXPECT_FALSE(client_point_collides(f.s(), shapes, 2e12, 0.0));
}

}  // namespace
}  // namespace morevanth
