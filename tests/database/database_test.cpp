/*
 * Drives the world database through its public calls and checks the result from two sides. The
 * connection under test sees its own uncommitted rows, while a RawSqlite connection on the same
 * file sees only what has been committed. Row writes collect in an open batch until save_all or
 * close commits it, or a failed add_discovery rolls it back. Tests that compare through RawSqlite
 * therefore have to end the batch first, unless they mean to show that the rows are still hidden.
 * The last test adds a second thread to show that an unfinished batch does not hold up reads.
 */
#include "server/database/database.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "database/raw_sqlite.h"
#include "database/scratch_dir.h"

namespace morevanth {
namespace {

using testing::RawSqlite;
using testing::ScratchDir;

// Gives every cell its own value, so swapped axes or a shifted row cannot pass a comparison. With
// base 100, the cell at x 4, y 3 holds 100 + 3 * CHUNK_SIZE + 4.
std::vector<TileRow> grid_of(int base) {
  std::vector<TileRow> grid(CHUNK_SIZE);
  for (int y = 0; y < CHUNK_SIZE; ++y) {
    for (int x = 0; x < CHUNK_SIZE; ++x) grid[y][x] = base + y * CHUNK_SIZE + x;
  }
  return grid;
}

// The four corners follow different formulas, so mixing up their order shows. With base 5, the
// cell at x 2, y 1 gets {7, 6, 5, 0}.
std::vector<CornerRow> corners_of(int base) {
  std::vector<CornerRow> grid(CHUNK_SIZE);
  for (int y = 0; y < CHUNK_SIZE; ++y) {
    for (int x = 0; x < CHUNK_SIZE; ++x) grid[y][x] = TileCorners{base + x, base + y, base, (x + y) % 3};
  }
  return grid;
}

// Member order matters: path is built from dir, and db from path. Destruction runs backwards, so
// the database goes away before its directory is deleted. Constructing db does not open the file;
// SetUp does that for each test.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { db.connect(); }
  ScratchDir dir;
  std::string path = dir.file("world.db");
  Database db{path};
};

TEST_F(DatabaseTest, ConnectAppliesConnectionSettings) {
  RawSqlite raw(path);
  EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");  // persistent in the file
  for (const char* table : {"world", "chunks", "entities", "players", "discoveries"}) {
    // The table name is also the failure message, because the loop would otherwise not tell which
    // table is missing.
    EXPECT_EQ(raw.scalar(std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + table + "'"), "1")
        << table;
  }
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'idx_discoveries_username'"), "1");
  // The world row is restricted to id 1.
  EXPECT_THROW(raw.exec("INSERT INTO world (id, seed, created_at, last_save) VALUES (2, 1, 0, 0)"),
               std::runtime_error);
}

// world_exists must answer false in both empty states, even before connect, and must not take a
// file with empty tables for a world.
TEST(DatabaseFile, WorldExistsOnlyWithAWorldRow) {
  ScratchDir dir;
  Database db(dir.file("world.db"));
  EXPECT_FALSE(db.world_exists());  // no file yet
  db.connect();
  EXPECT_FALSE(db.world_exists());  // fresh file, empty tables
  db.save_world_metadata(42);
  EXPECT_TRUE(db.world_exists());
}

TEST_F(DatabaseTest, MetadataKeepsCreatedAtAndUpdatesLastSave) {
  EXPECT_FALSE(db.load_world_metadata().has_value());
  db.save_world_metadata(1234, 500.0);
  {
    RawSqlite raw(path);
    // This works only because the save above has already committed. With a batch still open, the
    // raw connection would not see the row, and its write would fail once the 5 second busy
    // timeout ran out. The planted times are far from the present, so the next save visibly keeps
    // one and replaces the other.
    raw.exec("UPDATE world SET created_at = 100.0, last_save = 200.0");
  }
  db.save_world_metadata(1234, 725.5);
  auto meta = db.load_world_metadata();
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->seed, 1234);
  EXPECT_DOUBLE_EQ(meta->created_at, 100.0);
  EXPECT_GT(meta->last_save, 1.0e9);  // now, in Unix seconds
  EXPECT_DOUBLE_EQ(meta->game_time, 725.5);
}

