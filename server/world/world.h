// The server's map of loaded chunks (both layers) and the game clock.
//
// Threads. The world belongs to the event loop thread: every public operation
// except save_all_chunks, get_chunk, the clock getters and the counters must be
// called there. Chunk generation runs on the process-wide ChunkGen pool and
// database reads on a worker; their results come back to the loop through the
// `post_to_loop` function the world is given, so the loop never blocks on terrain
// or disk. save_all_chunks may run on a save worker while the loop goes on.
//
// Chunk records handed out by get_chunk are read freely on the loop thread.
// Changes to a loaded chunk must go through set_floor_tile / set_wall_tile /
// mark_chunk_dirty here: they hold the chunk-map lock that the save worker takes
// while it copies a record, so a save never reads a half-changed chunk, and the
// revision check leaves a chunk changed after its copy dirty for the next save.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/world/chunk.h"
#include "server/world/chunk_key.h"
#include "server/world/entity_sink.h"
#include "server/world/world_generator.h"

namespace morevanth {

class Database;

struct WorldExecutors {
  using Task = std::function<void()>;
  // Runs a task on the event loop thread (e.g. asio::post to the loop's executor). Required.
  std::function<void(Task)> post_to_loop;
  // Runs a blocking task (a database read) on a worker thread; the process-wide
  // ChunkIO pool when empty.
  std::function<void(Task)> run_blocking;
};

// The chunks one save will write, chosen at one instant on the loop thread.
struct ChunkSaveBatch {
  bool force = false;
  std::vector<ChunkKey> keys;
};

class World {
 public:
  // Called on the loop thread with the chunk, or with the error that stopped
  // its load or generation (the chunk is then null).
  using ChunkCallback = std::function<void(std::shared_ptr<Chunk>, std::exception_ptr)>;

  // `entities` and `database` may be null (no spawning, no persistence); both
  // must outlive the world.
  World(std::int64_t seed, EntitySink* entities, Database* database, WorldExecutors executors);
  // Waits for this world's generation and read jobs still running on workers;
  // their results are dropped.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const std::int64_t seed;
  WorldGenerator& generator() { return generator_; }
  const WorldGenerator& generator() const { return generator_; }

  // The loaded chunk or null; never loads. Any thread.
  std::shared_ptr<Chunk> get_chunk(int chunk_x, int chunk_y, int layer_id = 0) const;
  // The same for the loop thread's hot paths: no lock (only the loop thread
  // changes the chunk map) and no reference count. The record stays valid
  // until the loop unloads or replaces the chunk, so do not keep the pointer
  // past the current step or across a suspension.
  const Chunk* find_chunk(int chunk_x, int chunk_y, int layer_id = 0) const;

  // Hands the chunk to on_ready, loading it from the database or generating it
  // when needed. A loaded chunk is handed over at once (inside this call);
  // otherwise on_ready runs later on the loop thread. All requests for a key
  // that arrive while it is in flight share one load or generation.
  void get_chunk_async(int chunk_x, int chunk_y, int layer_id, ChunkCallback on_ready);

  std::pair<double, double> get_spawn_position() const { return generator_.get_spawn_position(); }

  // Writes changed chunks (all loaded chunks when forced) into the database's
  // open batch and answers how many were written; the caller commits. Each row
  // holds the chunk-map lock only while its record is copied and the database
  // lock only for its own statement. `after_write`, when given, is called after
  // each row is written and before the chunk is marked clean.
  int save_all_chunks(bool force, const std::function<void(const ChunkKey&)>& after_write = {});

  // The same in two halves, for a save whose rows must all show one instant.
  // prepare_chunk_save (loop thread) picks the chunks to write; until
  // write_chunk_save (any thread, one save at a time) has copied a picked
  // chunk, the first edit of it keeps a copy of its contents from before the
  // edit, and that copy is what gets written. The edit itself stays dirty for
  // the next save.
  ChunkSaveBatch prepare_chunk_save(bool force);
  int write_chunk_save(const ChunkSaveBatch& batch,
                       const std::function<void(const ChunkKey&)>& after_write = {});

  // Game clock.
  void update_time(double real_seconds);
  double game_time() const { return game_time_.load(); }
  void set_game_time(double minutes) { game_time_.store(minutes); }
  std::string get_time_of_day() const;

  // Edits of loaded chunks (local coordinates); false when the chunk is not
  // loaded or the coordinates lie outside it.
  bool set_floor_tile(const ChunkKey& key, int lx, int ly, int tile_id);
  bool set_wall_tile(const ChunkKey& key, int lx, int ly, int tile_id);
  // Marks a loaded chunk changed after an edit made some other way.
  void mark_chunk_dirty(const ChunkKey& key);

