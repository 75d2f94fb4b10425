/*
 * Checks the plane geometry helpers: distances, interpolation, the mapping from velocity or angle
 * to eight directions and back, and the shadow offset of a label. Directions are numbered
 * counter-clockwise in steps of 45 degrees from east, with y pointing up.
 */
#include "shared/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace morevanth {
namespace {

TEST(Geometry, DistancesAndLerp) {
  EXPECT_DOUBLE_EQ(distance(0, 0, 3, 4), 5.0);
  EXPECT_DOUBLE_EQ(distance_fast(-1, -1, 2, 3), 5.0);
  EXPECT_DOUBLE_EQ(distance_squared_fast(1, 2, 4, 6), 25.0);
  EXPECT_DOUBLE_EQ(lerp_fast(10, 20, 0.25), 12.5);
  EXPECT_DOUBLE_EQ(lerp_fast(10, 20, 1.5), 25.0);  // no clamping
  EXPECT_EQ(DIAGONAL_FACTOR, 1.0 / std::sqrt(2.0));
}

// No movement gives 6, south. The velocity (1, -0.5) points to about 333.4 degrees, just short of
// the 337.5 where east begins, hence 7.
TEST(Geometry, VelocityToDirectionIndex) {
  struct Case {
    double vx, vy;
    int index;
  };
  const std::vector<Case> cases = {
      {0, 0, 6},  {1, 0, 0},  {0, 1, 2},  {-1, -1, 5},  {1, 1, 1},    {-1, 0, 4},
      {0, -1, 6}, {1, -1, 7}, {-1, 1, 3}, {1, -0.1, 0}, {1, -0.5, 7}, {-200, 1e-9, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(velocity_to_direction_index(c.vx, c.vy), c.index) << c.vx << "," << c.vy;
}

// Each sector includes its lower edge, so 22.5 is already 1. Angles outside a full turn wrap: 405
// acts as 45, and -45 as 315.
TEST(Geometry, SectorBoundariesBelongCounterClockwise) {
  struct Case {
    double degrees;
    int index;
  };
  const std::vector<Case> cases = {{22.5, 1},  {22.4999, 0}, {67.5, 2}, {337.5, 0}, {337.4999, 7},
                                   {359.9, 0}, {0.0, 0},     {-45, 7},  {405, 1},   {292.5, 7}};
  for (const auto& c : cases) EXPECT_EQ(angle_degrees_to_direction_index(c.degrees), c.index) << c.degrees;
}

TEST(Geometry, DirectionNamesAndAngles) {
  EXPECT_EQ(direction_from_velocity(0, 0), "south");
  EXPECT_EQ(direction_from_velocity(0, 0, "east"), "east");
  EXPECT_EQ(direction_from_velocity(-3, 3), "north-west");
  // The third argument counts only at zero velocity; here the movement decides.
  EXPECT_EQ(direction_from_velocity(0, -5, "north"), "south");
  for (std::size_t i = 0; i < DIRECTION_INDEX_TO_STRING.size(); ++i) {
    EXPECT_DOUBLE_EQ(direction_to_angle_degrees(DIRECTION_INDEX_TO_STRING[i]), 45.0 * static_cast<double>(i));
  }
  // Unknown names fall back to the angle of south.
  EXPECT_DOUBLE_EQ(direction_to_angle_degrees("up"), 270.0);
  EXPECT_DOUBLE_EQ(direction_to_angle_degrees(""), 270.0);
}

TEST(Geometry, ShadowFollowsText) {
  struct Label {
    double x = 0, y = 0;
  };
  Label text{100, 50};
  Label shadow;
  sync_shadow_xy(text, &shadow);
  EXPECT_DOUBLE_EQ(shadow.x, 101);
  EXPECT_DOUBLE_EQ(shadow.y, 49);
  // Offsets start from the text, not from the shadow's last place: x becomes 100 + 2, not 101 + 2.
  sync_shadow_xy(text, &shadow, 2, 3);
  EXPECT_DOUBLE_EQ(shadow.x, 102);
  EXPECT_DOUBLE_EQ(shadow.y, 53);
  sync_shadow_xy(text, static_cast<Label*>(nullptr));  // no shadow: nothing happens
}

}  // namespace
}  // namespace morevanth
