// Noise throughput: one sample at a time against whole grids. Items are noise
// evaluations, so the reported time per item is the cost of one evaluation.
#include <benchmark/benchmark.h>

#include <vector>

#include "server/world/noise.h"

namespace {

using morevanth::OpenSimplex2Noise;

// The grid a surface chunk samples: 17 by 17 vertices at scale 1.2.
void make_grid(std::vector<float>& xs, std::vector<float>& ys, int side, double scale, int origin) {
  xs.clear();
  ys.clear();
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      xs.push_back(static_cast<float>((origin + i) * scale));
      ys.push_back(static_cast<float>((origin + j) * scale));
    }
  }
}

void BM_NoiseScalar(benchmark::State& state) {
  const OpenSimplex2Noise noise(1337);
  std::vector<float> xs, ys;
  make_grid(xs, ys, 17, 1.2, -40);
  for (auto _ : state) {
    float acc = 0.0f;
    for (std::size_t k = 0; k < xs.size(); ++k) acc += noise.sample(xs[k], ys[k]);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_NoiseScalar);

void BM_NoiseBatch(benchmark::State& state) {
  const OpenSimplex2Noise noise(1337);
  std::vector<float> xs, ys;
  make_grid(xs, ys, static_cast<int>(state.range(0)), 1.2, -40);
  std::vector<float> out(xs.size());
  for (auto _ : state) {
    noise.sample_many(xs.data(), ys.data(), out.data(), xs.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
// 17 x 17 is a surface chunk's vertex grid, 18 x 18 an underground chunk's tiles.
BENCHMARK(BM_NoiseBatch)->Arg(17)->Arg(18)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
