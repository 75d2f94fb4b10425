// A process killed in the middle of a batch loses that batch and nothing else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "database/raw_sqlite.h"
#include "database/scratch_dir.h"
#include "server/database/database.h"

namespace morevanth {
namespace {

using testing::RawSqlite;
using testing::ScratchDir;

std::vector<TileRow> grid(int value) {
  std::vector<TileRow> g(CHUNK_SIZE);
  for (auto& row : g) row.fill(value);
  return g;
}

// Runs in the forked child and never returns normally. save_all commits the first batch, which is
// what the parent expects to find. The second batch changes the same tables with different values,
// so anything leaking out of it shows up in the parent's checks.
void write_batches_and_die(const std::string& path) {
  Database db(path);
  db.connect();
  db.save_world_metadata(77, 400.0, false);
  for (int i = 0; i < 300; ++i) db.save_chunk(0, i, 0, grid(1), std::vector<CornerRow>(CHUNK_SIZE), {}, {});
  for (int i = 0; i < 100; ++i) db.save_entity(i + 1, 0, "item", i, i, Map{{"item_id", "resource_wood"}});
  db.save_player(1, "alice", 0, 5.0, 5.0, Map{{"health", 100}});
  db.save_all();
  // Second batch: written into the open transaction, never committed.
  db.save_world_metadata(77, 999.0, false);
  // Layer 1 belongs to this batch alone, so row counts per layer tell the batches apart: 300 for
  // the committed one, 0 for this one.
  for (int i = 0; i < 300; ++i) db.save_chunk(1, i, 0, grid(0), std::vector<CornerRow>(CHUNK_SIZE), {}, {});
  for (int i = 0; i < 50; ++i) db.delete_entity(i + 1);
  db.save_player(2, "alice", 1, 9.0, 9.0, Map{{"health", 1}});
  db.add_discovery("alice", "resource_wood");
  // SIGKILL cannot be caught, so neither a destructor nor close() runs. That matters because
  // close() commits an open batch.
  kill(getpid(), SIGKILL);
}

TEST(DatabaseCrash, KilledMidBatchKeepsTheLastCommit) {
  ScratchDir dir;
  const std::string path = dir.file("world.db");
  // Fork before the parent opens the file, since an SQLite connection must not be carried across a
  // fork.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    write_batches_and_die(path);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  {
    RawSqlite raw(path);
    EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
  }
  Database db(path);
  db.connect();
  auto meta = db.load_world_metadata();
  ASSERT_TRUE(meta.has_value());
  EXPECT_DOUBLE_EQ(meta->game_time, 400.0);
  RawSqlite raw(path);
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM chunks WHERE layer_id = 0"), "300");
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM chunks WHERE layer_id = 1"), "0");
  // The lost batch had deleted ids 1 to 50, so a leak would leave 50 entities here.
  EXPECT_EQ(db.load_entities().size(), 100u);
  auto alice = db.load_player("alice");
  ASSERT_TRUE(alice.has_value());
  EXPECT_EQ(alice->layer_id, 0);
  EXPECT_EQ(alice->data.as_map()->get_int("health"), 100);
  EXPECT_TRUE(db.load_discoveries("alice").empty());
}

}  // namespace
}  // namespace morevanth
