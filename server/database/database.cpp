/*
 * Stores the world, chunks, entities, players and discoveries in one SQLite file behind a single
 * mutex. connect() must succeed first: it opens the file, checks it and brings the tables up to
 * date. Saves then gather in one open transaction, started by begin_batch_locked at the first
 * write and committed by save_all, close, clear_all or the destructor, so a crash loses the writes
 * since the last commit. Methods ending in _locked, with exec and require_connected, expect the
 * caller to hold the mutex. Grids and data maps travel as JSON text, converted outside the lock.
 */
#include "server/database/database.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "server/database/chunk_json.h"
#include "server/database/sqlite_statement.h"
#include "shared/console.h"
#include "shared/json_value.h"

namespace morevanth {
namespace {

double unix_now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string mismatch_message(const char* table) {
  return std::string("Database schema mismatch: ") + table +
         " table missing layer_id. Delete your world.db (or run with a fresh DB) and restart.";
}

bool has_column(sqlite3* db, const char* table, const char* column) {
  SqliteStatement st(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
  st.bind(1, table).bind(2, column);
  return st.step();
}

// The CHECK allows a single row with id 1, so each save replaces it. A game_time of 360.0 is
// counted in minutes: 360 / 60 = 6:00.
constexpr const char* kCreateWorld =
    "CREATE TABLE IF NOT EXISTS world ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " seed INTEGER NOT NULL,"
    " created_at REAL NOT NULL,"
    " last_save REAL NOT NULL,"
    " game_time REAL DEFAULT 360.0)";

// The key allows one row per layer and position, which lets save_chunk replace a chunk by
// inserting it again. The last three grids may be NULL; the terrain may not.
constexpr const char* kCreateChunks =
    "CREATE TABLE IF NOT EXISTS chunks ("
    " layer_id INTEGER NOT NULL DEFAULT 0,"
    " chunk_x INTEGER NOT NULL,"
    " chunk_y INTEGER NOT NULL,"
    " tiles_json TEXT NOT NULL,"
    " wang_indices_json TEXT,"
    " floor_tiles_json TEXT,"
    " wall_tiles_json TEXT,"
    " PRIMARY KEY (layer_id, chunk_x, chunk_y))";

constexpr const char* kCreateEntities =
    "CREATE TABLE IF NOT EXISTS entities ("
    " entity_id INTEGER PRIMARY KEY,"
    " layer_id INTEGER NOT NULL DEFAULT 0,"
    " entity_type TEXT NOT NULL,"
    " x REAL NOT NULL,"
    " y REAL NOT NULL,"
    " data_json TEXT NOT NULL)";

// Players are keyed by a row id of their own, stable per username. Entity ids
// are handed out anew at every login, so two usernames can be saved with the
// same id at different times; player_id is kept only as information.
constexpr const char* kPlayersColumns =
    " (row_id INTEGER PRIMARY KEY,"
    " player_id INTEGER,"
    " username TEXT NOT NULL UNIQUE,"
    " layer_id INTEGER NOT NULL DEFAULT 0,"
    " x REAL NOT NULL,"
    " y REAL NOT NULL,"
    " data_json TEXT NOT NULL)";

// The key holds each item once per username, so add_discovery's INSERT OR IGNORE keeps the time of
// the first discovery.
constexpr const char* kCreateDiscoveries =
    "CREATE TABLE IF NOT EXISTS discoveries ("
    " username TEXT NOT NULL,"
    " item_id TEXT NOT NULL,"
    " discovered_at REAL NOT NULL,"
    " PRIMARY KEY (username, item_id))";

// Claimed names; the secret itself is never stored, only a salted slow digest.
constexpr const char* kCreateAccounts =
    "CREATE TABLE IF NOT EXISTS accounts ("
    " username TEXT PRIMARY KEY,"
    " salt TEXT NOT NULL,"
    " secret_hash TEXT NOT NULL,"
    " iterations INTEGER NOT NULL,"
    " created_at REAL NOT NULL)";

// Unreadable data becomes an empty map, so one damaged row still loads with its id and position.
Value decode_data(const std::string& text) {
  auto parsed = value_from_json_text(text);
  return parsed ? std::move(*parsed) : Value(Map{});
}

std::optional<std::string> grid_or_null(const std::vector<TileRow>& grid) {
  if (grid.empty()) return std::nullopt;
  return tile_grid_to_json(grid);
}

std::string chunk_label(int layer_id, int chunk_x, int chunk_y) {
  return "(layer=" + std::to_string(layer_id) + " " + std::to_string(chunk_x) + ", " +
         std::to_string(chunk_y) + ")";
}

}  // namespace

Database::Database(std::string path) : path_(std::move(path)) {}

// A destructor must not let an exception out, so a failed commit is only printed; closing the
// connection then rolls the unfinished transaction back.
Database::~Database() {
  std::lock_guard lock(mutex_);
  if (db_ == nullptr) return;
  try {
    commit_locked(false);
  } catch (const DatabaseError& e) {
    console_print(std::string("⚠️ Error committing database on shutdown: ") + e.what());
  }
  sqlite3_close(db_);
  db_ = nullptr;
}

bool Database::is_connected() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

void Database::require_connected() const {
  if (db_ == nullptr) throw DatabaseError("database is not connected");
}

void Database::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // SQLite allocates the error text, so it is copied into the string and freed before the throw.
    std::string message = error != nullptr ? error : "unknown error";
    sqlite3_free(error);
    throw DatabaseError(message);
  }
}

