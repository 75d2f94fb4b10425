// Persistence of one world in one SQLite file: metadata (seed, clock), chunks,
// non-player entities, players by username and discovered items.
//
// Writes join one open batch transaction that the save paths commit once with
// save_all(). One mutex serialises every operation on the shared connection, but
// each operation holds it only for its own statement(s): a save that writes
// thousands of rows takes and releases the lock once per row while the batch
// stays open. A read from the event loop (a login, a discovery) therefore waits
// for at most one row statement (or the final commit), never for the whole batch.
// Callers must not wrap a whole save in a lock of this class for that reason.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/world/chunk.h"
#include "shared/value.h"

struct sqlite3;

namespace morevanth {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WorldMetadata {
  std::int64_t seed = 0;
  double created_at = 0.0;  // Unix seconds
  double last_save = 0.0;   // Unix seconds
  double game_time = 360.0;
};

// A stored chunk. Optional layers are absent when the row holds NULL (or an
// unreadable value, which is reported when read).
struct StoredChunk {
  std::vector<TileRow> tiles;
  std::optional<std::vector<CornerRow>> tile_corners;
  std::optional<std::vector<TileRow>> floor_tiles;
  std::optional<std::vector<TileRow>> wall_tiles;
};

struct StoredEntity {
  std::int64_t entity_id = 0;
  int layer_id = 0;
  std::string entity_type;
  double x = 0.0;
  double y = 0.0;
  Value data;  // decoded data_json (normally a map)
};

// A claimed name: salt and digest of its secret as lower-case hex text.
struct StoredAccount {
  std::string username;
  std::string salt;
  std::string secret_hash;
  int iterations = 0;
  double created_at = 0.0;  // Unix seconds
};

// A stored chunk whose row is there but damaged (unreadable terrain, or a
// damaged page of the file): unlike a failed read it does not heal by retrying.
class ChunkUnreadable : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// A discovered item of a player name, as written by a save.
struct DiscoveryRow {
  std::string username;
  std::string item_id;
  double discovered_at = 0.0;  // Unix seconds
};

// The file failed its integrity check when it was opened; nothing was written to it.
class DatabaseDamaged : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

struct StoredPlayer {
  std::int64_t player_id = 0;  // entity id at the time of the save; informational
  std::string username;
  int layer_id = 0;
  double x = 0.0;
  double y = 0.0;
  Value data;  // decoded data_json (normally a map)
};

class Database {
 public:
  explicit Database(std::string path = "world.db");
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& path() const { return path_; }
  bool is_connected() const;

  // Opens the file, applies the connection settings and brings the schema up to
  // date. Throws DatabaseError (with the schema-mismatch texts) on failure.
  void connect();

  bool world_exists();
  void save_world_metadata(std::int64_t seed, double game_time = 360.0, bool commit = true);
  std::optional<WorldMetadata> load_world_metadata();

  void save_chunk(int layer_id, int chunk_x, int chunk_y, const std::vector<TileRow>& tiles,
                  const std::vector<CornerRow>& tile_corners, const std::vector<TileRow>& floor_tiles,
                  const std::vector<TileRow>& wall_tiles);
  // Nothing when the chunk was never stored; throws ChunkUnreadable when its
  // row is damaged, DatabaseError when the read fails.
  std::optional<StoredChunk> load_chunk(int layer_id, int chunk_x, int chunk_y);

  void save_entity(std::int64_t entity_id, int layer_id, const std::string& entity_type, double x, double y,
                   const Map& data);
  std::vector<StoredEntity> load_entities();
  void delete_entity(std::int64_t entity_id);

  // Stores or replaces the row of this username only; other usernames' rows are
  // never touched, whatever entity ids they were saved with.
  void save_player(std::int64_t player_id, const std::string& username, int layer_id, double x, double y,
                   const Map& data);
  std::optional<StoredPlayer> load_player(const std::string& username);

  std::vector<std::string> load_discoveries(const std::string& username);
  // True when the pair was new. On a database error the whole open batch is
  // rolled back and the error is rethrown.
  bool add_discovery(const std::string& username, const std::string& item_id);

  // Claimed names (the accounts table). Writes join the open batch.
  std::optional<StoredAccount> load_account(const std::string& username);
  void save_account(const StoredAccount& account);
  void delete_account(const std::string& username);

  // Writes a discovery into the open batch without a rollback of its own (a
  // save's worker: a failure fails that save, which keeps the pair for the next).
  void save_discovery(const std::string& username, const std::string& item_id, double discovered_at);

  // How long the integrity check at connect() took, in seconds.
  double integrity_check_seconds() const { return integrity_check_seconds_; }

  // Commits the open batch, if any.
  void save_all();
  void close();
  void clear_all();

  // Whether a batch transaction is open (for tests and diagnostics).
  bool batch_open();

 private:
  void require_connected() const;
  void exec(const char* sql);
  void begin_batch_locked();
  bool batch_open_locked() const;
  void commit_locked(bool announce);
  void ensure_schema_locked();
  // PRAGMA quick_check; throws DatabaseDamaged naming the newest backup when it fails.
  void check_integrity_locked();

  std::string path_;
  sqlite3* db_ = nullptr;
  bool in_batch_ = false;
  double integrity_check_seconds_ = 0.0;
  mutable std::mutex mutex_;
};

}  // namespace morevanth
