// The accounts table and batched discovery rows.
#include <sqlite3.h>

#include "server/database/database.h"
#include "server/database/sqlite_statement.h"

namespace morevanth {

// Copies each column into the result, so nothing points into the statement once it is gone. The
// lock is declared first and so released last, after the statement is finalized. The read shares
// the batch's connection and sees account rows not yet committed.
std::optional<StoredAccount> Database::load_account(const std::string& username) {
  std::lock_guard lock(mutex_);
  require_connected();
  SqliteStatement st(db_,
                     "SELECT username, salt, secret_hash, iterations, created_at FROM accounts"
                     " WHERE username = ?");
  st.bind(1, username);
  if (!st.step()) return std::nullopt;
  StoredAccount account;
  account.username = st.column_text(0);
  account.salt = st.column_text(1);
  account.secret_hash = st.column_text(2);
  // Read as 64 bits so that the range test sees the true value: 5000000000 becomes 0, where a bare
  // cast to a 32-bit int would give 705032704.
  const std::int64_t iterations = st.column_int(3);
  // Out of range counts as unusable (never matches) rather than wrapping.
  account.iterations = iterations > 0 && iterations <= 1'000'000'000 ? static_cast<int>(iterations) : 0;
  account.created_at = st.column_double(4);
  return account;
}

// A conflicting row is replaced whole, created_at included, so a caller changing only the secret
// must pass the old time along.
void Database::save_account(const StoredAccount& account) {
  std::lock_guard lock(mutex_);
  require_connected();
  begin_batch_locked();
  SqliteStatement st(db_,
                     "INSERT OR REPLACE INTO accounts (username, salt, secret_hash, iterations, created_at)"
                     " VALUES (?, ?, ?, ?, ?)");
  st.bind(1, account.username).bind(2, account.salt).bind(3, account.secret_hash);
  st.bind(4, account.iterations).bind(5, account.created_at).run();
}

// Deleting a name without a row is not an error.
void Database::delete_account(const std::string& username) {
  std::lock_guard lock(mutex_);
  require_connected();
  begin_batch_locked();
  SqliteStatement st(db_, "DELETE FROM accounts WHERE username = ?");
  st.bind(1, username).run();
}

// An empty name or item returns before the connection check and opens no batch. A pair that
// conflicts with a stored one is ignored, which keeps its first discovered_at.
void Database::save_discovery(const std::string& username, const std::string& item_id, double discovered_at) {
  if (username.empty() || item_id.empty()) return;
  std::lock_guard lock(mutex_);
  require_connected();
  begin_batch_locked();
  SqliteStatement st(db_,
                     "INSERT OR IGNORE INTO discoveries (username, item_id, discovered_at) VALUES (?, ?, ?)");
  st.bind(1, username).bind(2, item_id).bind(3, discovered_at).run();
}

}  // namespace morevanth
