// Cost of one collision point test against prepared tileset shapes, the way the
// movement rules call it for every sub-step and nearby object.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "server/collision/collision_manager.h"

namespace morevanth {
namespace {

const CollisionManager& loaded_manager() {
  // Lives for the whole run.
  static const CollisionManager* const manager = [] {
    auto* m = new CollisionManager;
    const std::filesystem::path data = std::filesystem::path(MOREVANTH_SOURCE_DIR) / "tests/data/collision";
    m->load_all_biomes(data / "biomes");
    m->load_building_assets(data / "building");
    return m;
  }();
  return *manager;
}

// A point inside the trunk's bounds: the prepared containment test runs.
void BM_check_collision_inside(benchmark::State& state) {
  const CollisionManager& manager = loaded_manager();
  double dx = 0.0;
  for (auto _ : state) {
    dx = dx > 10.0 ? 0.0 : dx + 0.37;
    benchmark::DoNotOptimize(manager.check_collision(100 + dx - 5, 104, "test_biome", "trees", 100, 200, 0));
  }
}
BENCHMARK(BM_check_collision_inside);

// A point away from the shape: rejected by its bounds.
void BM_check_collision_outside(benchmark::State& state) {
  const CollisionManager& manager = loaded_manager();
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.check_collision(300, 300, "test_biome", "trees", 100, 200, 0));
  }
}
BENCHMARK(BM_check_collision_outside);

// A grid of points sweeping over and around a tree, 400 tests per iteration.
void BM_check_collision_sweep(benchmark::State& state) {
  const CollisionManager& manager = loaded_manager();
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 20; ++j) points.emplace_back(60.0 + i * 4.0, 80.0 + j * 4.0);
  }
  for (auto _ : state) {
    int hits = 0;
    for (const auto& [x, y] : points)
      hits += manager.check_collision(x, y, "test_biome", "trees", 100, 200, 0);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_check_collision_sweep);

void BM_point_in_polygon_raw(benchmark::State& state) {
  const CollisionManager& manager = loaded_manager();
  const ShapePolygon outline = {{44, 172}, {84, 172}, {84, 212}, {44, 212}, {60, 190}};
  for (auto _ : state) benchmark::DoNotOptimize(manager.point_in_polygon(64, 192, outline));
}
BENCHMARK(BM_point_in_polygon_raw);

}  // namespace
}  // namespace morevanth

BENCHMARK_MAIN();
