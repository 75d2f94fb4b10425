// CPU cost of one minimap rebuild: the picture of the 49 x 49 tiles around the
// player built from the loaded chunks, as the minimap does when the player
// steps onto another tile. The chunks are the real generator's (the benchmark
// scene's seed), 7 x 7 of them around the spawn as the client keeps loaded,
// on the surface (water corners) and underground (rock). Each iteration moves
// the centre one tile on, as walking does; the upload of the picture is the
// render core's and is not part of this.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>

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

BENCHMARK(BM_MinimapRebuildSurface)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimapRebuildUnderground)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimapRebuildExpanded)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
