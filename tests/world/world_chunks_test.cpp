// Loading, generating, saving and unloading chunks through the world.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "database/raw_sqlite.h"
#include "database/scratch_dir.h"
#include "server/database/database.h"
#include "server/world/chunk_ops.h"
#include "world/fake_entity_sink.h"
#include "world/world_test_support.h"

namespace morevanth {
namespace {

using testing::FakeEntitySink;
using testing::load_chunk;
using testing::LoopQueue;
using testing::ScratchDir;

// The banner test spells this number out in its expected text, so a change here must be made there
// too.
constexpr std::int64_t kSeed = 424242;

// Members are built top to bottom and destroyed in reverse: db takes its path from dir and goes
// away before it. Each test creates its World as a local, so the world is gone before the loop,
// sink and database it was given pointers to.
class PersistentWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { db.connect(); }
  ScratchDir dir;
  Database db{dir.file("world.db")};
  LoopQueue loop;
  FakeEntitySink sink;
};

// The database is not connected here, so the persistence line depends on a database pointer being
// passed, not on an open file.
TEST(World, ConstructionAnnouncesItself) {
  ScratchDir dir;
  Database db(dir.file("world.db"));
  LoopQueue loop;
  ::testing::internal::CaptureStdout();
  { World world(kSeed, nullptr, &db, testing::executors_for(loop)); }
  // The world lives in a block of its own, so the captured text covers its construction and its
  // destruction.
  const std::string out = ::testing::internal::GetCapturedStdout();
  for (const char* line :
       {"🌍 Using WorldGenerator (infinite seamless terrain)\n", "🌍 World initialized (seed: 424242)\n",
        "   🧵 Thread pool: 8 workers (parallel chunk generation)\n", "   💾 Persistence enabled\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  ::testing::internal::CaptureStdout();
  { World world(kSeed, nullptr, nullptr, testing::executors_for(loop)); }
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find("Persistence"), std::string::npos);
}

TEST(World, SameSeedSameTerrainWhateverTheLoadOrder) {
  // A ChunkKey is written layer, x, y, while get_chunk, get_chunk_async and load_chunk take x, y,
  // layer. Two layers of 5 by 5 chunks give 50 keys.
  std::vector<ChunkKey> keys;
  for (int layer : {0, 1}) {
    for (int cy = -2; cy <= 2; ++cy) {
      for (int cx = -2; cx <= 2; ++cx) keys.push_back({layer, cx, cy});
    }
  }
  LoopQueue loop_a, loop_b;
  World a(kSeed, nullptr, nullptr, testing::executors_for(loop_a));
  World b(kSeed, nullptr, nullptr, testing::executors_for(loop_b));
  // One world loads the keys one at a time in order, the other requests them
  // all at once in reverse order so the workers finish in any order.
  for (const ChunkKey& k : keys) load_chunk(a, loop_a, k.chunk_x, k.chunk_y, k.layer_id);
  // A plain int is enough, because the callbacks run while this thread drains loop_b, not on the
  // workers.
  int arrived = 0;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    b.get_chunk_async(it->chunk_x, it->chunk_y, it->layer_id,
                      [&](std::shared_ptr<Chunk>, std::exception_ptr e) {
                        EXPECT_FALSE(e);
                        ++arrived;
                      });
  }
  // Without this wait some chunks of b could still be in flight and get_chunk would return null
  // for them.
  ASSERT_TRUE(loop_b.run_until([&] { return arrived == static_cast<int>(keys.size()); }));
  for (const ChunkKey& k : keys) {
    auto ca = a.get_chunk(k.chunk_x, k.chunk_y, k.layer_id);
    auto cb = b.get_chunk(k.chunk_x, k.chunk_y, k.layer_id);
    ASSERT_TRUE(ca && cb);
    EXPECT_EQ(ca->tiles, cb->tiles) << k.layer_id << " " << k.chunk_x << "," << k.chunk_y;
    EXPECT_EQ(ca->tile_corners, cb->tile_corners) << k.layer_id << " " << k.chunk_x << "," << k.chunk_y;
    EXPECT_EQ(ca->tiles.size(), static_cast<std::size_t>(CHUNK_SIZE));
  }
}

// The second request comes while the first is pending, so it must join that job instead of
// starting another.
TEST_F(PersistentWorldTest, SimultaneousRequestsShareOneReadAndOneGeneration) {
  World world(kSeed, &sink, &db, testing::executors_for(loop));
  std::vector<std::shared_ptr<Chunk>> received;
  for (int i = 0; i < 2; ++i) {
    world.get_chunk_async(3, -4, 0, [&](std::shared_ptr<Chunk> c, std::exception_ptr e) {
      EXPECT_FALSE(e);
      received.push_back(std::move(c));
    });
  }
  // The loop has not run yet, so the chunk must still count as pending even if a worker has
  // already finished it.
  EXPECT_TRUE(world.is_generating({0, 3, -4}));
  EXPECT_EQ(world.generating_count(), 1u);
  ASSERT_TRUE(loop.run_until([&] { return received.size() == 2; }));
  ASSERT_TRUE(received[0]);
  // Both waiters get the same object, so an edit made through one pointer is seen through the
  // other.
  EXPECT_EQ(received[0], received[1]);
  // The database is empty, but looking for the row still counts as a read. Finding nothing is what
  // leads to the one generation.
  EXPECT_EQ(world.chunks_read_from_db(), 1);
  EXPECT_EQ(world.chunks_generated(), 1);
  EXPECT_EQ(world.generating_count(), 0u);
  EXPECT_EQ(world.get_chunk(3, -4, 0), received[0]);

  // A loaded chunk is handed over inside the call.
  bool immediate = false;
  world.get_chunk_async(3, -4, 0,
                        [&](std::shared_ptr<Chunk> c, std::exception_ptr) { immediate = c == received[0]; });
  EXPECT_TRUE(immediate);
  EXPECT_EQ(world.chunks_generated(), 1);
}

TEST_F(PersistentWorldTest, FreshChunkIsRevisionOneAndWrittenByTheNextSave) {
  World world(kSeed, &sink, &db, testing::executors_for(loop));
  auto chunk = load_chunk(world, loop, 0, 0);
  ASSERT_TRUE(chunk);
  // A chunk is unsaved while its revision differs from its saved revision. Generation gives 1
  // against 0, so new terrain is dirty at once, and the save below raises the saved revision to 1.
  EXPECT_EQ(chunk->revision, 1);
  EXPECT_EQ(chunk->saved_revision, 0);
  EXPECT_TRUE(world.is_dirty({0, 0, 0}));

  // The return value is the number of chunks written, which gives 1, then 0, then 1 for the three
  // calls.
  EXPECT_EQ(world.save_all_chunks(false), 1);
  EXPECT_FALSE(world.is_dirty({0, 0, 0}));
  EXPECT_EQ(chunk->saved_revision, 1);
  EXPECT_EQ(world.save_all_chunks(false), 0);  // nothing changed since
  EXPECT_EQ(world.save_all_chunks(true), 1);   // forced: every loaded chunk
  db.save_all();
  auto stored = db.load_chunk(0, 0, 0);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->tiles, chunk->tiles);
  EXPECT_EQ(*stored->tile_corners, chunk->tile_corners);
}

