// Commits are consistent snapshots: items moved into a chest just before a
// disconnect are, after a SIGKILL and a restart, either in the chest or with
// the player, exactly once. Also the live backup command.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>

#include "support/server_process.h"
#include "support/test_client.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using testing::ServerProcess;
using testing::TempDir;
using testing::TestClient;

constexpr int FURNITURE_TYPE = 7;

// Adds up stacks, since one item can lie in several slots. An update without an inventory also
// gives 0, so callers first make sure that one arrived.
int count_in_inventory(const Map& inventory_update, const std::string& item) {
  int n = 0;
  const Map* inv = inventory_update.get_map("inventory");
  const Map* items = inv ? inv->get_map("items") : nullptr;
  if (items == nullptr) return 0;
  for (const auto& [slot, stack] : *items) {
    if (const Map* s = stack.as_map(); s && s->get_str("item_id") == item) n += s->get_int("quantity");
  }
  return n;
}

// Slot numbers are the text keys of the items map, while a transfer message wants an integer; the
// first slot found in map order wins.
std::optional<int> slot_of(const Map& inventory_update, const std::string& item) {
  const Map* inv = inventory_update.get_map("inventory");
  const Map* items = inv ? inv->get_map("items") : nullptr;
  if (items == nullptr) return std::nullopt;
  for (const auto& [slot, stack] : *items) {
    if (const Map* s = stack.as_map(); s && s->get_str("item_id") == item) return std::stoi(slot);
  }
  return std::nullopt;
}

int count_in_chest(const Map& furniture_state, const std::string& item) {
  int n = 0;
  const Map* state = furniture_state.get_map("state");
  const Array* slots = state ? state->get_array("slots") : nullptr;
  if (slots == nullptr) return 0;
  for (const Value& v : *slots) {
    if (const Map* s = v.as_map(); s && s->get_str("item_id") == item) n += s->get_int("quantity");
  }
  return n;
}

// The newest inventory that arrives within the window (the client's own view).
std::optional<Map> latest_inventory(TestClient& c, std::chrono::milliseconds window) {
  std::optional<Map> latest;
  for (auto& m : c.collect("inventory_update", window)) latest = std::move(m);
  return latest;
}

// Furniture entities seen in the next state updates.
std::vector<Map> furniture_seen(TestClient& c, std::chrono::milliseconds window) {
  std::vector<Map> out;
  for (const auto& update : c.collect("state_update", window)) {
    const Array* entities = update.get_array("entities");
    if (entities == nullptr) continue;
    for (const Value& e : *entities) {
      const Map* m = e.as_map();
      if (m && m->get_int("type") == FURNITURE_TYPE) out.push_back(*m);
    }
    // Stops at the first update with furniture in it, because later updates could list the same
    // chest again and a count of chests would be too high.
    if (!out.empty()) break;
  }
  return out;
}

// Without a key, a reply from the server of whatever kind counts, so true then means only that the
// command was answered; with a key it must be that very message. Gives up after 10 seconds.
bool chat_command(TestClient& c, const std::string& text, const std::string& key = {}) {
  c.send(Map{{"type", "chat"}, {"message", text}});
  return c
      .wait_for("chat", 10s,
                [&](const Map& m) {
                  return m.get_str("username") == "SERVER" &&
                         (key.empty() || m.get_str("message_key") == key);
                })
      .has_value();
}

std::size_t count_occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Moves on by one character, not by the length of the match, so overlapping matches count too:
  // "aa" is found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Waits until the log shows a save finished after `marker` appeared.
