/*
 * Makes, lists and prunes timestamped copies of a live world file. make_backup() finds a free
 * name, has the copy written under a partial name and renamed, and only then prunes. The file name
 * is the sole record of a backup's age, so the name builder and the pattern that reads it must
 * change together.
 */
#include "server/database/world_backup.h"

#include <sqlite3.h>

#include <algorithm>
#include <regex>

#include "server/database/database.h"
#include "server/database/sqlite_statement.h"

namespace morevanth {

namespace {

// Must match the whole name: world-20240102-030405-2.db yields the stamp and serial 2, while a
// name ending in .partial is not a backup. The pattern is compiled once.
const std::regex& backup_name_pattern() {
  static const std::regex pattern(R"(world-(\d{8}-\d{6})(?:-(\d{1,4}))?\.db)");
  return pattern;
}

// SQLite can hand back a connection even when opening fails, so the handle is closed on that path
// too, after the error text has been read.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() {
    if (db != nullptr) sqlite3_close(db);
  }
};

}  // namespace

std::string backup_file_name(std::time_t when, int serial) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string name = std::string("world-") + stamp;
  if (serial > 0) {
    name += '-';
    name += std::to_string(serial);
  }
  return name + ".db";
}

std::vector<std::filesystem::path> list_backups(const std::filesystem::path& dir) {
  struct Entry {
    std::string stamp;
    int serial;
    std::filesystem::path path;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  // With the error code overload, a missing or unreadable folder gives an empty list instead of an
  // exception.
  for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
    if (!item.is_regular_file(ec)) continue;
    const std::string name = item.path().filename().string();
    std::smatch m;
    if (!std::regex_match(name, m, backup_name_pattern())) continue;
    entries.push_back({m[1].str(), m[2].matched ? std::stoi(m[2].str()) : 0, item.path()});
  }
  // The stamp has fixed width with the largest unit first, so text order is time order. Serials
  // compare as numbers, putting 10 after 2.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.serial < b.serial;
  });
  std::vector<std::filesystem::path> out;
  for (Entry& e : entries) out.push_back(std::move(e.path));
  return out;
}

void write_backup_copy(const std::filesystem::path& database_path, const std::filesystem::path& target) {
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) throw DatabaseError("backup file exists: " + target.string());
  const std::filesystem::path partial = target.string() + ".partial";
  // VACUUM INTO refuses a target that already has content, so a leftover from an interrupted copy
  // must go first.
  std::filesystem::remove(partial, ec);
  {
    Connection c;
    if (sqlite3_open_v2(database_path.c_str(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw_sqlite_error(c.db, "cannot open the world for a backup");
    sqlite3_busy_timeout(c.db, 5000);
    // The file name is bound, never spliced into the SQL text.
    SqliteStatement vacuum(c.db, "VACUUM INTO ?");
    // The statement is declared after the connection and so finalized before it; sqlite3_close
    // refuses to close while a statement remains.
    vacuum.bind(1, partial.string()).run();
  }
  // Both names are in one folder, so the rename stays within one file system and needs no second
  // copy.
  std::filesystem::rename(partial, target, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    throw DatabaseError("cannot name the backup " + target.string());
  }
}

int prune_backups(const std::filesystem::path& dir, int keep) {
  const std::vector<std::filesystem::path> backups = list_backups(dir);
  const std::size_t limit = static_cast<std::size_t>(std::max(keep, 0));
  int removed = 0;
  // Adding limit to i avoids unsigned underflow when there are fewer backups than limit. With 7
  // files and keep 5, indexes 0 and 1 go, the two oldest.
  for (std::size_t i = 0; i + limit < backups.size(); ++i) {
    std::error_code ec;
    if (std::filesystem::remove(backups[i], ec)) ++removed;
  }
  return removed;
}

std::filesystem::path make_backup(const std::filesystem::path& database_path,
                                  const std::filesystem::path& dir, std::time_t when, int keep) {
  std::filesystem::create_directories(dir);
  std::filesystem::path target;
  for (int serial = 0;; ++serial) {
    if (serial > 1000) throw DatabaseError("no free backup name in " + dir.string());
    target = dir / backup_file_name(when, serial);
    std::error_code ec;
    if (!std::filesystem::exists(target, ec)) break;
  }
  // Pruning comes after the copy, so a failed copy throws before any old backup is removed.
  write_backup_copy(database_path, target);
  prune_backups(dir, keep);
  return target;
}

}  // namespace morevanth
