/*
 * Converts between velocities, angles and the eight facings, whose indices are 45-degree steps
 * from east.
 */
#include "shared/geometry.h"

#include <numbers>

namespace morevanth {

int angle_degrees_to_direction_index(double degrees) {
  // Converting a NaN or infinite sector to int would be undefined.
  if (!std::isfinite(degrees)) return DIRECTION_SOUTH;
  double a = std::fmod(degrees, 360.0);
  // fmod keeps the sign, so -90 becomes 270 here and lands in sector 6, south.
  if (a < 0.0) a += 360.0;
  const int sector = static_cast<int>(std::floor((a + 22.5) / 45.0));
  // Angles from 337.5 up give sector 8, which wraps to east: 350 gives floor(372.5 / 45) = 8, then
  // 0.
  return sector % 8;
}

int velocity_to_direction_index(double vx, double vy) {
  if (vx == 0.0 && vy == 0.0) return DIRECTION_SOUTH;
  double degrees = std::atan2(vy, vx) * (180.0 / std::numbers::pi);
  if (degrees < 0.0) degrees += 360.0;
  return angle_degrees_to_direction_index(degrees);
}

std::string_view direction_from_velocity(double vx, double vy, std::string_view fallback) {
  if (vx == 0.0 && vy == 0.0) return fallback;
  return DIRECTION_INDEX_TO_STRING[static_cast<std::size_t>(velocity_to_direction_index(vx, vy))];
}

double direction_to_angle_degrees(std::string_view name) {
  for (std::size_t i = 0; i < DIRECTION_INDEX_TO_STRING.size(); ++i) {
    if (DIRECTION_INDEX_TO_STRING[i] == name) return 45.0 * static_cast<double>(i);
  }
  return 270.0;
}

}  // namespace morevanth