void Database::connect() {
  std::lock_guard lock(mutex_);
  if (db_ != nullptr) return;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle: it holds the error text and has to be closed.
    // Resetting db_ lets a later connect() try again.
    std::string message = std::string("cannot open database ") + path_ + ": " + sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(message);
  }
  try {
    // Set first, so that the statements after it wait up to 5 seconds for another connection's
    // lock before failing as busy.
    exec("PRAGMA busy_timeout = 5000");
    // Before anything that could write: a damaged file is left exactly as found.
    check_integrity_locked();
    exec("PRAGMA journal_mode = WAL");
    // Under WAL, NORMAL does not sync on every commit: a power cut may lose the latest commits but
    // leaves the file consistent.
    exec("PRAGMA synchronous = NORMAL");
    // The log is moved into the main file after 10000 pages, about 40 MB with 4096-byte pages;
    // SQLite's default is 1000.
    exec("PRAGMA wal_autocheckpoint = 10000");
    ensure_schema_locked();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  in_batch_ = false;
  console_print("💾 Database connected: " + path_);
  console_print("   Journal mode: WAL (optimized)");
}

// CREATE TABLE IF NOT EXISTS leaves an older table untouched, so column checks follow it for
// world, chunks, entities and players. Missing nullable columns can be added in place; a chunks
// table without layer_id is refused, because ALTER TABLE cannot extend its primary key.
void Database::ensure_schema_locked() {
  exec(kCreateWorld);
  exec(kCreateChunks);
  if (!has_column(db_, "chunks", "layer_id")) throw DatabaseError(mismatch_message("chunks"));
  if (!has_column(db_, "chunks", "wang_indices_json"))
    exec("ALTER TABLE chunks ADD COLUMN wang_indices_json TEXT");
  if (!has_column(db_, "chunks", "floor_tiles_json"))
    exec("ALTER TABLE chunks ADD COLUMN floor_tiles_json TEXT");
  if (!has_column(db_, "chunks", "wall_tiles_json"))
    exec("ALTER TABLE chunks ADD COLUMN wall_tiles_json TEXT");
  if (!has_column(db_, "world", "game_time")) {
    exec("ALTER TABLE world ADD COLUMN game_time REAL DEFAULT 360.0");
    console_print("✅ Migrated database: Added game_time column to world table (default 6:00 AM)");
  }
  exec(kCreateEntities);
  if (!has_column(db_, "entities", "layer_id")) throw DatabaseError(mismatch_message("entities"));

  exec((std::string("CREATE TABLE IF NOT EXISTS players") + kPlayersColumns).c_str());
  if (!has_column(db_, "players", "layer_id")) throw DatabaseError(mismatch_message("players"));
  if (!has_column(db_, "players", "row_id")) {
    // Files from before the username key used the entity id as the primary key;
    // rebuild the table keyed by username and keep every row.
    exec("BEGIN");
    // The steps share one transaction, so a failure at any of them leaves the old table in place.
    // The copy leaves row_id out and SQLite numbers the rows itself; two rows with one username
    // would break UNIQUE and undo the rebuild.
    try {
      exec((std::string("CREATE TABLE players_by_username") + kPlayersColumns).c_str());
      exec(
          "INSERT INTO players_by_username (player_id, username, layer_id, x, y, data_json)"
          " SELECT player_id, username, layer_id, x, y, data_json FROM players ORDER BY player_id");
      exec("DROP TABLE players");
      exec("ALTER TABLE players_by_username RENAME TO players");
      exec("COMMIT");
    } catch (...) {
      // Called directly, because exec() would throw on a failed rollback and hide the first error.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    console_print("✅ Migrated database: players table keyed by username");
  }

  exec(kCreateDiscoveries);
  exec("CREATE INDEX IF NOT EXISTS idx_discoveries_username ON discoveries (username)");

  {
    SqliteStatement st(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'accounts'");
    if (!st.step()) {
      exec(kCreateAccounts);
      console_print("✅ Migrated database: added accounts table (claimed names)");
    }
  }
  if (sqlite3_get_autocommit(db_) == 0) exec("COMMIT");
}

// The two can differ: after SQLite has rolled back by itself, in_batch_ is still true while
// autocommit is on again.
bool Database::batch_open_locked() const {
  return in_batch_ || sqlite3_get_autocommit(db_) == 0;
}

bool Database::batch_open() {
  std::lock_guard lock(mutex_);
  return db_ != nullptr && batch_open_locked();
}

void Database::begin_batch_locked() {
  // SQLite refuses a BEGIN inside a transaction, so only the first write of a batch issues it:
  // three save_chunk calls in a row run one BEGIN and share one later COMMIT.
  if (sqlite3_get_autocommit(db_) != 0) exec("BEGIN");
  in_batch_ = true;
}

void Database::commit_locked(bool announce) {
  if (!batch_open_locked()) return;
  // SQLite may already have rolled a failed transaction back by itself.
  if (sqlite3_get_autocommit(db_) == 0) exec("COMMIT");
  // Cleared after COMMIT, so that a commit that throws leaves the batch marked open and can be
  // tried again.
  in_batch_ = false;
  if (announce) console_print("💾 Database changes committed (batched writes flushed to disk)");
}

bool Database::world_exists() {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  // The file test comes first, so a missing file gives false even while unconnected. An existing
  // file counts as a world only once it holds a metadata row, as connect() creates an empty
  // database.
  if (!std::filesystem::exists(path_, ec)) return false;
  require_connected();
  SqliteStatement st(db_, "SELECT 1 FROM world LIMIT 1");
  return st.step();
}

void Database::save_world_metadata(std::int64_t seed, double game_time, bool commit) {
  std::lock_guard lock(mutex_);
  require_connected();
  const double now = unix_now();
  // INSERT OR REPLACE drops the old row, so its creation time is read first and written back. The
  // first save stores the same time in created_at and last_save; later ones keep created_at.
  double created_at = now;
  {
    SqliteStatement st(db_, "SELECT created_at FROM world WHERE id = 1");
    if (st.step() && !st.is_null(0)) created_at = st.column_double(0);
  }
  // With commit requested and no batch open the statement commits by itself;
  // otherwise the row joins the open batch.
  if (!commit) begin_batch_locked();
  SqliteStatement st(db_,
                     "INSERT OR REPLACE INTO world (id, seed, created_at, last_save, game_time)"
                     " VALUES (1, ?, ?, ?, ?)");
  st.bind(1, seed).bind(2, created_at).bind(3, now).bind(4, game_time).run();
}

std::optional<WorldMetadata> Database::load_world_metadata() {
  std::lock_guard lock(mutex_);
  require_connected();
  SqliteStatement st(db_, "SELECT seed, created_at, last_save, game_time FROM world WHERE id = 1");
  if (!st.step()) return std::nullopt;
  WorldMetadata meta;
  meta.seed = st.column_int(0);
  meta.created_at = st.column_double(1);
  meta.last_save = st.column_double(2);
  meta.game_time = st.is_null(3) ? 360.0 : st.column_double(3);
  return meta;
}

void Database::save_chunk(int layer_id, int chunk_x, int chunk_y, const std::vector<TileRow>& tiles,
                          const std::vector<CornerRow>& tile_corners, const std::vector<TileRow>& floor_tiles,
                          const std::vector<TileRow>& wall_tiles) {
  // Encode before taking the lock: the lock covers only the statement.
  const std::string tiles_json = tile_grid_to_json(tiles);
  const std::optional<std::string> corners_json =
      tile_corners.empty() ? std::nullopt : std::optional<std::string>(corner_grid_to_json(tile_corners));
  const std::optional<std::string> floor_json = grid_or_null(floor_tiles);
  const std::optional<std::string> wall_json = grid_or_null(wall_tiles);

  std::lock_guard lock(mutex_);
  require_connected();
  // From here the chunk sits in the open batch and reaches lasting storage with the next commit;
  // until then this connection already reads it back.
  begin_batch_locked();
  SqliteStatement st(
      db_,
      "INSERT OR REPLACE INTO chunks (layer_id, chunk_x, chunk_y, tiles_json, wang_indices_json,"
      " floor_tiles_json, wall_tiles_json) VALUES (?, ?, ?, ?, ?, ?, ?)");
  st.bind(1, layer_id).bind(2, chunk_x).bind(3, chunk_y).bind(4, tiles_json);
  st.bind(5, corners_json).bind(6, floor_json).bind(7, wall_json).run();
}

std::optional<StoredChunk> Database::load_chunk(int layer_id, int chunk_x, int chunk_y) {
  std::string tiles_json;
  std::optional<std::string> corners_json, floor_json, wall_json;
  {
    std::lock_guard lock(mutex_);
    require_connected();
    try {
      SqliteStatement st(db_,
                         "SELECT tiles_json, wang_indices_json, floor_tiles_json, wall_tiles_json FROM chunks"
                         " WHERE layer_id = ? AND chunk_x = ? AND chunk_y = ?");
      st.bind(1, layer_id).bind(2, chunk_x).bind(3, chunk_y);
      if (!st.step()) return std::nullopt;
      tiles_json = st.column_text(0);
      if (!st.is_null(1)) corners_json = st.column_text(1);
      if (!st.is_null(2)) floor_json = st.column_text(2);
      if (!st.is_null(3)) wall_json = st.column_text(3);
    } catch (const DatabaseError& e) {
      // Read while the mutex is still held, as another thread's call on this connection would
      // replace the code. Only a damaged file turns into ChunkUnreadable; a busy database, for
      // example, keeps its DatabaseError.
      const int code = sqlite3_errcode(db_);
      if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        throw ChunkUnreadable(std::string(e.what()) + " in stored chunk " +
                              chunk_label(layer_id, chunk_x, chunk_y));
      throw;
    }
  }
  // Decoding happens outside the lock.
  if (tiles_json.empty() || tiles_json == "[]") return std::nullopt;
  StoredChunk out;
  auto tiles = tile_grid_from_json(tiles_json);
  // Generating fresh terrain over it would lose whatever was built there.
  if (!tiles)
    throw ChunkUnreadable("unreadable terrain in stored chunk " + chunk_label(layer_id, chunk_x, chunk_y));
  out.tiles = std::move(*tiles);
  // Missing or unreadable corners come back absent; the world regenerates such chunks.
  if (corners_json && *corners_json != "[]") out.tile_corners = corner_grid_from_json(*corners_json);
  // A damaged floor or wall layer costs only that layer: it prints a warning and stays absent,
  // whereas damaged terrain throws. A NULL or "[]" layer is absent without a warning.
  auto read_layer = [&](const std::optional<std::string>& json, const char* name) {
    std::optional<std::vector<TileRow>> grid;
    if (!json || *json == "[]") return grid;
    grid = tile_grid_from_json(*json);
    if (!grid) {
      console_print(std::string("⚠️ Unreadable ") + name + " layer in stored chunk " +
                    chunk_label(layer_id, chunk_x, chunk_y) + ", using an empty layer");
    }
    return grid;
  };
  out.floor_tiles = read_layer(floor_json, "floor");
  out.wall_tiles = read_layer(wall_json, "wall");
  return out;
}

// Replaces the row with the same entity_id, so the caller's ids must be unique across layers:
// layer_id is not part of the key.
void Database::save_entity(std::int64_t entity_id, int layer_id, const std::string& entity_type, double x,
                           double y, const Map& data) {
  const std::string data_json = value_to_json_text(Value(data));
  std::lock_guard lock(mutex_);
  require_connected();
  begin_batch_locked();
  SqliteStatement st(db_,
                     "INSERT OR REPLACE INTO entities (entity_id, layer_id, entity_type, x, y, data_json)"
                     " VALUES (?, ?, ?, ?, ?, ?)");
  st.bind(1, entity_id).bind(2, layer_id).bind(3, entity_type).bind(4, x).bind(5, y).bind(6, data_json).run();
}

std::vector<StoredEntity> Database::load_entities() {
  // Holds a row with its undecoded text, so all rows can be copied under the lock and their JSON
  // decoded once it is free.
  struct Raw {
    StoredEntity row;
    std::string data_json;
  };
  std::vector<Raw> raw;
  {
    std::lock_guard lock(mutex_);
    require_connected();
    SqliteStatement st(db_, "SELECT entity_id, layer_id, entity_type, x, y, data_json FROM entities");
    while (st.step()) {
      Raw r;
      r.row.entity_id = st.column_int(0);
      r.row.layer_id = static_cast<int>(st.column_int(1));
      r.row.entity_type = st.column_text(2);
      r.row.x = st.column_double(3);
      r.row.y = st.column_double(4);
      r.data_json = st.column_text(5);
      raw.push_back(std::move(r));
    }
  }
  std::vector<StoredEntity> out;
  out.reserve(raw.size());
  for (Raw& r : raw) {
    r.row.data = decode_data(r.data_json);
    out.push_back(std::move(r.row));
  }
  return out;
}

void Database::delete_entity(std::int64_t entity_id) {
  std::lock_guard lock(mutex_);
  require_connected();
  begin_batch_locked();
  SqliteStatement st(db_, "DELETE FROM entities WHERE entity_id = ?");
  st.bind(1, entity_id).run();
}

void Database::save_player(std::int64_t player_id, const std::string& username, int layer_id, double x,
                           double y, const Map& data) {
  const std::string data_json = value_to_json_text(Value(data));
  std::lock_guard lock(mutex_);
  require_connected();
  begin_batch_locked();
  // An upsert on the username: the row (and its key) of this username is
  // updated in place; no other row can be replaced or removed.
  SqliteStatement st(db_,
                     "INSERT INTO players (player_id, username, layer_id, x, y, data_json)"
                     " VALUES (?, ?, ?, ?, ?, ?)"
                     " ON CONFLICT (username) DO UPDATE SET player_id = excluded.player_id,"
                     " layer_id = excluded.layer_id, x = excluded.x, y = excluded.y,"
                     " data_json = excluded.data_json");
  // Saving "ann" with id 7 and later with id 12 leaves one row, now holding player_id 12. The same
  // id under "bob" is a separate row, as player_id has no UNIQUE constraint.
  st.bind(1, player_id).bind(2, username).bind(3, layer_id).bind(4, x).bind(5, y).bind(6, data_json).run();
}

std::optional<StoredPlayer> Database::load_player(const std::string& username) {
  StoredPlayer player;
  std::string data_json;
  {
    std::lock_guard lock(mutex_);
    require_connected();
    SqliteStatement st(
        db_, "SELECT player_id, username, layer_id, x, y, data_json FROM players WHERE username = ?");
    st.bind(1, username);
    if (!st.step()) return std::nullopt;
    player.player_id = st.column_int(0);
    player.username = st.column_text(1);
    player.layer_id = static_cast<int>(st.column_int(2));
    player.x = st.column_double(3);
    player.y = st.column_double(4);
    data_json = st.column_text(5);
  }
  player.data = decode_data(data_json);
  return player;
}

std::vector<std::string> Database::load_discoveries(const std::string& username) {
  std::vector<std::string> out;
  if (username.empty()) return out;
  std::lock_guard lock(mutex_);
  require_connected();
  SqliteStatement st(db_,
                     "SELECT item_id FROM discoveries WHERE username = ? ORDER BY discovered_at, item_id");
  st.bind(1, username);
  while (st.step()) out.push_back(st.column_text(0));
  return out;
}

bool Database::add_discovery(const std::string& username, const std::string& item_id) {
  if (username.empty() || item_id.empty()) return false;
  std::lock_guard lock(mutex_);
  require_connected();
  try {
    begin_batch_locked();
    SqliteStatement st(
        db_, "INSERT OR IGNORE INTO discoveries (username, item_id, discovered_at) VALUES (?, ?, ?)");
    st.bind(1, username).bind(2, item_id).bind(3, unix_now()).run();
    // An ignored duplicate changes no row, so this is true only for a first discovery. The count
    // belongs to the connection's last write, so it is read before the mutex is released.
    return sqlite3_changes(db_) > 0;
  } catch (const DatabaseError&) {
    // A failed write may already have ended the transaction; a second ROLLBACK would be an error,
    // so the state is checked. The flag is cleared either way, or batch_open() would report a
    // batch that is gone.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    in_batch_ = false;
    throw;
  }
}

// Ends the current batch; the message appears only if one was open. The next save starts a new
// one.
void Database::save_all() {
  std::lock_guard lock(mutex_);
  if (db_ == nullptr) return;
  commit_locked(true);
}

void Database::close() {
  std::lock_guard lock(mutex_);
  if (db_ == nullptr) return;
  // If the commit throws, db_ stays open, so close() can be called again and the destructor makes
  // a last attempt.
  commit_locked(false);
  sqlite3_close(db_);
  db_ = nullptr;
  console_print("💾 Database closed");
}

void Database::clear_all() {
  std::lock_guard lock(mutex_);
  require_connected();
  // Joins a batch already open, so the deletes and any pending writes commit as one. If one delete
  // fails, the tables keep the rows of the last commit.
  begin_batch_locked();
  try {
    for (const char* sql : {"DELETE FROM world", "DELETE FROM chunks", "DELETE FROM entities",
                            "DELETE FROM players", "DELETE FROM discoveries", "DELETE FROM accounts"}) {
      exec(sql);
    }
    commit_locked(false);
  } catch (...) {
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    in_batch_ = false;
    throw;
  }
  console_print("🗑️ Database cleared (new world)");
}

}  // namespace morevanth
