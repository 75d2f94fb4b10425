// The integrity check a world file passes before the server uses it.
#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "server/database/database.h"
#include "server/database/world_backup.h"
#include "shared/console.h"

namespace morevanth {

namespace {

std::string restore_advice(const std::string& database_path) {
  const std::filesystem::path db = std::filesystem::absolute(database_path);
  const std::filesystem::path dir = db.parent_path() / "backups";
  std::vector<std::filesystem::path> backups;
  try {
    backups = list_backups(dir);
  } catch (const std::exception&) {
    // An unreadable folder is reported as having no backup.
  }
  const std::string name = db.filename().string();
  if (backups.empty()) {
    return "No backup found in " + dir.string() + "; move " + name + " (with " + name + "-wal and " + name +
           "-shm) aside to start a new world.";
  }
  return "Newest backup: " + backups.back().string() + ". To restore it, stop the server, move " + name +
         " (with " + name + "-wal and " + name + "-shm) aside and copy the backup to " + db.string() + ".";
}

}  // namespace

void Database::check_integrity_locked() {
  const auto start = std::chrono::steady_clock::now();
  // Closing the last connection would fold the write-ahead log into the file:
  // not while it may be damaged.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::string verdict;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    // The first row is "ok" for a sound file; otherwise each row names one fault.
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      verdict = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    } else {
      verdict = sqlite3_errmsg(db_);
    }
  } else {
    verdict = sqlite3_errmsg(db_);
  }
  sqlite3_finalize(stmt);
  integrity_check_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (verdict == "ok") {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    console_print("🩺 Integrity check of " + path_ + ": ok (" +
                  std::to_string(static_cast<long long>(integrity_check_seconds_ * 1000.0 + 0.5)) + " ms)");
    return;
  }
  throw DatabaseDamaged(path_ + " is damaged (" + verdict + "); the server does not write to it. " +
                        restore_advice(path_));
}

}  // namespace morevanth
