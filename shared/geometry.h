// Distances, interpolation and the eight-direction convention of characters.
// Angles are measured from east, counter-clockwise, with y pointing north.
#pragma once

#include <array>
#include <cmath>
#include <string_view>

namespace morevanth {

// Scale applied to both components of a diagonal velocity: 1.0 / sqrt(2.0) as
// computed in double precision (one ulp below the correctly rounded 1/sqrt(2)).
inline constexpr double DIAGONAL_FACTOR = 0.7071067811865475;

inline constexpr std::array<std::string_view, 8> DIRECTION_INDEX_TO_STRING = {
    "east", "north-east", "north", "north-west", "west", "south-west", "south", "south-east"};
inline constexpr int DIRECTION_SOUTH = 6;

inline double distance(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}
inline double distance_fast(double x1, double y1, double x2, double y2) {
  return distance(x1, y1, x2, y2);
}

// For comparisons with a range: compare with the squared range instead.
constexpr double distance_squared_fast(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  return dx * dx + dy * dy;
}

constexpr double lerp_fast(double a, double b, double t) {
  return a + (b - a) * t;
}

// Index 0..7 of the direction whose 45-degree sector holds `degrees` (any value,
// wrapped into [0, 360)). A boundary angle (22.5, 67.5, ...) belongs to the
// direction counter-clockwise of it.
int angle_degrees_to_direction_index(double degrees);

// 6 (south) for a zero velocity; otherwise the sector of atan2(vy, vx).
int velocity_to_direction_index(double vx, double vy);

// The facing name of a velocity; `fallback` when both components are zero.
std::string_view direction_from_velocity(double vx, double vy, std::string_view fallback = "south");

// Angle of a direction name; 270 (south) for any other text.
double direction_to_angle_degrees(std::string_view name);

// Places a shadow text at the main text's position plus (dx, dy): one pixel right
// and one down by default. Anything with writable x and y will do.
template <typename Main, typename Shadow>
void sync_shadow_xy(const Main& text, Shadow* shadow, double dx = 1.0, double dy = -1.0) {
  if (shadow == nullptr) return;
  shadow->x = text.x + dx;
  shadow->y = text.y + dy;
}

}  // namespace morevanth