// A save may mark as clean only the state it wrote. If it cleared the dirty mark without regard to
// newer edits, the floor placed in between would be lost at the next unload.
TEST_F(PersistentWorldTest, FloorPlacedDuringASaveStaysDirty) {
  World world(kSeed, &sink, &db, testing::executors_for(loop));
  auto chunk = load_chunk(world, loop, 1, 1);
  const ChunkKey key{0, 1, 1};
  int hook_calls = 0;
  // The edit lands after the row was written and before the chunk is marked clean.
  EXPECT_EQ(world.save_all_chunks(false,
                                  [&](const ChunkKey& written) {
                                    EXPECT_EQ(written, key);
                                    ++hook_calls;
                                    // The edit uses x = 4 and y = 5. The stored rows are indexed
                                    // by y first, so the same tile is read back below as [5][4].
                                    EXPECT_TRUE(world.set_floor_tile(key, 4, 5, 12));
                                  }),
            1);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_TRUE(world.is_dirty(key));
  EXPECT_TRUE(has_unsaved_changes(*chunk));
  auto first_row = db.load_chunk(0, 1, 1);
  ASSERT_TRUE(first_row && first_row->floor_tiles);
  EXPECT_EQ((*first_row->floor_tiles)[5][4], 0) << "the written row predates the floor";

  // The second save runs without the hook, so nothing changes behind it and the chunk ends up
  // clean with floor 12 in its row.
  EXPECT_EQ(world.save_all_chunks(false), 1);
  EXPECT_FALSE(world.is_dirty(key));
  auto stored = db.load_chunk(0, 1, 1);
  ASSERT_TRUE(stored && stored->floor_tiles);
  EXPECT_EQ((*stored->floor_tiles)[5][4], 12);
}

