/*
 * Finds blocked movement sub-steps, polygon hits and the nearest water from plain numbers and
 * caller-owned spans, which it only reads. Both grid functions first ask grid_holds whether the
 * span covers the claimed dimensions, then index it without further bounds checks.
 * batch_probes_in_polygon filters by bounding box before point_in_polygon_inner decides. Changing
 * a comparison or the order of arithmetic can change results that client and server must share.
 */
#include "shared/kernels.h"

#include <algorithm>
#include <cmath>

namespace morevanth {

namespace {
// Dividing the size avoids the overflow that h * w * per_cell could cause. For 2 x 3 cells of 4
// values, 23 elements give 23 / 4 / 3 = 1, too few, and 24 give 2.
bool grid_holds(std::span<const std::int32_t> grid, int h, int w, int per_cell) {
  if (h <= 0 || w <= 0) return false;
  return grid.size() / static_cast<std::size_t>(per_cell) / static_cast<std::size_t>(w) >=
         static_cast<std::size_t>(h);
}
}  // namespace

int terrain_check_substeps(double start_feet_x, double start_feet_y, double step_dx, double step_dy,
                           int steps, double tile_size, int base_tile_x, int base_tile_y, int tiles_w,
                           int tiles_h, std::span<const std::int32_t> tile_data,
                           std::span<const std::int32_t> corner_data, bool is_underground) {
  if (steps <= 0) return std::max(steps, 0);
  // Only the grid of the current layer is checked, so the other may be empty.
  const bool have_grid = is_underground ? grid_holds(tile_data, tiles_h, tiles_w, 1)
                                        : grid_holds(corner_data, tiles_h, tiles_w, 4);
  if (!have_grid) return steps;
  const double width = tiles_w;
  const double height = tiles_h;
  for (int i = 0; i < steps; ++i) {
    const double k = static_cast<double>(i + 1);
    const double x = start_feet_x + step_dx * k;
    const double y = start_feet_y + step_dy * k;
    // Window indices in floating point first: a non-finite or far-away probe
    // simply fails the range test.
    const double col_f = std::floor(x / tile_size) - base_tile_x;
    const double row_f = std::floor(y / tile_size) - base_tile_y;
    // The negated form also rejects NaN, for which each of these comparisons is false, before the
    // casts to size_t, which are undefined for such values.
    if (!(col_f >= 0.0 && col_f < width && row_f >= 0.0 && row_f < height)) continue;
    const auto cell =
        static_cast<std::size_t>(row_f) * static_cast<std::size_t>(tiles_w) + static_cast<std::size_t>(col_f);
    if (is_underground) {
      if (tile_data[cell] == 1) return i;
    } else {
      const std::int32_t* c = corner_data.data() + cell * 4;
      if (c[0] == 0 || c[1] == 0 || c[2] == 0 || c[3] == 0) return i;
    }
  }
  return steps;
}

bool point_in_polygon_inner(double x, double y, std::span<const double> poly_x,
                            std::span<const double> poly_y) {
  const std::size_t n = std::min(poly_x.size(), poly_y.size());
  if (n < 3) return false;
  bool inside = false;
  double p1x = poly_x[0];
  double p1y = poly_y[0];
  // Running to n inclusive wraps k % n to vertex 0 and closes the outline.
  for (std::size_t k = 1; k <= n; ++k) {
    const double p2x = poly_x[k % n];
    const double p2y = poly_y[k % n];
    // The half-open y range also drops horizontal edges, so the division below never has a zero
    // divisor.
    if (y > std::min(p1y, p2y) && y <= std::max(p1y, p2y) && x <= std::max(p1x, p2x)) {
      if (p1x == p2x) {
        inside = !inside;
      } else {
        const double x_cross = (y - p1y) * (p2x - p1x) / (p2y - p1y) + p1x;
        if (x <= x_cross) inside = !inside;
      }
    }
    p1x = p2x;
    p1y = p2y;
  }
  return inside;
}

bool batch_probes_in_polygon(std::span<const double> probes_x, std::span<const double> probes_y,
                             double bbox_min_x, double bbox_max_x, double bbox_min_y, double bbox_max_y,
                             std::span<const double> poly_x, std::span<const double> poly_y) {
  const std::size_t n = std::min(probes_x.size(), probes_y.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double px = probes_x[i];
    const double py = probes_y[i];
    // The box must enclose the polygon, or hits outside it are missed.
    if (px < bbox_min_x || px > bbox_max_x || py < bbox_min_y || py > bbox_max_y) continue;
    if (point_in_polygon_inner(px, py, poly_x, poly_y)) return true;
  }
  return false;
}

double water_grid_min_distance(std::span<const std::int32_t> terrain_grid, int grid_h, int grid_w,
                               int origin_tile_x, int origin_tile_y, double world_x, double world_y,
                               double tile_size) {
  double best = WATER_NONE;
  if (!grid_holds(terrain_grid, grid_h, grid_w, 1)) return best;
  for (int row = 0; row < grid_h; ++row) {
    const std::int32_t* line =
        terrain_grid.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(grid_w);
    // Widening to double before adding row prevents int overflow.
    const double wy = (static_cast<double>(origin_tile_y) + row) * tile_size;
    const double dy = wy - world_y;
    for (int col = 0; col < grid_w; ++col) {
      if (line[col] != 0) continue;
      const double dx = (static_cast<double>(origin_tile_x) + col) * tile_size - world_x;
      const double d2 = dx * dx + dy * dy;
      if (d2 < best) best = d2;
    }
  }
  return best;
}

int move_substep_count(double dx, double dy) {
  const double longest = std::max(std::fabs(dx), std::fabs(dy));
  if (!std::isfinite(longest)) return MAX_MOVE_SUBSTEPS;
  // Capping before the cast keeps a huge length out of int.
  if (longest >= MAX_MOVE_SUBSTEPS) return MAX_MOVE_SUBSTEPS;
  constexpr double REMAINDER_IGNORED = 1e-9;
  const double whole = std::floor(longest);
  // Rounds up: 2.3 gives 3, 3.0000000001 stays 3, and 0 becomes 1 in the clamp.
  const int steps = static_cast<int>(whole) + (longest - whole > REMAINDER_IGNORED ? 1 : 0);
  return std::clamp(steps, 1, MAX_MOVE_SUBSTEPS);
}

}  // namespace morevanth
