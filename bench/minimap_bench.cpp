// CPU cost of one minimap rebuild: the picture of the 49 x 49 tiles around the
// player built from the loaded chunks, as the minimap does when the player
// steps onto another tile. The chunks are the real generator's (the benchmark
// scene's seed), 7 x 7 of them around the spawn as the client keeps loaded,
// on the surface (water corners) and underground (rock). Each iteration moves
// the centre one tile on, as walking does. The last case is the whole rebuild
// in the window: the minimap component's six update calls in which the model
// notices the new tile once, builds the picture and updates its texture in
// place, finished on the GPU (glFinish), with the textures created counted.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <string>

#include "bench/bench_gl_window.h"
#include "client/components/minimap/minimap_component.h"
#include "client/gfx/gfx_counters.h"
#include "client/view/game_view.h"
#include "client/view/minimap_model.h"
#include "server/world/world_generator.h"

namespace {

using namespace morevanth;

constexpr int kChunkRadius = 3;

// The generator's chunk in the form the client keeps (the wire's flat lists).
ClientChunk client_chunk(const Chunk& chunk) {
  Array tiles;
  Array corners;
  for (int ly = 0; ly < CHUNK_SIZE; ++ly) {
    for (int lx = 0; lx < CHUNK_SIZE; ++lx) {
      tiles.emplace_back(chunk.tiles[static_cast<std::size_t>(ly)][static_cast<std::size_t>(lx)]);
      const TileCorners& c = chunk.tile_corners[static_cast<std::size_t>(ly)][static_cast<std::size_t>(lx)];
      corners.emplace_back(Array{Value(c.nw), Value(c.ne), Value(c.sw), Value(c.se)});
    }
  }
  const Value tiles_value(std::move(tiles));
  const Value corners_value(std::move(corners));
  return ClientChunk(chunk.chunk_x, chunk.chunk_y, &tiles_value, &corners_value);
}

const LoadedChunks& loaded(int layer) {
  static const std::array<LoadedChunks, 2> sets = [] {
    WorldGenerator gen(685866866);
    std::array<LoadedChunks, 2> out;
    for (int l = 0; l < 2; ++l) {
      for (int cy = -kChunkRadius; cy <= kChunkRadius; ++cy) {
        for (int cx = -kChunkRadius; cx <= kChunkRadius; ++cx) {
          out[static_cast<std::size_t>(l)][ChunkKey{l, cx, cy}] =
              client_chunk(*gen.generate_chunk(cx, cy, l));
        }
      }
    }
    return out;
  }();
  return sets[static_cast<std::size_t>(layer)];
}

void rebuild(benchmark::State& state, int layer, const MiniMapConfig& config) {
  const LoadedChunks& chunks = loaded(layer);
  MiniMapPicture picture;
  // Walks east and back within the loaded area, one tile per rebuild.
  constexpr std::int64_t kSpan = 2 * CHUNK_SIZE;
  std::int64_t step = 0;
  for (auto _ : state) {
    const std::int64_t x = step % kSpan - CHUNK_SIZE;
    build_minimap_picture(chunks, layer, x, 3, config, false, picture);
    benchmark::DoNotOptimize(picture.rgba.data());
    ++step;
  }
  // The share of drawn pixels shows the chunks were found (each tile keeps a clear rim).
  std::size_t drawn = 0;
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) drawn += picture.rgba[i] != 0 ? 1 : 0;
  state.SetLabel(std::to_string(picture.width) + " x " + std::to_string(picture.height) + " px, " +
                 std::to_string(drawn * 100 / std::max<std::size_t>(1, picture.rgba.size() / 4)) + "% drawn");
}

void BM_MinimapRebuildSurface(benchmark::State& state) {
  rebuild(state, 0, MINIMAP_NORMAL);
}
void BM_MinimapRebuildUnderground(benchmark::State& state) {
  rebuild(state, 1, MINIMAP_NORMAL);
}
void BM_MinimapRebuildExpanded(benchmark::State& state) {
  rebuild(state, 0, MINIMAP_EXPANDED);
}

void BM_MinimapRebuildWithUpload(benchmark::State& state) {
  bench::BenchGl gl = bench::open_bench_gl("minimap benchmark");
  if (!gl.ok()) {
    state.SkipWithError("no GL window");
    return;
  }
  GameView view;
  GameViewState& s = view.state();
  s.chunks.loaded_chunks = loaded(0);
  s.player.y = 3.5 * TILE_SIZE;
  MinimapComponent minimap;
  gfx::Camera2D camera(1280, 720);
  gfx::Camera2D ui = gfx::Camera2D::for_ui(1280, 720);
  FrameContext frame{view, *gl.core, camera, ui, 1280, 720, 1.0, 1.0 / 60.0, 1, gl.window.get()};
  std::int64_t step = 0;
  const auto walk_one_tile = [&] {
    s.player.x = (static_cast<double>(step++ % (2 * CHUNK_SIZE)) - CHUNK_SIZE + 0.5) * TILE_SIZE;
    for (int i = 0; i < 6; ++i) minimap.update(frame);  // the model looks every sixth call
    glFinish();
  };
  walk_one_tile();  // the texture is made once
  const gfx::GfxCounts before = gfx::gfx_counts();
  for (auto _ : state) walk_one_tile();
  state.counters["textures"] = static_cast<double>((gfx::gfx_counts() - before).textures_created);
}

BENCHMARK(BM_MinimapRebuildSurface)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimapRebuildUnderground)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimapRebuildExpanded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimapRebuildWithUpload)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
