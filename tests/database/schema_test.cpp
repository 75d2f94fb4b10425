// Opening files written in older layouts: migrations that keep every row, and
// the layouts that cannot be migrated.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "database/raw_sqlite.h"
#include "database/scratch_dir.h"
#include "server/database/database.h"

namespace morevanth {
namespace {

using testing::RawSqlite;
using testing::ScratchDir;

// Returns the whole fixture as one string. A file that cannot be opened gives an empty string and
// no error, so the trouble would only show later as missing tables or rows.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(MOREVANTH_TEST_DATA_DIR) + "/database/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds an old file from SQL, opens it to trigger the migration, checks the old rows, writes to
// the new columns, then opens it again to show that the migration happens once.
TEST(DatabaseSchema, OldLayoutIsMigratedAndKeepsItsRows) {
  ScratchDir dir;
  const std::string path = dir.file("world.db");
  {
    RawSqlite raw(path);
    raw.exec(read_fixture("old_layout.sql"));
  }
  Database db(path);
  ::testing::internal::CaptureStdout();
  db.connect();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("✅ Migrated database: Added game_time column to world table (default 6:00 AM)"),
            std::string::npos);

  auto meta = db.load_world_metadata();
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->seed, 987654);
  EXPECT_DOUBLE_EQ(meta->created_at, 1600000000.5);
  EXPECT_DOUBLE_EQ(meta->last_save, 1600000100.25);
  // The old table had no game_time, so this is the default the migration fills in: 6 hours * 60
  // minutes = 360, the 6:00 AM of the message.
  EXPECT_DOUBLE_EQ(meta->game_time, 360.0);

  auto chunk = db.load_chunk(0, 1, -2);
  ASSERT_TRUE(chunk.has_value());
  EXPECT_EQ(chunk->tiles[15][0], 2);
  // Columns added by the migration are NULL in old rows, which loads as an absent layer.
  EXPECT_FALSE(chunk->tile_corners.has_value());
  EXPECT_FALSE(chunk->floor_tiles.has_value());

  ASSERT_EQ(db.load_entities().size(), 1u);
  auto alice = db.load_player("alice");
  ASSERT_TRUE(alice.has_value());
  EXPECT_EQ(alice->player_id, 5);
  EXPECT_DOUBLE_EQ(alice->y, -40.0);
  EXPECT_EQ(alice->data.as_map()->get_int("deaths"), 2);

  // The migrated player table no longer lets one username's save touch another's row.
  db.save_player(5, "bob", 1, 9.0, 9.0, Map{{"health", 51}});
  db.save_all();
  // bob was just saved with player_id 5, the id alice's old row carries. Her health must still be
  // 77.
  EXPECT_EQ(db.load_player("alice")->data.as_map()->get_int("health"), 77);
  EXPECT_EQ(db.load_player("bob")->data.as_map()->get_int("health"), 51);

  // New columns accept data, and the saved metadata keeps the old creation time.
  std::vector<TileRow> floor(CHUNK_SIZE);
  floor[0][0] = 4;
  db.save_chunk(0, 1, -2, chunk->tiles, std::vector<CornerRow>(CHUNK_SIZE), floor, {});
  db.save_world_metadata(987654, 1000.0);
  // Closing commits the batch, so the second Database below finds the new floor and metadata.
  db.close();

  Database reopened(path);
  ::testing::internal::CaptureStdout();
  reopened.connect();
  const std::string second = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(second.find("Migrated"), std::string::npos) << "a migrated file needs no second migration";
  EXPECT_EQ((*reopened.load_chunk(0, 1, -2)->floor_tiles)[0][0], 4);
  EXPECT_DOUBLE_EQ(reopened.load_world_metadata()->created_at, 1600000000.5);
  EXPECT_DOUBLE_EQ(reopened.load_world_metadata()->game_time, 1000.0);
}

// Each case puts a single table without layer_id into an otherwise empty file, so the error has to
// name exactly that table. connect must refuse the file instead of adding the column.
TEST(DatabaseSchema, TablesWithoutLayerRefuseToOpen) {
  struct Case {
    const char* table;
    const char* create;
  };
  const Case cases[] = {
      {"chunks", "CREATE TABLE chunks (chunk_x INTEGER, chunk_y INTEGER, tiles_json TEXT)"},
      {"entities",
       "CREATE TABLE entities (entity_id INTEGER PRIMARY KEY, entity_type TEXT, x REAL, y REAL, data_json "
       "TEXT)"},
      {"players",
       "CREATE TABLE players (player_id INTEGER PRIMARY KEY, username TEXT UNIQUE, x REAL, y REAL, data_json "
       "TEXT)"},
  };
  for (const Case& c : cases) {
    // A new directory for each pass keeps the table of one case out of the next.
    ScratchDir dir;
    const std::string path = dir.file("world.db");
    {
      RawSqlite raw(path);
      raw.exec(c.create);
    }
    Database db(path);
    try {
      db.connect();
      // Records the failure without leaving the test, so the remaining tables are still tried.
      ADD_FAILURE() << c.table << ": connect succeeded";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Database schema mismatch: ") + c.table +
                    " table missing layer_id. Delete your world.db (or run with a fresh "
                    "DB) and restart.");
    }
    // A refused file must not leave the object half open: after the throw it counts as not
    // connected.
    EXPECT_FALSE(db.is_connected()) << c.table;
  }
}

}  // namespace
}  // namespace morevanth