// The commit flag counts only when no batch is open. Inside a batch it is ignored, since honouring
// it would publish whatever else the batch holds before the batch is complete. The seeds 1, 2 and
// 3 show which write the other connection can see at each step.
TEST_F(DatabaseTest, MetadataCommitFlagAndTheOpenBatch) {
  RawSqlite other(path);
  // Commit requested and no batch: visible to another connection at once.
  db.save_world_metadata(1, 360.0, true);
  EXPECT_FALSE(db.batch_open());
  EXPECT_EQ(other.scalar("SELECT seed FROM world"), "1");
  // Without commit: the row waits in a newly opened batch.
  db.save_world_metadata(2, 360.0, false);
  EXPECT_TRUE(db.batch_open());
  // In WAL mode a reader is not blocked by the open write; it keeps getting the last committed
  // row, here seed 1.
  EXPECT_EQ(other.scalar("SELECT seed FROM world"), "1");
  // Commit requested while a batch is open: the row stays in the batch.
  db.save_world_metadata(3, 360.0, true);
  EXPECT_TRUE(db.batch_open());
  EXPECT_EQ(other.scalar("SELECT seed FROM world"), "1");
  EXPECT_EQ(db.load_world_metadata()->seed, 3);  // the connection sees its own writes
  db.save_all();
  EXPECT_FALSE(db.batch_open());
  EXPECT_EQ(other.scalar("SELECT seed FROM world"), "3");
}

TEST_F(DatabaseTest, ChunkRoundTripWithAllLayers) {
  auto floor = grid_of(0);
  floor[3][4] = 17;
  // Each layer starts from a different base (100, 5, 0 and 9), so a layer stored in or read from
  // the wrong column fails its comparison. The negative x checks that chunk coordinates keep their
  // sign.
  db.save_chunk(1, -3, 7, grid_of(100), corners_of(5), floor, grid_of(9));
  auto loaded = db.load_chunk(1, -3, 7);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->tiles, grid_of(100));
  ASSERT_TRUE(loaded->tile_corners.has_value());
  EXPECT_EQ(*loaded->tile_corners, corners_of(5));
  ASSERT_TRUE(loaded->floor_tiles.has_value());
  EXPECT_EQ(*loaded->floor_tiles, floor);
  ASSERT_TRUE(loaded->wall_tiles.has_value());
  EXPECT_EQ(*loaded->wall_tiles, grid_of(9));
  // Same coordinates on the other layer are another chunk.
  EXPECT_FALSE(db.load_chunk(0, -3, 7).has_value());
}

// An empty vector means the layer is absent. It must be stored as SQL NULL and come back as an
// empty optional, not as a grid with no rows.
TEST_F(DatabaseTest, EmptyLayersAreStoredAsNull) {
  db.save_chunk(0, 2, 2, grid_of(1), {}, {}, {});
  db.save_all();
  RawSqlite raw(path);
  EXPECT_EQ(raw.scalar("SELECT wang_indices_json FROM chunks"), "<null>");
  EXPECT_EQ(raw.scalar("SELECT floor_tiles_json FROM chunks"), "<null>");
  EXPECT_EQ(raw.scalar("SELECT wall_tiles_json FROM chunks"), "<null>");
  auto loaded = db.load_chunk(0, 2, 2);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_FALSE(loaded->tile_corners.has_value());
  EXPECT_FALSE(loaded->floor_tiles.has_value());
  EXPECT_FALSE(loaded->wall_tiles.has_value());
}