bool saved_after(const ServerProcess& server, const std::string& marker, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string log = server.log();
    // Searching on from the marker keeps a save that finished before it from being taken for the
    // one waited for.
    const std::size_t at = log.find(marker);
    if (at != std::string::npos && log.find("✅ World saved!", at) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Places a chest somewhere near the player and answers its snapshot.
std::optional<Map> place_chest(TestClient& c, double x, double y) {
  // Offsets are counted from this line, not from y: with y = 100 the first try goes to x + 64, 70
  // and the third to x, 134.
  const double feet_y = y - 30.0;
  for (const auto& [dx, dy] : std::vector<std::pair<double, double>>{
           {64, 0}, {-64, 0}, {0, 64}, {0, -64}, {64, 64}, {-64, -64}, {96, -32}, {-96, 32}}) {
    c.send(Map{{"type", "place_furniture"},
               {"item_id", "furniture_chest"},
               {"world_x", x + dx},
               {"world_y", feet_y + dy},
               {"direction", "S"}});
    // Success shows only as furniture coming into view within 1.5 seconds, and whatever furniture
    // is seen counts. The caller therefore needs a world with none near the player; if nothing
    // appears, the next offset is tried.
    for (const Map& f : furniture_seen(c, 1500ms)) return f;
  }
  return std::nullopt;
}

// Ten pieces of wood are split 6 to the chest and 4 to the player, and the same split must come
// back after the kill. A sum other than 10 would mean that chest and player were saved at
// different moments.
TEST(CrashConsistency, ItemsMovedIntoAChestExistOnceAfterDisconnectAndKill) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world", "--seed", "chest"})) << server.log();

  // Someone else stays connected: the disconnect is not the last one.
  TestClient other(server.port());
  ASSERT_TRUE(other.login("Witness"));

  int wood_in_inventory = 0;
  std::int64_t chest_id = 0;
  {
    TestClient keeper(server.port());
    auto welcome = keeper.login("Keeper");
    ASSERT_TRUE(welcome) << server.log();
    ASSERT_TRUE(chat_command(keeper, "/give furniture_chest 1"));
    ASSERT_TRUE(chat_command(keeper, "/give resource_wood 10"));
    auto chest = place_chest(keeper, welcome->get_number("spawn_x"), welcome->get_number("spawn_y"));
    ASSERT_TRUE(chest) << server.log();
    chest_id = chest->get_int("id");

    keeper.send(Map{{"type", "furniture_open"}, {"entity_id", chest_id}});
    ASSERT_TRUE(keeper.wait_for("furniture_state", 5s));
    auto inventory = latest_inventory(keeper, 500ms);
    ASSERT_TRUE(inventory);
    ASSERT_EQ(count_in_inventory(*inventory, "resource_wood"), 10);
    ASSERT_EQ(count_in_inventory(*inventory, "furniture_chest"), 0);
    const std::optional<int> slot = slot_of(*inventory, "resource_wood");
    ASSERT_TRUE(slot);
    keeper.send(Map{{"type", "furniture_transfer"},
                    {"entity_id", chest_id},
                    {"from_source", "player"},
                    {"to_source", "chest"},
                    {"from_slot", *slot},
                    {"to_slot", -1},
                    {"quantity", 6}});
    auto state = keeper.wait_for("furniture_state", 5s);
    ASSERT_TRUE(state);
    // count_in_chest() adds up all slots, so the test does not depend on where in the chest the
    // wood landed.
    ASSERT_EQ(count_in_chest(*state, "resource_wood"), 6);
    inventory = latest_inventory(keeper, 500ms);
    ASSERT_TRUE(inventory);
    wood_in_inventory = count_in_inventory(*inventory, "resource_wood");
    ASSERT_EQ(wood_in_inventory, 4);
  }  // disconnects

  // The kill must wait for a save that came after the disconnect. Killed sooner, the server could
  // come back with an older state, and the exact 4 and 6 below would not hold.
  ASSERT_TRUE(saved_after(server, "Player \"Keeper\" disconnected", 20s)) << server.log();
  server.kill_hard();

  // Started without --new-world, so the server loads what the killed process left in the
  // directory.
  ASSERT_TRUE(server.start()) << server.log();
  TestClient keeper(server.port());
  ASSERT_TRUE(keeper.login("Keeper"));
  auto inventory = keeper.wait_for("inventory_update", 5s);
  ASSERT_TRUE(inventory);
  EXPECT_EQ(count_in_inventory(*inventory, "resource_wood"), 4) << server.log();
  EXPECT_EQ(count_in_inventory(*inventory, "furniture_chest"), 0);
  const std::vector<Map> chests = furniture_seen(keeper, 3s);
  ASSERT_EQ(chests.size(), 1u) << server.log();
  EXPECT_EQ(chests[0].get_int("id"), chest_id);
  keeper.send(Map{{"type", "furniture_open"}, {"entity_id", chest_id}});
  auto state = keeper.wait_for("furniture_state", 5s);
  ASSERT_TRUE(state) << server.log();
  EXPECT_EQ(count_in_chest(*state, "resource_wood"), 6);
}

int sqlite_count(const std::filesystem::path& file, const std::string& sql,
                 std::string* integrity = nullptr) {
  sqlite3* db = nullptr;
  // Stays -1 when opening, preparing or stepping fails, so a broken file cannot pass for a table
  // with no matching rows.
  int n = -1;
  // Read-only, so a missing file is an error instead of being created empty, and the copy under
  // test is not changed.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    // Cleared because the finalize below runs even when no integrity check was asked for, and
    // would otherwise free the first statement twice.
    st = nullptr;
    if (integrity != nullptr &&
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      *integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
  }
  // Runs after a failed open too, since SQLite usually hands out a handle even then.
  sqlite3_close(db);
  return n;
}

std::vector<std::filesystem::path> backup_files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // With the error code, a missing backups folder gives an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(dir / "backups", ec)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LiveBackup, BackupCommandWritesConsistentCopiesAndKeepsTheNewest) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world", "--seed", "backup"}, {{"MOREVANTH_BACKUP_KEEP", "2"}}))
      << server.log();
  TestClient admin(server.port());
  ASSERT_TRUE(admin.login("Operator"));

  // Sent by hand instead of through chat_command(), because the file name in the reply is needed
  // further down.
  admin.send(Map{{"type", "chat"}, {"message", "/backup"}});
  auto done = admin.wait_for("chat", 20s, [](const Map& m) { return m.get_str("username") == "SERVER"; });
  ASSERT_TRUE(done) << server.log();
  EXPECT_EQ(done->get_str("message_key"), "chat.backup_done") << server.log();
  EXPECT_EQ(done->get_int("player_id"), 0);
  const Map* params = done->get_map("message_params");
  ASSERT_NE(params, nullptr);
  const std::string first_file = params->get_str("file");
  // The optional number before .db leaves room for two backups within the same second. The path is
  // relative to the world's directory.
  EXPECT_TRUE(std::regex_match(first_file, std::regex(R"(backups/world-\d{8}-\d{6}(-\d+)?\.db)")))
      << first_file;
  ASSERT_TRUE(chat_command(admin, "/backup", "chat.backup_done")) << server.log();

  std::vector<std::filesystem::path> files = backup_files(dir.path());
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) {
    std::string integrity;
    EXPECT_EQ(sqlite_count(f, "SELECT COUNT(*) FROM players WHERE username = 'Operator'", &integrity), 1)
        << f;
    EXPECT_EQ(integrity, "ok") << f;
    EXPECT_EQ(sqlite_count(f, "SELECT COUNT(*) FROM world"), 1) << f;
  }

  // SIGUSR1 does the same; the oldest copy goes, two remain.
  const std::filesystem::path oldest = dir.path() / first_file;
  // Makes sure the first copy is still there, or its absence at the end would prove nothing.
  ASSERT_EQ(std::count(files.begin(), files.end(), oldest), 1);
  // Counted before the signal, so that the new log line cannot slip in unnoticed.
  const std::size_t before = count_occurrences(server.log(), "Backup written");
  server.signal(SIGUSR1);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (count_occurrences(server.log(), "Backup written") == before &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  files = backup_files(dir.path());
  EXPECT_EQ(files.size(), 2u) << server.log();
  EXPECT_EQ(std::count(files.begin(), files.end(), oldest), 0);

  EXPECT_EQ(server.stop(), 0);
}

TEST(LiveBackup, KeepOneLeavesOneFile) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world"}, {{"MOREVANTH_BACKUP_KEEP", "1"}})) << server.log();
  TestClient admin(server.port());
  ASSERT_TRUE(admin.login("Operator"));
  ASSERT_TRUE(chat_command(admin, "/backup", "chat.backup_done")) << server.log();
  ASSERT_TRUE(chat_command(admin, "/backup", "chat.backup_done")) << server.log();
  // Two backups were answered as done, so one of them has been removed again.
  EXPECT_EQ(backup_files(dir.path()).size(), 1u);
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace morevanth
