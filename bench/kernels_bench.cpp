// Cost of one call of each collision kernel at the sizes the programs use:
// 20 sub-steps per planned move, nine probes per nearby resource, and a 41 x 41
// tile window for the 640 px water search.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "shared/kernels.h"

namespace {

using namespace morevanth;

void BM_TerrainSubstepsSurface(benchmark::State& state) {
  std::vector<std::int32_t> corners(5 * 5 * 4, 1);
  const std::vector<std::int32_t> tiles;
  for (auto _ : state) {
    int r = terrain_check_substeps(100.5, 100.5, 1.6, 0.9, 20, 32, 1, 1, 5, 5, tiles, corners, false);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TerrainSubstepsSurface);

void BM_TerrainSubstepsUnderground(benchmark::State& state) {
  std::vector<std::int32_t> tiles(5 * 5, 0);
  const std::vector<std::int32_t> corners;
  for (auto _ : state) {
    int r = terrain_check_substeps(100.5, 100.5, -1.6, 0.9, 20, 32, 1, 1, 5, 5, tiles, corners, true);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TerrainSubstepsUnderground);

// An octagonal trunk polygon and nine probes around a character's feet, none inside
// (the common case: every probe is tested).
void BM_BatchProbesMiss(benchmark::State& state) {
  const std::vector<double> poly_x = {10, 20, 26, 26, 20, 10, 4, 4};
  const std::vector<double> poly_y = {0, 0, 6, 16, 22, 22, 16, 6};
  std::vector<double> px, py;
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      px.push_back(15 + 13 * i);
      py.push_back(11 + 13 * j);
    }
  }
  px[4] = 30;  // the centre probe outside too
  for (auto _ : state) {
    bool r = batch_probes_in_polygon(px, py, 4, 26, 0, 22, poly_x, poly_y);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BatchProbesMiss);

void BM_PointInPolygon(benchmark::State& state) {
  const std::vector<double> poly_x = {10, 20, 26, 26, 20, 10, 4, 4};
  const std::vector<double> poly_y = {0, 0, 6, 16, 22, 22, 16, 6};
  double x = 15;
  for (auto _ : state) {
    bool r = point_in_polygon_inner(x, 11, poly_x, poly_y);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PointInPolygon);

void BM_WaterGridMinDistance(benchmark::State& state) {
  std::vector<std::int32_t> grid(41 * 41, 1);
  for (std::size_t i = 0; i < grid.size(); i += 37) grid[i] = 0;
  for (auto _ : state) {
    double r = water_grid_min_distance(grid, 41, 41, -20, -20, 3.5, 7.25, 32);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.size()));
}
BENCHMARK(BM_WaterGridMinDistance);

}  // namespace

BENCHMARK_MAIN();
