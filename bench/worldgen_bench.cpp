// Cost of generating one chunk that is not cached: terrain, corners and resource
// proposals. Every iteration asks for a chunk never asked for before.
#include <benchmark/benchmark.h>

#include "server/world/world_generator.h"

namespace {

void generate_fresh_chunks(benchmark::State& state, int layer) {
  morevanth::WorldGenerator gen(685866866);
  int cx = -100000;
  int cy = 0;
  for (auto _ : state) {
    auto chunk = gen.generate_chunk(cx, cy, layer);
    benchmark::DoNotOptimize(chunk.get());
    if (++cx > 100000) {
      cx = -100000;
      ++cy;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SurfaceChunk(benchmark::State& state) {
  generate_fresh_chunks(state, 0);
}
void BM_UndergroundChunk(benchmark::State& state) {
  generate_fresh_chunks(state, 1);
}

BENCHMARK(BM_SurfaceChunk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndergroundChunk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
