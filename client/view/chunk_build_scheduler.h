// Spreading the drawing of received chunks over frames. Each loaded chunk is
// turned into a picture of its 256 tiles once; this scheduler decides, frame by
// frame, which chunk is worked on (the nearest of the oldest twenty waiting) and
// how many of its tiles, within a time budget and a tile cap that grow for a
// while after the biome loads and after a zoom. A chunk may take several frames.
// The drawing itself is the caller's (ChunkTileSink); all of this is headless.
#pragma once

#include <cstdint>
#include <functional>

#include "client/view/game_view_state.h"
#include "shared/environment.h"

namespace morevanth {

// The build limits, read once from the environment. Unreadable texts keep the
// defaults; the ranges are applied on reading.
struct ChunkBuildSettings {
  double budget_ms = 1.5;         // MOREVANTH_CHUNK_BUILD_BUDGET_MS
  double boost_budget_ms = 10.0;  // MOREVANTH_CHUNK_BUILD_BOOST_BUDGET_MS
  int tiles_per_frame = 256;      // MOREVANTH_TILES_PER_FRAME
  int boost_tiles = 2048;         // MOREVANTH_CHUNK_BUILD_BOOST_TILES
  double startup_boost_s = 1.5;   // MOREVANTH_CHUNK_BUILD_STARTUP_BOOST_S, 0 to 10
  double zoom_boost_s = 0.6;      // MOREVANTH_CHUNK_BUILD_BOOST_S, 0 to 5
  bool gpu_prewarm = true;        // MOREVANTH_GPU_PREWARM ("0", "false", "no", "off" turn it off)
  int gpu_prewarm_frames = 2;     // MOREVANTH_GPU_PREWARM_FRAMES, 1 to 10
  // Tiles of unloaded chunks kept for reuse (MOREVANTH_TERRAIN_SPRITE_POOL_MAX;
  // negative means none). A chunk picture counts as its 256 tiles.
  std::int64_t sprite_pool_max = 8192;

  static ChunkBuildSettings from_environment(const EnvironmentLookup& env);
};

// The time budget (ms) and tile cap of one frame; `boost` widens both.
double chunk_build_budget_ms(const ChunkBuildSettings& s, bool boost);
int chunk_build_tile_cap(const ChunkBuildSettings& s, bool boost);

// Receives the scheduler's work. Tile index = local y * 16 + local x.
class ChunkTileSink {
 public:
  virtual ~ChunkTileSink() = default;
  virtual void begin_chunk(const ChunkKey& key) = 0;
  virtual void build_tile(const ChunkKey& key, const ClientChunk& chunk, int index) = 0;
  virtual void finish_chunk(const ChunkKey& key) = 0;
};

// A zoom change of more than 1e-6 starts the zoom boost; the first call only
// records the zoom.
void note_zoom_for_chunk_boost(ChunkCacheState& cache, double zoom, double now_s,
                               const ChunkBuildSettings& s);
// After the biome's terrain was composed: the warm-up wait and the start-up boost.
void start_terrain_warmup(ChunkCacheState& cache, double now_s, const ChunkBuildSettings& s);
// Counts one drawn frame of the warm-up wait.
void count_gpu_prewarm_frame(ChunkCacheState& cache);

// One frame of building. `clock` answers monotonic seconds (read every 16
// tiles); `player_chunk_x/y` is the chunk of the player position.
ChunkBuildReport build_chunk_tiles(ChunkCacheState& cache, std::int64_t player_chunk_x,
                                   std::int64_t player_chunk_y, double now_s,
                                   const std::function<double()>& clock, const ChunkBuildSettings& s,
                                   ChunkTileSink& sink);

}  // namespace morevanth