TEST_F(PersistentWorldTest, StoredChunkComesBackCleanWithItsBuildings) {
  {
    // The first world is destroyed at the end of this block, so the second cannot find the chunk
    // in memory and has to go through the database.
    World first(kSeed, &sink, &db, testing::executors_for(loop));
    load_chunk(first, loop, -1, 2);
    ASSERT_TRUE(first.set_wall_tile({0, -1, 2}, 0, 15, 9));
    first.save_all_chunks(false);
    db.save_all();
  }
  // A separate sink is needed because the first one already holds what the first world spawned.
  // Whatever arrives here comes from loading the stored chunk.
  FakeEntitySink later_sink;
  World second(kSeed, &later_sink, &db, testing::executors_for(loop));
  auto chunk = load_chunk(second, loop, -1, 2);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(second.chunks_read_from_db(), 1);
  EXPECT_EQ(second.chunks_generated(), 0);
  // Revision 0 marks a chunk that equals its row, where a generated one starts at 1. That is why
  // the save at the end writes nothing.
  EXPECT_EQ(chunk->revision, 0);
  EXPECT_FALSE(second.is_dirty({0, -1, 2}));
  // The wall must return on its own tile and in its own layer of building: the neighbour at x = 1
  // and the floor on the same tile both stay 0.
  EXPECT_EQ(get_wall_tile(*chunk, 0, 15), 9);
  EXPECT_EQ(get_wall_tile(*chunk, 1, 15), 0);
  EXPECT_EQ(get_floor_tile(*chunk, 0, 15), 0);
  EXPECT_TRUE(later_sink.added.empty()) << "surface nodes are stored entities, not respawned";
  EXPECT_EQ(second.save_all_chunks(false), 0);
}

TEST_F(PersistentWorldTest, OldSaveWithoutCornersIsRegeneratedAndRewritten) {
  std::vector<TileRow> tiles(CHUNK_SIZE);
  for (auto& row : tiles) row.fill(2);
  // This row has tiles but no corners, which is what makes the world treat it as the old format.
  // The arguments start with layer, x, y.
  db.save_chunk(0, 5, 6, tiles, {}, {}, {});
  db.save_all();

  World world(kSeed, &sink, &db, testing::executors_for(loop));
  ::testing::internal::CaptureStdout();
  auto chunk = load_chunk(world, loop, 5, 6);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("⚠️ Old save format for chunk (layer=0 5, 6), regenerating..."), std::string::npos)
      << out;
  ASSERT_TRUE(chunk);
  EXPECT_EQ(world.chunks_generated(), 1);
  EXPECT_EQ(chunk->tile_corners.size(), static_cast<std::size_t>(CHUNK_SIZE));
  // The replacement counts as new terrain, not as a loaded row, so it is dirty and the next save
  // overwrites the old row with tiles and corners that belong together.
  EXPECT_EQ(chunk->revision, 1);
  EXPECT_TRUE(world.is_dirty({0, 5, 6}));
  EXPECT_EQ(world.save_all_chunks(false), 1);
  auto stored = db.load_chunk(0, 5, 6);
  ASSERT_TRUE(stored && stored->tile_corners);
  EXPECT_EQ(stored->tiles, chunk->tiles);
}

