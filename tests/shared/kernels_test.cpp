#include "shared/kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace morevanth {
namespace {

const std::vector<double> SQUARE_X = {0, 1, 1, 0};
const std::vector<double> SQUARE_Y = {0, 0, 1, 1};

TEST(PointInPolygon, UnitSquareBorders) {
  struct Case {
    double x, y;
    bool inside;
  };
  const std::vector<Case> cases = {
      {0.5, 0.5, true}, {1, 0.5, true}, {0, 0.5, false},      {0.5, 0, false},    {0.5, 1, true},
      {1, 1, true},     {0, 0, false},  {1.0001, 0.5, false}, {-0.5, 0.5, false}, {0.5, 1.0001, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(point_in_polygon_inner(c.x, c.y, SQUARE_X, SQUARE_Y), c.inside) << c.x << "," << c.y;
}

TEST(PointInPolygon, ConcaveShapeAndDegenerateInput) {
  // A "U": the notch between x 1..2 above y 1 is outside.
  const std::vector<double> ux = {0, 3, 3, 2, 2, 1, 1, 0};
  const std::vector<double> uy = {0, 0, 3, 3, 1, 1, 3, 3};
  EXPECT_TRUE(point_in_polygon_inner(0.5, 2, ux, uy));
  EXPECT_FALSE(point_in_polygon_inner(1.5, 2, ux, uy));
  EXPECT_TRUE(point_in_polygon_inner(2.5, 2, ux, uy));
  EXPECT_TRUE(point_in_polygon_inner(1.5, 0.5, ux, uy));
  const std::vector<double> two = {0, 1};
  EXPECT_FALSE(point_in_polygon_inner(0.5, 0.5, two, two));
  EXPECT_FALSE(point_in_polygon_inner(0.5, 0.5, {}, {}));
}

TEST(BatchProbes, FirstInsideProbeWinsAndBoundingBoxFilters) {
  const std::vector<double> px = {5, -1, 0.5};
  const std::vector<double> py = {5, 0.5, 0.5};
  EXPECT_TRUE(batch_probes_in_polygon(px, py, 0, 1, 0, 1, SQUARE_X, SQUARE_Y));
  const std::vector<double> outside_x = {5, -1, 0};
  const std::vector<double> outside_y = {5, 0.5, 0.5};
  EXPECT_FALSE(batch_probes_in_polygon(outside_x, outside_y, 0, 1, 0, 1, SQUARE_X, SQUARE_Y));
  // A bounding box narrower than the polygon excludes a probe the polygon holds.
  const std::vector<double> one_x = {0.9};
  const std::vector<double> one_y = {0.5};
  EXPECT_TRUE(batch_probes_in_polygon(one_x, one_y, 0, 1, 0, 1, SQUARE_X, SQUARE_Y));
  EXPECT_FALSE(batch_probes_in_polygon(one_x, one_y, 0, 0.8, 0, 1, SQUARE_X, SQUARE_Y));
  EXPECT_FALSE(batch_probes_in_polygon({}, {}, 0, 1, 0, 1, SQUARE_X, SQUARE_Y));
}

// A 3 x 3 window of surface corners starting at tile (10, 20), all wasteland.
std::vector<std::int32_t> dry_corners() {
  return std::vector<std::int32_t>(3 * 3 * 4, 1);
}

TEST(TerrainSubsteps, SurfaceCorners) {
  const std::vector<std::int32_t> no_tiles;
  auto corners = dry_corners();
  // Start in tile (10, 21) and walk east 8 px per sub-step: tiles 10, 10, 10, 11, 11 ...
  const double sx = 10 * 32 + 4;
  const double sy = 21 * 32 + 16;
  EXPECT_EQ(terrain_check_substeps(sx, sy, 8, 0, 5, 32, 10, 20, 3, 3, no_tiles, corners, false), 5);
  // Water at one corner of tile (11, 21) (window row 1, column 1): the first sub-step
  // landing there is i = 3 (x = 324 + 32 = 356 -> tile 11).
  corners[(1 * 3 + 1) * 4 + 2] = 0;
  EXPECT_EQ(terrain_check_substeps(sx, sy, 8, 0, 5, 32, 10, 20, 3, 3, no_tiles, corners, false), 3);
  EXPECT_EQ(terrain_check_substeps(sx, sy, 8, 0, 3, 32, 10, 20, 3, 3, no_tiles, corners, false),
            3);  // never reached
  // The same move underground ignores corners.
  const std::vector<std::int32_t> floor_tiles(9, 0);
  EXPECT_EQ(terrain_check_substeps(sx, sy, 8, 0, 5, 32, 10, 20, 3, 3, floor_tiles, corners, true), 5);
  EXPECT_EQ(terrain_check_substeps(sx, sy, 8, 0, 0, 32, 10, 20, 3, 3, no_tiles, corners, false), 0);
}

TEST(TerrainSubsteps, UndergroundRockAndWindowEdges) {
  std::vector<std::int32_t> tiles(9, 0);
  tiles[0 * 3 + 2] = 1;  // rock at tile (12, 20)
  const std::vector<std::int32_t> no_corners;
  // Walk east along row 20 from tile 10: sub-steps at x = 330, 362, 394 (tile 12).
  EXPECT_EQ(terrain_check_substeps(298, 650, 32, 0, 4, 32, 10, 20, 3, 3, tiles, no_corners, true), 2);
  // West out of the window: not loaded, never blocks.
  EXPECT_EQ(terrain_check_substeps(330, 650, -40, 0, 6, 32, 10, 20, 3, 3, tiles, no_corners, true), 6);
  // Negative coordinates use floor, not truncation: x = -1 is tile -1.
  std::vector<std::int32_t> one_rock = {1};
  EXPECT_EQ(terrain_check_substeps(1, 5, -2, 0, 3, 32, -1, 0, 1, 1, one_rock, no_corners, true), 0);
  EXPECT_EQ(terrain_check_substeps(3, 5, -1, 0, 5, 32, -1, 0, 1, 1, one_rock, no_corners, true), 3);
  // Non-finite positions are outside every window.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(terrain_check_substeps(nan, 5, 1, 0, 3, 32, -1, 0, 1, 1, one_rock, no_corners, true), 3);
  // A grid smaller than its stated size is treated as absent.
  EXPECT_EQ(terrain_check_substeps(298, 650, 32, 0, 4, 32, 10, 20, 3, 4, tiles, no_corners, true), 4);
}

TEST(WaterGrid, NearestLowerLeftCorner) {
  std::vector<std::int32_t> grid(4 * 5, 1);
  EXPECT_EQ(water_grid_min_distance(grid, 4, 5, 0, 0, 10, 10, 32), WATER_NONE);
  EXPECT_GE(water_grid_min_distance(grid, 4, 5, 0, 0, 10, 10, 32), WATER_NONE_THRESHOLD);
  grid[2 * 5 + 3] = 0;  // tile (origin_x + 3, origin_y + 2)
  grid[0 * 5 + 0] = 0;  // tile (origin_x, origin_y)
  // Origin tile (-2, 5): the corners are (-64, 160) and (32, 224).
  EXPECT_DOUBLE_EQ(water_grid_min_distance(grid, 4, 5, -2, 5, -60, 163, 32), 16.0 + 9.0);
  EXPECT_DOUBLE_EQ(water_grid_min_distance(grid, 4, 5, -2, 5, 40, 224, 32), 64.0);
  EXPECT_EQ(water_grid_min_distance(grid, 0, 5, -2, 5, 0, 0, 32), WATER_NONE);
  EXPECT_EQ(water_grid_min_distance(grid, 5, 5, -2, 5, 0, 0, 32), WATER_NONE);  // grid too small
}

}  // namespace
}  // namespace morevanth