  // Terrain changes (loop thread): the revision goes up by one for every chunk
  // added, replaced, edited or unloaded, so a cache of what a window of tiles
  // holds can tell cheaply whether it is still good. terrain_changes_since
  // lists the chunks changed after `revision`, oldest first (a chunk once per
  // change), or nothing when that is too far back to tell: then assume that
  // every chunk changed.
  std::uint64_t terrain_revision() const { return terrain_revision_; }
  std::optional<std::span<const ChunkKey>> terrain_changes_since(std::uint64_t revision) const;

  // Residency: removes the loaded chunks for which `keep` answers false, except
  // chunks with unsaved changes. Answers how many were removed.
  int unload_chunks(const std::function<bool(const ChunkKey&)>& keep);

  // Loop-thread queries for the background loader and the statistics report.
  bool is_generating(const ChunkKey& key) const { return in_flight_.count(key) != 0; }
  std::size_t generating_count() const { return in_flight_.size(); }
  std::size_t loaded_count() const;
  std::vector<ChunkKey> loaded_keys() const;
  bool is_dirty(const ChunkKey& key) const;
  std::size_t dirty_count() const;
  // Counters of work done since construction (any thread).
  int chunks_generated() const { return chunks_generated_.load(); }
  int chunks_read_from_db() const { return chunks_read_.load(); }

  // Reads a stored chunk; null when absent, or when it predates corner codes
  // (it is then generated afresh and overwrites the row at the next save).
  std::shared_ptr<Chunk> _load_chunk_from_db(const ChunkKey& key);
  // Turns the chunk's resource proposals into nodes and consumes them.
  void _spawn_chunk_entities(Chunk& chunk);

 private:
  void run_job(const std::function<void(WorldExecutors::Task)>& executor, std::function<void()> body);
  void post_result(std::function<void()> on_loop);
  void start_generation(const ChunkKey& key);
  void on_loaded_from_db(const ChunkKey& key, std::shared_ptr<Chunk> chunk);
  void on_generated(const ChunkKey& key, std::shared_ptr<Chunk> chunk);
  void reseed_lost_ore(const ChunkKey& key, Chunk& chunk);
  void finish(const ChunkKey& key, const std::shared_ptr<Chunk>& chunk, std::exception_ptr error);
  void add_dirty(const ChunkKey& key);
  bool edit_chunk(const ChunkKey& key, const std::function<bool(Chunk&)>& edit);
  void note_terrain_change(const ChunkKey& key);

  WorldGenerator generator_;
  EntitySink* entities_;
  Database* database_;
  WorldExecutors executors_;
  std::atomic<double> game_time_;

  mutable std::mutex chunks_mutex_;  // the chunk map and the contents of loaded records
  std::unordered_map<ChunkKey, std::shared_ptr<Chunk>, ChunkKeyHash> chunks_;
  // The prepared save's chunks (sorted) and which of them it has copied, and
  // the contents from before the first edit since the prepare of those edited
  // before their copy (all under chunks_mutex_). A sorted list rather than a
  // map keeps the prepare cheap with thousands of changed chunks.
  std::vector<ChunkKey> save_keys_;
  std::vector<char> save_copied_;
  std::unordered_map<ChunkKey, Chunk, ChunkKeyHash> save_before_edit_;
  // The position of `key` in save_keys_ while it waits for its copy.
  std::optional<std::size_t> pending_save_index(const ChunkKey& key) const;

  mutable std::mutex dirty_mutex_;
  std::set<ChunkKey> dirty_;

  // Loop thread only.
  std::uint64_t terrain_revision_ = 0;
  std::vector<ChunkKey> terrain_log_;  // the latest changes; the last one is terrain_revision_
  std::set<ChunkKey> spawned_;
  // Stored chunks that could not be read: kept out of play (never generated
  // over, which would lose what was built there) and reported once.
  std::unordered_map<ChunkKey, std::exception_ptr, ChunkKeyHash> unreadable_;
  std::unordered_map<ChunkKey, std::vector<ChunkCallback>, ChunkKeyHash> in_flight_;

  // Jobs of this world still running on workers, so the destructor can wait for them.
  std::mutex jobs_mutex_;
  std::condition_variable jobs_done_;
  int pending_jobs_ = 0;
  // Expires with the world; results posted to the loop check it before touching the world.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::atomic<int> chunks_generated_{0};
  std::atomic<int> chunks_read_{0};
};

}  // namespace morevanth