// Stored chunk text falls into three groups. Empty tiles count as no chunk, tiles that are present
// but malformed throw, and bad corners or floor are dropped while the tiles still load. In the
// table, nullptr stands for SQL NULL.
TEST_F(DatabaseTest, UnusableStoredChunkValues) {
  struct Case {
    const char* name;
    const char* tiles;
    const char* corners;
    const char* floor;
    bool found;
    bool has_corners;
    bool has_floor;
  };
  // Both rows have the full width, so the number of rows is the only thing wrong with this grid.
  const std::string good_tiles =
      "[" + std::string("[0,1,2,0,1,2,0,1,2,0,1,2,0,1,2,0],") + "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]]";
  // Every row ends in 1.0 instead of 1. The check on tiles[0][15] below reads exactly that cell,
  // to prove that a whole number spelled as a float is accepted.
  std::string full_tiles = "[";
  for (int i = 0; i < CHUNK_SIZE; ++i)
    full_tiles += std::string(i ? "," : "") + "[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1.0]";
  full_tiles += "]";
  const Case cases[] = {
      {"empty tiles text", "", nullptr, nullptr, false, false, false},
      {"empty tiles array", "[]", nullptr, nullptr, false, false, false},
      {"too few rows", good_tiles.c_str(), nullptr, nullptr, false, false, false},
      {"not json", "{{{", nullptr, nullptr, false, false, false},
      {"float spelling accepted, corners missing", full_tiles.c_str(), nullptr, nullptr, true, false, false},
      {"corners empty", full_tiles.c_str(), "[]", nullptr, true, false, false},
      {"corners wrong shape", full_tiles.c_str(), "[[1,2]]", nullptr, true, false, false},
      {"floor not a grid", full_tiles.c_str(), nullptr, "\"floor\"", true, false, false},
  };
  RawSqlite raw(path);
  int x = 0;
  for (const Case& c : cases) {
    // Each case gets its own chunk_x, so no case reads a row left by an earlier one.
    ++x;
    const std::string corners = c.corners ? std::string("'") + c.corners + "'" : "NULL";
    const std::string floor = c.floor ? std::string("'") + c.floor + "'" : "NULL";
    // Written through the raw connection because save_chunk takes typed grids and could not
    // produce these texts. The insert commits by itself, so db sees it on the next load. The wall
    // column is not named and stays NULL.
    raw.exec(
        "INSERT INTO chunks (layer_id, chunk_x, chunk_y, tiles_json, wang_indices_json, floor_tiles_json) "
        "VALUES (0, " +
        std::to_string(x) + ", 0, '" + c.tiles + "', " + corners + ", " + floor + ")");
    // Terrain that is there but cannot be read is an error, not a missing
    // chunk: generating over it would lose what was built there.
    if (std::string_view(c.name) == "too few rows" || std::string_view(c.name) == "not json") {
      EXPECT_THROW(db.load_chunk(0, x, 0), ChunkUnreadable) << c.name;
      continue;
    }
    auto loaded = db.load_chunk(0, x, 0);
    ASSERT_EQ(loaded.has_value(), c.found) << c.name;
    if (!loaded) continue;
    EXPECT_EQ(loaded->tiles[0][15], 1) << c.name;
    EXPECT_EQ(loaded->tile_corners.has_value(), c.has_corners) << c.name;
    EXPECT_EQ(loaded->floor_tiles.has_value(), c.has_floor) << c.name;
  }
}

TEST_F(DatabaseTest, EntitiesSaveLoadDelete) {
  db.save_entity(7, 1, "resource", 48.0, -16.5,
                 Map{{"resource_type", "iron_ore"}, {"health", 200}, {"variant_id", 3}});
  db.save_entity(9, 0, "item", 1.0, 2.0, Map{{"item_id", "resource_wood"}, {"quantity", 4}});
  // Saving an id again replaces the whole row. The data is not merged: health becomes 120, and
  // variant_id, missing from this map, is gone.
  db.save_entity(7, 1, "resource", 48.0, -16.5, Map{{"resource_type", "iron_ore"}, {"health", 120}});
  db.delete_entity(9);
  db.delete_entity(12345);  // absent: nothing happens
  auto rows = db.load_entities();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].entity_id, 7);
  EXPECT_EQ(rows[0].layer_id, 1);
  EXPECT_EQ(rows[0].entity_type, "resource");
  EXPECT_DOUBLE_EQ(rows[0].x, 48.0);
  EXPECT_DOUBLE_EQ(rows[0].y, -16.5);
  ASSERT_TRUE(rows[0].data.is_map());
  EXPECT_EQ(rows[0].data.as_map()->get_int("health"), 120);
  EXPECT_FALSE(rows[0].data.as_map()->contains("variant_id"));
}

