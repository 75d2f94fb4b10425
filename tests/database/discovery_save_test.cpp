// Discoveries reach the database only with a save: recording one never opens,
// writes into or rolls back the batch a save is building.
#include <gtest/gtest.h>

#include "database/raw_sqlite.h"
#include "database/scratch_dir.h"
#include "server/database/database.h"
#include "server/rules/discovery.h"

namespace morevanth {
namespace {

using testing::RawSqlite;
using testing::ScratchDir;

std::vector<TileRow> flat_grid() {
  std::vector<TileRow> grid(CHUNK_SIZE);
  for (auto& row : grid) row.fill(1);
  return grid;
}

std::vector<CornerRow> flat_corners() {
  std::vector<CornerRow> corners(CHUNK_SIZE);
  for (auto& row : corners) row.fill(TileCorners{1, 1, 1, 1});
  return corners;
}

// What a save's worker does with the discoveries it was handed.
bool write_and_commit(Database& db, const std::vector<DiscoveryRow>& rows) {
  try {
    for (const DiscoveryRow& row : rows) db.save_discovery(row.username, row.item_id, row.discovered_at);
    db.save_all();
    return true;
  } catch (const DatabaseError&) {
    return false;
  }
}

TEST(DiscoverySave, RecordedPairsWaitForTheNextSaveAndAFailedOneKeepsThem) {
  ScratchDir dir;
  Database db(dir.file("world.db"));
  db.connect();
  {
    RawSqlite raw(dir.file("world.db"));
    raw.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON discoveries WHEN NEW.item_id = 'cursed' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  Discoveries discoveries(&db);

  // A save is building its batch when a player picks things up.
  db.save_chunk(0, 0, 0, flat_grid(), flat_corners(), {}, {});
  EXPECT_TRUE(discoveries.record("alice", "resource_wood"));
  EXPECT_TRUE(discoveries.record("alice", "cursed"));
  EXPECT_FALSE(discoveries.record("alice", "resource_wood"));  // once
  EXPECT_TRUE(db.batch_open());
  db.save_all();  // the save commits: nothing of it was undone
  EXPECT_TRUE(db.load_chunk(0, 0, 0).has_value());
  EXPECT_TRUE(db.load_discoveries("alice").empty());  // not written by recording
  EXPECT_EQ(discoveries.items_of("alice"), (std::vector<std::string>{"cursed", "resource_wood"}));

  // The save that carries them fails: they wait for the next one, still known.
  EXPECT_FALSE(write_and_commit(db, discoveries.begin_save()));
  discoveries.finish_save(false);
  db.save_all();  // the failed statement left its batch open; a later save ends it
  EXPECT_EQ(db.load_discoveries("alice"), std::vector<std::string>{"resource_wood"});
  discoveries.forget_cache("alice");
  EXPECT_EQ(discoveries.items_of("alice"), (std::vector<std::string>{"cursed", "resource_wood"}));
  EXPECT_FALSE(discoveries.record("alice", "cursed"));

  {
    RawSqlite raw(dir.file("world.db"));
    raw.exec("DROP TRIGGER refuse");
  }
  EXPECT_TRUE(write_and_commit(db, discoveries.begin_save()));
  discoveries.finish_save(true);
  auto stored = db.load_discoveries("alice");
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"cursed", "resource_wood"}));
  EXPECT_TRUE(discoveries.begin_save().empty());
}

}  // namespace
}  // namespace morevanth
