/*
 * Drives the chunk tile builder one frame at a time against a fake clock and a sink that records
 * what it is asked to build. The load helper puts chunks into the cache and its queue, a frame
 * call runs the scheduler, and the tests then read the report, the recorded events and the state
 * left in the cache. That state carries over between frames, so the order of loads, frames and
 * direct edits to the cache matters. The last tests check the boost timing, the settings read from
 * environment variables and the hash that picks terrain variants.
 */
#include "client/view/chunk_build_scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/view/terrain_variant.h"

namespace morevanth {
namespace {

// Records what the scheduler asked for; every built tile costs `tile_cost_s` of
// the fake clock.
struct RecordingSink : ChunkTileSink {
  std::vector<std::string> events;
  // Null means building takes no time. When set, it points at the clock the scheduler also reads,
  // so tile costs are felt within the same frame.
  double* clock = nullptr;
  double tile_cost_s = 0.0;
  int tiles = 0;
  void begin_chunk(const ChunkKey& k) override {
    events.push_back("begin " + std::to_string(k.x) + "," + std::to_string(k.y));
  }
  // Tiles are only counted, not listed as events, so the event list shows just where a chunk
  // starts and ends.
  void build_tile(const ChunkKey&, const ClientChunk&, int) override {
    ++tiles;
    if (clock != nullptr) *clock += tile_cost_s;
  }
  void finish_chunk(const ChunkKey& k) override {
    events.push_back("finish " + std::to_string(k.x) + "," + std::to_string(k.y));
  }
};

// Mirrors the cache's own rule: a key goes into the queue only if the enqueued set did not hold it
// yet. Loading the same chunk twice therefore leaves one queue entry.
void load(ChunkCacheState& c, std::int64_t x, std::int64_t y) {
  const ChunkKey k{0, x, y};
  c.loaded_chunks.emplace(k, ClientChunk());
  if (c.chunk_tile_build_enqueued.insert(k).second) c.chunk_tile_build_queue.push_back(k);
}

struct SchedulerFixture {
  ChunkCacheState cache;
  ChunkBuildSettings settings;
  RecordingSink sink;
  double clock = 10.0;
  // The sink keeps a pointer to this object's clock, so a copied fixture would still advance the
  // clock of the one it was copied from.
  SchedulerFixture() { sink.clock = &clock; }
  // The frame's start time is passed by value, while the lambda reads the clock anew at each call.
  // The difference between the two is the time the sink has spent.
  ChunkBuildReport frame(std::int64_t px = 0, std::int64_t py = 0) {
    return build_chunk_tiles(
        cache, px, py, clock, [this] { return clock; }, settings, sink);
  }
};

TEST(ChunkBuildScheduler, OneChunkPerFrameNearestOfTheFirstTwentyOthersRequeuedInOrder) {
  SchedulerFixture f;
  // 25 chunks in a row; the nearest to the player at chunk 30 among the first 20
  // is chunk 19; the 21st to 25th stay at the front after it.
  for (int x = 0; x < 25; ++x) load(f.cache, x, 0);
  const ChunkBuildReport r = f.frame(30, 0);
  // The normal cap of 256 tiles is exactly one chunk of 16 x 16, which is why one frame finishes
  // one chunk.
  EXPECT_EQ(r.tiles_done, 256);
  EXPECT_EQ(r.tile_cap, 256);
  EXPECT_FALSE(r.boost);
  EXPECT_EQ(f.sink.events, (std::vector<std::string>{"begin 19,0", "finish 19,0"}));
  // An assertion rather than an expectation, because the indexing below would run past the end of
  // a shorter queue.
  ASSERT_EQ(f.cache.chunk_tile_build_queue.size(), 24u);
  // The front holds 20 to 24, which were not looked at; the passed-over 0 to 18 follow in their
  // old order. That is 5 + 19 = 24 keys, so index 5 is chunk 0 and index 23 is chunk 18.
  EXPECT_EQ(f.cache.chunk_tile_build_queue[0].x, 20);
  EXPECT_EQ(f.cache.chunk_tile_build_queue[4].x, 24);
  EXPECT_EQ(f.cache.chunk_tile_build_queue[5].x, 0);
  EXPECT_EQ(f.cache.chunk_tile_build_queue[23].x, 18);
  // A finished key moves from the enqueued set to the set of chunks with sprites.
  EXPECT_TRUE(f.cache.chunks_with_sprites.contains({0, 19, 0}));
  EXPECT_FALSE(f.cache.chunk_tile_build_enqueued.contains({0, 19, 0}));
  // Equal distances: the first in the queue wins.
  SchedulerFixture g;
  // Both chunks are one step from the player at chunk 0, so only the queue order can decide.
  load(g.cache, 1, 0);
  load(g.cache, -1, 0);
  g.frame();
  EXPECT_EQ(g.sink.events.front(), "begin 1,0");
}

TEST(ChunkBuildScheduler, BoostWidensTheCapAndTheTimeBudgetStopsEverySixteenTiles) {
  SchedulerFixture f;
  for (int x = 0; x < 12; ++x) load(f.cache, x, 0);
  // The boost runs until 11.0 while the clock stands at 10.0. Tiles cost nothing here, so the cap
  // ends the frame and not the time budget.
  f.cache.chunk_build_boost_until = f.clock + 1.0;
  ChunkBuildReport r = f.frame();
  EXPECT_TRUE(r.boost);
  EXPECT_EQ(r.tile_cap, 2048);
  EXPECT_DOUBLE_EQ(r.budget_ms, 10.0);
  // 2048 / 256 = 8, so four of the twelve chunks are left for later frames.
  EXPECT_EQ(r.tiles_done, 2048);  // eight chunks
  EXPECT_EQ(f.cache.chunks_with_sprites.size(), 8u);

  // 0.1 ms a tile against 1.5 ms: the clock is read after tile 16, so the frame
  // stops there and the chunk carries over with its index.
  SchedulerFixture slow;
  // Sixteen tiles take 1.6 ms, just over the budget; the cost is in seconds, the budget in
  // milliseconds.
  slow.sink.tile_cost_s = 0.0001;
  load(slow.cache, 0, 0);
  r = slow.frame();
  EXPECT_EQ(r.tiles_done, 16);
  EXPECT_EQ(slow.cache.chunk_tile_build_active_index, 16);
  ASSERT_TRUE(slow.cache.chunk_tile_build_active_key);
  // The queue is empty now, yet the half-built chunk goes on next frame.
  EXPECT_TRUE(slow.cache.chunk_tile_build_queue.empty());
  slow.sink.tile_cost_s = 0.0;
  r = slow.frame();
  // The 256 - 16 = 240 tiles still to do. The event list below holds a single begin, so resuming
  // must not start the chunk again.
  EXPECT_EQ(r.tiles_done, 240);
  EXPECT_EQ(slow.sink.events, (std::vector<std::string>{"begin 0,0", "finish 0,0"}));
}

TEST(ChunkBuildScheduler, SkipsFinishedAndUnloadedKeysAndWaitsForTheWarmup) {
  SchedulerFixture f;
  load(f.cache, 0, 0);
  load(f.cache, 1, 0);
  load(f.cache, 2, 0);
  // Chunk 0 already has its sprites and chunk 1 is no longer loaded, but both keys are still
  // queued. They have to be dropped without using up the frame, so that chunk 2 is built in the
  // same call.
  f.cache.chunks_with_sprites.insert({0, 0, 0});
  f.cache.loaded_chunks.erase({0, 1, 0});
  f.settings.gpu_prewarm_frames = 2;
  // Building is held back until two prewarm frames have been counted. Running build frames does
  // not count them; only the separate counting call does.
  start_terrain_warmup(f.cache, f.clock, f.settings);
  EXPECT_EQ(f.frame().tiles_done, 0);
  count_gpu_prewarm_frame(f.cache);
  EXPECT_EQ(f.frame().tiles_done, 0);
  count_gpu_prewarm_frame(f.cache);
  EXPECT_FALSE(f.cache.gpu_prewarm_pending);
  // The boosted cap would allow 2048 tiles, but chunk 2 is the only one left to build.
  const ChunkBuildReport r = f.frame();
  EXPECT_EQ(r.tiles_done, 256);
  EXPECT_TRUE(r.boost);  // the start-up boost began with the warm-up
  EXPECT_EQ(f.sink.events, (std::vector<std::string>{"begin 2,0", "finish 2,0"}));
  EXPECT_TRUE(f.cache.chunk_tile_build_queue.empty());

  // The active chunk unloaded between frames is abandoned without a finish.
  SchedulerFixture g;
  // A cap of 100 is less than the 256 tiles of a chunk, so the first frame leaves the chunk begun
  // and still active.
  g.settings.tiles_per_frame = 100;
  load(g.cache, 0, 0);
  g.frame();
  g.cache.loaded_chunks.erase({0, 0, 0});
  EXPECT_EQ(g.frame().tiles_done, 0);
  EXPECT_FALSE(g.cache.chunk_tile_build_active_key);
  EXPECT_EQ(g.sink.events, (std::vector<std::string>{"begin 0,0"}));
}

TEST(ChunkBuildScheduler, ZoomBoostStartsOnAChangeButNotOnTheFirstFrame) {
  ChunkCacheState c;
  ChunkBuildSettings s;
  // The first call has no earlier zoom to compare with, so it must not count as a change.
  note_zoom_for_chunk_boost(c, 1.0, 5.0, s);
  EXPECT_LT(c.chunk_build_boost_until, 5.0);
  // A difference of 1e-7 is treated as no change, so rounding noise in the zoom does not start a
  // boost.
  note_zoom_for_chunk_boost(c, 1.0 + 1e-7, 6.0, s);
  EXPECT_LT(c.chunk_build_boost_until, 6.0);
  // A real change boosts for 0.6 s from the time given: 7.0 + 0.6 = 7.6.
  note_zoom_for_chunk_boost(c, 0.5, 7.0, s);
  EXPECT_DOUBLE_EQ(c.chunk_build_boost_until, 7.6);
  // The warm-up sets its own, longer boost of 1.5 s: 8.0 + 1.5 = 9.5.
  start_terrain_warmup(c, 8.0, s);
  EXPECT_DOUBLE_EQ(c.chunk_build_boost_until, 9.5);
}

TEST(ChunkBuildSettings, EnvironmentValuesAreReadAndBounded) {
  struct Case {
    const char* name;
    const char* value;
    // The boosted budget is never below the normal one in these cases. With a normal budget of 99,
    // cut to 12, the default boost of 10 is raised to 12; a boost budget of 1 is raised to 1.5.
    double budget, boost_budget;  // effective ms without and with a boost
    // The tile caps follow the same rule: a boost cap of 0 gives the normal 256, and 99999 normal
    // tiles are cut to 2048.
    int cap, boost_cap;
    double startup_s, zoom_s;
    int prewarm_frames;
    std::int64_t pool;
  };
  // Each row sets at most one variable and lists all results, so a value that leaks into another
  // setting also fails. Unreadable text falls back to the default, while a number out of range may
  // be clamped or may also give the default, depending on the variable: -1 as a start-up boost
  // becomes 0, but -1 tiles per frame becomes 256.
  const Case cases[] = {
      {"", "", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_BUDGET_MS", "nan", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_BUDGET_MS", "0", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_BUDGET_MS", "-1", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_BUDGET_MS", "99", 12.0, 12.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_BUDGET_MS", " 3.5 ", 3.5, 10.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_BUDGET_MS", "fast", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_BOOST_BUDGET_MS", "inf", 1.5, 1.5, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_BOOST_BUDGET_MS", "1", 1.5, 1.5, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_TILES_PER_FRAME", "0", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_TILES_PER_FRAME", "-1", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_TILES_PER_FRAME", "99999", 1.5, 10.0, 2048, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_TILES_PER_FRAME", "64", 1.5, 10.0, 64, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_BOOST_TILES", "0", 1.5, 10.0, 256, 256, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_STARTUP_BOOST_S", "99", 1.5, 10.0, 256, 2048, 10.0, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_STARTUP_BOOST_S", "-1", 1.5, 10.0, 256, 2048, 0.0, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_STARTUP_BOOST_S", "nan", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_CHUNK_BUILD_BOOST_S", "99", 1.5, 10.0, 256, 2048, 1.5, 5.0, 2, 8192},
      {"MOREVANTH_GPU_PREWARM_FRAMES", "50", 1.5, 10.0, 256, 2048, 1.5, 0.6, 10, 8192},
      {"MOREVANTH_GPU_PREWARM_FRAMES", "0", 1.5, 10.0, 256, 2048, 1.5, 0.6, 1, 8192},
      {"MOREVANTH_TERRAIN_SPRITE_POOL_MAX", "-5", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 0},
      {"MOREVANTH_TERRAIN_SPRITE_POOL_MAX", "x", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 8192},
      {"MOREVANTH_TERRAIN_SPRITE_POOL_MAX", "1024", 1.5, 10.0, 256, 2048, 1.5, 0.6, 2, 1024},
  };
  for (const Case& c : cases) {
    EnvironmentMap vars;
    // The row without a name sets no variable and so checks the defaults.
    if (*c.name != '\0') vars[c.name] = c.value;
    const auto s = ChunkBuildSettings::from_environment(map_environment(vars));
    const std::string what = std::string(c.name) + "=" + c.value;
    EXPECT_DOUBLE_EQ(chunk_build_budget_ms(s, false), c.budget) << what;
    EXPECT_DOUBLE_EQ(chunk_build_budget_ms(s, true), c.boost_budget) << what;
    EXPECT_EQ(chunk_build_tile_cap(s, false), c.cap) << what;
    EXPECT_EQ(chunk_build_tile_cap(s, true), c.boost_cap) << what;
    EXPECT_DOUBLE_EQ(s.startup_boost_s, c.startup_s) << what;
    EXPECT_DOUBLE_EQ(s.zoom_boost_s, c.zoom_s) << what;
    EXPECT_EQ(s.gpu_prewarm_frames, c.prewarm_frames) << what;
    EXPECT_EQ(s.sprite_pool_max, c.pool) << what;
  }
  // Letter case and surrounding blanks do not matter for the words that switch the prewarm off.
  for (const char* off : {"0", "false", " NO ", "Off"}) {
    EnvironmentMap vars{{"MOREVANTH_GPU_PREWARM", off}};
    EXPECT_FALSE(ChunkBuildSettings::from_environment(map_environment(vars)).gpu_prewarm) << off;
  }
  // An unknown word leaves the prewarm on; only a recognised "off" word disables it.
  EnvironmentMap on{{"MOREVANTH_GPU_PREWARM", "maybe"}};
  EXPECT_TRUE(ChunkBuildSettings::from_environment(map_environment(on)).gpu_prewarm);
}

TEST(TerrainVariant, HashExamplesAndChoices) {
  struct Case {
    std::int64_t seed, x, y;
    std::uint32_t hash;
    int variant, rotation;
  };
  // Fixed results pin the hash, since a different one would change the look of existing terrain.
  // The variant is the hash modulo 15: 1253111735 leaves 5 and 1417831409 leaves 14.
  const Case cases[] = {
      {0, 0, 0, 1253111735u, 5, 0},
      {12345, 3, -2, 1417831409u, 14, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terrain_tile_hash(c.seed, c.x, c.y), c.hash);
    const UniformTileChoice t = choose_uniform_tile(c.seed, c.x, c.y, 15, true);
    EXPECT_EQ(t.variant, c.variant);
    EXPECT_EQ(t.rotation, c.rotation);
    // With rotation not allowed the result is 0 even for the second case, whose hash otherwise
    // gives 2.
    EXPECT_EQ(choose_uniform_tile(c.seed, c.x, c.y, 15, false).rotation, 0);
  }
  // Negative words enter as their 32-bit two's complement, so -1 and 2^32 - 1 agree.
  EXPECT_EQ(terrain_tile_hash(-1, -7, 3), terrain_tile_hash(4294967295LL, 4294967289LL, 3));
  // Swapping x and y has to change the hash, or the terrain would be mirrored along the diagonal.
  EXPECT_NE(terrain_tile_hash(0, 1, 0), terrain_tile_hash(0, 0, 1));
  // Variant seeds differ by tuple and by index, and are the same every time.
  const std::array<std::int32_t, 4> water{0, 0, 0, 0}, land{1, 1, 1, 1};
  EXPECT_NE(terrain_variant_seed(7, water, 0), terrain_variant_seed(7, land, 0));
  // The index is simply added to the seed, so the variants of one tuple have consecutive seeds.
  EXPECT_EQ(terrain_variant_seed(7, water, 3), terrain_variant_seed(7, water, 0) + 3);
}

}  // namespace
}  // namespace morevanth
