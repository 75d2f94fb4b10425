/*
 * Puts every kernel call through attempt(), which turns a std::exception into false, so one
 * failure does not keep warm_up_kernels() from the calls after it. The results land in a volatile
 * local and are otherwise ignored.
 */
#include "client/app/kernel_warmup.h"

#include <array>
#include <cstdint>
#include <exception>

#include "shared/geometry.h"
#include "shared/kernels.h"

namespace morevanth {
namespace {

template <class Fn>
bool attempt(Fn&& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool warm_up_kernels() {
  // volatile keeps the optimiser from dropping the calls whose results are unused.
  volatile double sink = 0.0;
  bool all = true;
  // &= on bools does not short-circuit, so the call on the right runs even when an earlier one has
  // already made `all` false.
  all &= attempt([&] { sink = distance_fast(0.0, 0.0, 3.0, 4.0); });
  all &= attempt([&] { sink = distance_squared_fast(0.0, 0.0, 3.0, 4.0); });
  all &= attempt([&] { sink = lerp_fast(0.0, 1.0, 0.5); });
  all &= attempt([&] { sink = velocity_to_direction_index(1.0, 0.0); });
  all &= attempt([&] {
    // The array sizes have to match the 3 by 3 grid passed below: 9 tiles, and 36 corners at four
    // a tile.
    const std::array<std::int32_t, 9> tiles{};
    std::array<std::int32_t, 36> corners{};
    corners.fill(1);
    sink = terrain_check_substeps(0.0, 0.0, 1.0, 1.0, 5, 32.0, 0, 0, 3, 3, tiles, corners, false);
  });
  // Corner i is (square_x[i], square_y[i]), which gives a unit square around the probe point (0.5,
  // 0.5). Both polygon calls use it.
  const std::array<double, 4> square_x{0.0, 1.0, 1.0, 0.0};
  const std::array<double, 4> square_y{0.0, 0.0, 1.0, 1.0};
  all &= attempt([&] {
    const std::array<double, 1> px{0.5};
    const std::array<double, 1> py{0.5};
    sink = batch_probes_in_polygon(px, py, 0.0, 1.0, 0.0, 1.0, square_x, square_y);
  });
  all &= attempt([&] {
    std::array<std::int32_t, 9> grid{};
    grid.fill(1);
    sink = water_grid_min_distance(grid, 3, 3, 0, 0, 0.0, 0.0, 32.0);
  });
  all &= attempt([&] { sink = point_in_polygon_inner(0.5, 0.5, square_x, square_y); });
  (void)sink;
  return all;
}

}  // namespace morevanth
