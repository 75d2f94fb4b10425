/*
 * Wraps one prepared statement from compilation to finalization and turns SQLite error codes into
 * DatabaseError. A caller constructs it, binds values from 1, then calls step() and reads columns
 * from 0, or calls run() when no rows matter. The connection is borrowed and must outlive the
 * statement.
 */
#include "server/database/sqlite_statement.h"

#include <sqlite3.h>

#include "server/database/database.h"

namespace morevanth {

// The message is read from the connection's latest error, so call this before any other SQLite
// call on it.
void throw_sqlite_error(sqlite3* db, std::string_view what) {
  std::string message(what);
  message += ": ";
  message += db != nullptr ? sqlite3_errmsg(db) : "no connection";
  throw DatabaseError(message);
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    // The destructor does not run when a constructor throws, so cleanup happens here; finalizing a
    // null statement does nothing.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw_sqlite_error(db, "prepare failed");
  }
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(stmt_);
}

namespace {
void check_bind(sqlite3* db, int rc) {
  if (rc != SQLITE_OK) throw_sqlite_error(db, "bind failed");
}
}  // namespace

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  check_bind(db_, sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
  check_bind(db_, sqlite3_bind_double(stmt_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as partial.string() may die
  // before the statement runs.
  check_bind(db_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

SqliteStatement& SqliteStatement::bind_null(int index) {
  check_bind(db_, sqlite3_bind_null(stmt_, index));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

// Both a row and normal completion are success; any other code throws, including a busy database.
bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw_sqlite_error(db_, "statement failed");
}

// Steps to completion, because a single step could stop at a row with the statement still active;
// rows are discarded.
void SqliteStatement::run() {
  while (step()) {
  }
}

bool SqliteStatement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// SQLite converts on read, so NULL arrives as 0; use is_null() first where the two differ.
std::int64_t SqliteStatement::column_int(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::column_double(int column) const {
  return sqlite3_column_double(stmt_, column);
}

std::string SqliteStatement::column_text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return {};
  // The byte count is asked for after the text, since fetching the text may convert the value.
  // Using it keeps embedded zero bytes.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

}  // namespace morevanth