// A player row belongs to the username, and player_id is just a value in it. When alice is saved
// with id 2, bob's stored row still holds 2. If ids had to be unique, that save would either fail
// or push out bob's row.
TEST_F(DatabaseTest, PlayerRowsStayPerUsernameWhenEntityIdsSwap) {
  db.save_player(1, "alice", 0, 10.0, 20.0, Map{{"health", 90}});
  db.save_player(2, "bob", 1, -5.0, 6.0, Map{{"health", 80}});
  db.save_all();
  // Next session the server handed out the ids the other way round.
  db.save_player(2, "alice", 1, 11.0, 21.0, Map{{"health", 70}});
  db.save_player(1, "bob", 0, -6.0, 7.0, Map{{"health", 60}});
  db.save_all();

  auto alice = db.load_player("alice");
  auto bob = db.load_player("bob");
  ASSERT_TRUE(alice.has_value());
  ASSERT_TRUE(bob.has_value());
  EXPECT_EQ(alice->player_id, 2);
  EXPECT_EQ(alice->layer_id, 1);
  EXPECT_DOUBLE_EQ(alice->x, 11.0);
  EXPECT_EQ(alice->data.as_map()->get_int("health"), 70);
  EXPECT_EQ(bob->player_id, 1);
  EXPECT_DOUBLE_EQ(bob->y, 7.0);
  EXPECT_EQ(bob->data.as_map()->get_int("health"), 60);
  RawSqlite raw(path);
  // Two rows after four saves: the second session updated the rows of the first instead of adding
  // to them.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM players"), "2");
  // A third username saved with an id both others once had.
  db.save_player(1, "carol", 0, 0.0, 0.0, Map{});
  EXPECT_TRUE(db.load_player("alice").has_value());
  EXPECT_TRUE(db.load_player("bob").has_value());
  EXPECT_FALSE(db.load_player("dave").has_value());
}

// The return value tells whether the pair is new. A repeat, an empty username and an empty item
// all give false and do not throw.
TEST_F(DatabaseTest, DiscoveriesInsertOnce) {
  EXPECT_TRUE(db.add_discovery("alice", "resource_wood"));
  EXPECT_FALSE(db.add_discovery("alice", "resource_wood"));
  EXPECT_TRUE(db.add_discovery("alice", "resource_stone"));
  EXPECT_TRUE(db.add_discovery("bob", "resource_wood"));
  EXPECT_FALSE(db.add_discovery("", "resource_wood"));
  EXPECT_FALSE(db.add_discovery("alice", ""));
  auto found = db.load_discoveries("alice");
  // Sorted first, so the comparison does not depend on the order in which rows come back.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"resource_stone", "resource_wood"}));
  EXPECT_TRUE(db.load_discoveries("").empty());
  EXPECT_TRUE(db.load_discoveries("carol").empty());
}