TEST_F(PersistentWorldTest, FailedLoadReachesEveryWaiterAndTheNextRequestRetries) {
  Database closed(dir.file("other.db"));  // never connected: every read fails
  World world(kSeed, &sink, &closed, testing::executors_for(loop));
  int errors = 0;
  for (int i = 0; i < 2; ++i) {
    // Both requests are made before the loop runs, so they wait on one job and its error has to be
    // passed to the two of them.
    world.get_chunk_async(0, 0, 0, [&](std::shared_ptr<Chunk> c, std::exception_ptr e) {
      EXPECT_FALSE(c);
      if (e) ++errors;
    });
  }
  ASSERT_TRUE(loop.run_until([&] { return errors == 2; }));
  // The pending entry must go away on failure as well. If it stayed, the next request would join a
  // job that has already ended and wait for a callback that does not come.
  EXPECT_EQ(world.generating_count(), 0u);
  EXPECT_EQ(world.get_chunk(0, 0, 0), nullptr);

  // The world holds a pointer to this same object, so connecting it now is enough for the retry to
  // succeed. The file is empty, so the chunk is generated.
  closed.connect();
  auto chunk = load_chunk(world, loop, 0, 0);
  EXPECT_TRUE(chunk);
}

TEST_F(PersistentWorldTest, UnreadableStoredChunkStaysOutOfPlayAndIsReportedOnce) {
  {
    // The broken JSON is inserted with plain SQL, past the Database class. The chunks table
    // already exists because SetUp has connected db, and the block closes this connection before
    // the world starts.
    testing::RawSqlite raw(dir.file("world.db"));
    raw.exec(
        "INSERT INTO chunks (layer_id, chunk_x, chunk_y, tiles_json) VALUES (0, 3, 4, '[[1,2,\"broken')");
  }
  World world(kSeed, &sink, &db, testing::executors_for(loop));
  ::testing::internal::CaptureStdout();
  int errors = 0;
  // Each round waits for its error before the next begins, so these are three separate attempts
  // rather than three waiters on one. The three must fail, yet the warning may be printed once.
  for (int round = 0; round < 3; ++round) {
    world.get_chunk_async(3, 4, 0, [&](std::shared_ptr<Chunk> c, std::exception_ptr e) {
      EXPECT_FALSE(c);
      if (e) ++errors;
    });
    ASSERT_TRUE(loop.run_until([&] { return errors == round + 1; }));
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Nothing generated over it, nothing loaded, the row left as it was.
  EXPECT_EQ(world.chunks_generated(), 0);
  EXPECT_EQ(world.get_chunk(3, 4, 0), nullptr);
  EXPECT_FALSE(world.is_dirty({0, 3, 4}));
  // The row is read as raw text, since loading it through the world would fail again and prove
  // nothing about its content.
  testing::RawSqlite raw(dir.file("world.db"));
  EXPECT_EQ(raw.scalar("SELECT tiles_json FROM chunks WHERE chunk_x = 3 AND chunk_y = 4"), "[[1,2,\"broken");
  const std::string line = "⚠️ Stored chunk (layer=0 3, 4) cannot be read";
  const std::size_t first = out.find(line);
  EXPECT_NE(first, std::string::npos) << out;
  // The second search starts one character after the first hit, so it finds a repeated warning but
  // not the same one.
  EXPECT_EQ(out.find(line, first + 1), std::string::npos) << out;
  // Its neighbours are served as usual.
  EXPECT_TRUE(load_chunk(world, loop, 4, 4));
}

TEST_F(PersistentWorldTest, UnloadKeepsUnsavedChunksAndReloadReadsTheDatabase) {
  World world(kSeed, &sink, &db, testing::executors_for(loop));
  load_chunk(world, loop, 0, 0);
  load_chunk(world, loop, 6, 0);
  // The predicate returns true for chunks that should stay loaded. Being rejected by it is not
  // enough to be unloaded: the chunk must also have been saved, or its changes would be lost.
  auto keep_origin = [](const ChunkKey& k) { return k.chunk_x == 0 && k.chunk_y == 0; };
  EXPECT_EQ(world.unload_chunks(keep_origin), 0) << "both chunks are unsaved";
  world.save_all_chunks(false);
  EXPECT_EQ(world.unload_chunks(keep_origin), 1);
  EXPECT_EQ(world.loaded_count(), 1u);
  EXPECT_EQ(world.get_chunk(6, 0, 0), nullptr);

  // The counter is compared before and after the reload. An unchanged value, together with
  // revision 0, shows that the chunk came from its row.
  const int generated = world.chunks_generated();
  auto again = load_chunk(world, loop, 6, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(world.chunks_generated(), generated);
  EXPECT_EQ(again->revision, 0);
}

// Loading, editing and unloading a chunk each add one entry to the terrain history; saving adds
// none. The steps below make four entries: two loads, one floor, one unload.
TEST_F(PersistentWorldTest, TerrainChangesAreCountedAndListedOldestFirst) {
  World world(kSeed, &sink, &db, testing::executors_for(loop));
  EXPECT_EQ(world.terrain_revision(), 0u);
  load_chunk(world, loop, 0, 0);
  load_chunk(world, loop, 6, 0, 1);
  EXPECT_EQ(world.terrain_revision(), 2u);
  EXPECT_TRUE(world.set_floor_tile(ChunkKey{0, 0, 0}, 3, 4, 7));
  EXPECT_FALSE(world.set_floor_tile(ChunkKey{0, 9, 9}, 3, 4, 7)) << "not loaded: no change";
  world.save_all_chunks(false);
  EXPECT_EQ(world.unload_chunks([](const ChunkKey& k) { return k.layer_id == 0; }), 1);
  using Keys = std::vector<ChunkKey>;
  // Copies the changes into a vector so they can be compared with a list. An empty list means
  // nothing has changed since, while nullopt means the history cannot answer and the caller must
  // not assume it is up to date.
  const auto since = [&](std::uint64_t revision) {
    const auto changes = world.terrain_changes_since(revision);
    return changes ? std::optional<Keys>(Keys(changes->begin(), changes->end())) : std::nullopt;
  };
  EXPECT_EQ(since(0), (Keys{{0, 0, 0}, {1, 6, 0}, {0, 0, 0}, {1, 6, 0}}));
  // Revision 2 was reached after the two loads, so only the floor and the unload are left to
  // report.
  EXPECT_EQ(since(2), (Keys{{0, 0, 0}, {1, 6, 0}}));
  EXPECT_EQ(since(4), Keys{});
  EXPECT_EQ(since(5), std::nullopt) << "a revision from the future";
  // A long history keeps only the latest changes; older revisions cannot be told.
  for (int i = 0; i < 10000; ++i) world.mark_chunk_dirty(ChunkKey{0, 0, 0});
  // Marking a chunk that is already dirty still counts: 4 + 10000 = 10004. Revision 10000 is
  // recent enough to be answered, with the last four entries.
  EXPECT_EQ(world.terrain_revision(), 10004u);
  EXPECT_EQ(since(0), std::nullopt);
  ASSERT_TRUE(since(10000));
  EXPECT_EQ(since(10000)->size(), 4u);
}

TEST(World, NoDatabaseMeansNothingToSave) {
  LoopQueue loop;
  World world(kSeed, nullptr, nullptr, testing::executors_for(loop));
  load_chunk(world, loop, 0, 0);
  // Even a forced save reports 0, because the count is of chunks written and not of chunks loaded.
  EXPECT_EQ(world.save_all_chunks(true), 0);
  EXPECT_EQ(world.save_all_chunks(false), 0);
  EXPECT_FALSE(world.set_floor_tile({0, 9, 9}, 0, 0, 1)) << "not loaded";
  // Tile coordinates run from 0 to 15, so 16 is the first value past the edge.
  EXPECT_FALSE(world.set_floor_tile({0, 0, 0}, 16, 0, 1)) << "outside the chunk";
}

TEST(World, DestroyedWhileChunksAreInFlight) {
  LoopQueue loop;
  // Declared outside the block because the callbacks refer to it and the loop is drained after the
  // world is gone.
  bool called = false;
  {
    World world(kSeed, nullptr, nullptr, testing::executors_for(loop));
    for (int i = 0; i < 6; ++i) {
      world.get_chunk_async(i, -i, i % 2, [&](std::shared_ptr<Chunk>, std::exception_ptr) { called = true; });
    }
  }
  loop.run_ready();  // results posted by the finished jobs are dropped
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace morevanth