TEST_F(DatabaseTest, FailedDiscoveryRollsBackTheWholeBatch) {
  {
    RawSqlite raw(path);
    // The trigger makes SQLite reject one particular item, which gives a dependable write error in
    // the middle of a batch.
    raw.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON discoveries WHEN NEW.item_id = 'cursed' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  db.save_chunk(0, 0, 0, grid_of(0), corners_of(0), {}, {});
  db.save_player(3, "alice", 0, 1.0, 1.0, Map{});
  EXPECT_TRUE(db.batch_open());
  // The failure takes the chunk and the player written before it along, not just the discovery. A
  // caller that catches this error has to write the entire batch again. save_discovery behaves
  // differently: its failure leaves the batch open.
  EXPECT_THROW(db.add_discovery("alice", "cursed"), DatabaseError);
  EXPECT_FALSE(db.batch_open());
  EXPECT_FALSE(db.load_chunk(0, 0, 0).has_value());
  EXPECT_FALSE(db.load_player("alice").has_value());
  // The database goes on working afterwards.
  EXPECT_TRUE(db.add_discovery("alice", "resource_wood"));
  db.save_all();
  EXPECT_EQ(db.load_discoveries("alice"), std::vector<std::string>{"resource_wood"});
}

TEST_F(DatabaseTest, ClearAllEmptiesEveryTable) {
  db.save_world_metadata(5);
  db.save_chunk(0, 0, 0, grid_of(0), corners_of(0), {}, {});
  db.save_entity(1, 0, "item", 0, 0, Map{});
  db.save_player(1, "alice", 0, 0, 0, Map{});
  db.add_discovery("alice", "resource_wood");
  // The deletes have to be committed by clear_all itself, because the counts below come from the
  // raw connection.
  db.clear_all();
  EXPECT_FALSE(db.batch_open());
  EXPECT_FALSE(db.world_exists());
  RawSqlite raw(path);
  for (const char* table : {"world", "chunks", "entities", "players", "discoveries"}) {
    EXPECT_EQ(raw.scalar(std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
}

TEST(DatabaseFile, CloseCommitsTheOpenBatch) {
  ScratchDir dir;
  {
    Database db(dir.file("world.db"));
    db.connect();
    db.save_entity(4, 0, "hole", 3.0, 4.0, Map{{"frame", 8}});
    EXPECT_TRUE(db.batch_open());
    db.close();
    EXPECT_FALSE(db.is_connected());
    // A closed database throws on reads instead of returning an empty list, which could be
    // mistaken for a world without entities.
    EXPECT_THROW(db.load_entities(), DatabaseError);
  }
  Database again(dir.file("world.db"));
  again.connect();
  ASSERT_EQ(again.load_entities().size(), 1u);
  EXPECT_EQ(again.load_entities()[0].data.as_map()->get_int("frame"), 8);
}

TEST(DatabaseFile, UnopenableFileIsReported) {
  ScratchDir dir;
  // SQLite creates a missing file but not a missing directory, so opening fails here.
  Database db(dir.file("missing_dir/world.db"));
  EXPECT_THROW(db.connect(), DatabaseError);
  EXPECT_FALSE(db.is_connected());
}

// The batch lock is held per row, not per batch: while a writer thread is in the
// middle of a batch (rows written, nothing committed), a reader on another
// thread gets its answer without waiting for the batch to finish.
TEST_F(DatabaseTest, ReadsProceedWhileABatchIsHalfWritten) {
  // Committed up front, so the read below has a finished row to find while the writer's batch is
  // open.
  db.save_player(1, "alice", 0, 1.0, 2.0, Map{{"health", 55}});
  db.save_all();

  std::mutex m;
  std::condition_variable cv;
  bool half_written = false;
  bool reader_done = false;
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) db.save_chunk(0, i, 0, grid_of(i), corners_of(i), {}, {});
    {
      std::lock_guard lock(m);
      half_written = true;
    }
    cv.notify_all();
    std::unique_lock lock(m);
    // The writer stops here with 200 chunks written and no commit, and goes on only after the
    // reader has finished. If a read had to wait for the batch to end, both threads would wait for
    // each other and the test would hang.
    cv.wait(lock, [&] { return reader_done; });
    for (int i = 200; i < 400; ++i) db.save_chunk(0, i, 0, grid_of(i), corners_of(i), {}, {});
    db.save_all();
  });
  {
    std::unique_lock lock(m);
    // The predicate covers the case where the writer sets the flag before this thread starts
    // waiting, as well as spurious wakeups.
    cv.wait(lock, [&] { return half_written; });
  }
  EXPECT_TRUE(db.batch_open());
  auto alice = db.load_player("alice");
  ASSERT_TRUE(alice.has_value());
  EXPECT_EQ(alice->data.as_map()->get_int("health"), 55);
  // Chunk 199 is the last one of the first half. Both threads share one connection, so the row is
  // visible without a commit.
  EXPECT_TRUE(db.load_chunk(0, 199, 0).has_value());  // own uncommitted writes are visible
  {
    std::lock_guard lock(m);
    reader_done = true;
  }
  cv.notify_all();
  // Joining guarantees that the writer's save_all has run before the raw connection counts 200 +
  // 200 chunks.
  writer.join();
  EXPECT_FALSE(db.batch_open());
  RawSqlite raw(path);
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM chunks"), "400");
}

}  // namespace
}  // namespace morevanth
