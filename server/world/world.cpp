/*
 * Keeps the loaded chunks in a map and moves each missing one through a chain of steps: a database
 * read on a worker, generation when no usable row exists, then insertion and callbacks on the loop
 * thread. in_flight_ holds the waiting callbacks from the first request to finish(), so one chain
 * serves them together. Edits go through edit_chunk, which changes the record under chunks_mutex_
 * and then adds the key to the dirty set that unforced saves draw from. A save copies each record
 * under that lock and writes the copy without it, using revisions to notice edits made meanwhile.
 */
#include "server/world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "server/database/database.h"
#include "server/world/chunk_ops.h"
#include "server/world/thread_pool.h"
#include "shared/console.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

// Rethrowing is how the text inside an exception_ptr is reached. The pointer must not be null.
std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Coal is left out, so a chunk with nothing but coal still counts as mined out and is reseeded.
bool is_lasting_ore(const std::string& resource_type) {
  return resource_type == "iron_ore" || resource_type == "copper_ore";
}

}  // namespace

World::World(std::int64_t seed_value, EntitySink* entities, Database* database, WorldExecutors executors)
    : seed(seed_value),
      generator_(seed_value),
      entities_(entities),
      database_(database),
      executors_(std::move(executors)),
      game_time_(static_cast<double>(SUNRISE_TIME)) {
  if (!executors_.post_to_loop) throw std::invalid_argument("World needs a way to post to the event loop");
  if (!executors_.run_blocking) {
    // The shared pool is looked up inside the lambda, so its threads start with the first read and
    // not with the world.
    executors_.run_blocking = [](WorldExecutors::Task task) { chunk_io_pool().submit(std::move(task)); };
  }
  console_print("🌍 Using WorldGenerator (infinite seamless terrain)");
  console_print("🌍 World initialized (seed: {})", seed);
  console_print("   🧵 Thread pool: {} workers (parallel chunk generation)", CHUNK_GEN_WORKERS);
  if (database_ != nullptr) console_print("   💾 Persistence enabled");
}

// Job bodies use a raw this pointer, so members may go only once the count is zero. Results
// already posted to the loop are not waited for; they find alive_ expired and do nothing.
World::~World() {
  std::unique_lock lock(jobs_mutex_);
  jobs_done_.wait(lock, [this] { return pending_jobs_ == 0; });
}

std::shared_ptr<Chunk> World::get_chunk(int chunk_x, int chunk_y, int layer_id) const {
  std::lock_guard lock(chunks_mutex_);
  auto it = chunks_.find(ChunkKey{layer_id, chunk_x, chunk_y});
  return it == chunks_.end() ? nullptr : it->second;
}

const Chunk* World::find_chunk(int chunk_x, int chunk_y, int layer_id) const {
  auto it = chunks_.find(ChunkKey{layer_id, chunk_x, chunk_y});
  return it == chunks_.end() ? nullptr : it->second.get();
}

std::size_t World::loaded_count() const {
  std::lock_guard lock(chunks_mutex_);
  return chunks_.size();
}

std::vector<ChunkKey> World::loaded_keys() const {
  std::lock_guard lock(chunks_mutex_);
  std::vector<ChunkKey> keys;
  keys.reserve(chunks_.size());
  for (const auto& entry : chunks_) keys.push_back(entry.first);
  return keys;
}

bool World::is_dirty(const ChunkKey& key) const {
  std::lock_guard lock(dirty_mutex_);
  return dirty_.count(key) != 0;
}

std::size_t World::dirty_count() const {
  std::lock_guard lock(dirty_mutex_);
  return dirty_.size();
}

void World::add_dirty(const ChunkKey& key) {
  std::lock_guard lock(dirty_mutex_);
  dirty_.insert(key);
}

// ---------------------------------------------------------------------------
// Loading and generation

void World::get_chunk_async(int chunk_x, int chunk_y, int layer_id, ChunkCallback on_ready) {
  const ChunkKey key{layer_id, chunk_x, chunk_y};
  if (auto loaded = get_chunk(chunk_x, chunk_y, layer_id)) {
    on_ready(std::move(loaded), nullptr);
    return;
  }
  // A key recorded here fails at once with the stored error: no second read and no generation over
  // the stored row.
  if (auto bad = unreadable_.find(key); bad != unreadable_.end()) {
    on_ready(nullptr, bad->second);
    return;
  }
  // The entry exists before any job starts, and only the request that creates it starts one. Three
  // requests for one absent key give one job and three callbacks.
  auto [it, first] = in_flight_.try_emplace(key);
  it->second.push_back(std::move(on_ready));
  if (!first) return;  // joins the operation already running for this key

  if (database_ == nullptr) {
    start_generation(key);
    return;
  }
  // The body runs on a worker, so it touches only the database, its own copy of the key and an
  // atomic counter. Changes to the loop-only maps are wrapped in post_result.
  run_job(executors_.run_blocking, [this, key] {
    try {
      auto chunk = _load_chunk_from_db(key);
      post_result([this, key, chunk]() mutable { on_loaded_from_db(key, std::move(chunk)); });
    } catch (const ChunkUnreadable&) {
      post_result([this, key, error = std::current_exception()] {
        // Recorded before finish(), so a callback that asks for the same key again gets this error
        // instead of starting another read.
        unreadable_.emplace(key, error);
        console_print("⚠️ Stored chunk (layer={} {}, {}) cannot be read ({}); it stays out of play",
                      key.layer_id, key.chunk_x, key.chunk_y, describe(error));
        finish(key, nullptr, error);
      });
    } catch (...) {
      // A failed read may succeed later: the next request tries again.
      post_result([this, key, error = std::current_exception()] { finish(key, nullptr, error); });
    }
  });
}

// The key must already be in in_flight_, as it is after get_chunk_async or an empty read; without
// the entry finish() would have nobody to call. Several workers may run generate_chunk on the same
// generator_ at once, so it must stay usable from parallel threads.
void World::start_generation(const ChunkKey& key) {
  run_job([](WorldExecutors::Task task) { chunk_gen_pool().submit(std::move(task)); },
          [this, key] {
            try {
              auto chunk = generator_.generate_chunk(key.chunk_x, key.chunk_y, key.layer_id);
              chunks_generated_.fetch_add(1);
              post_result([this, key, chunk]() mutable { on_generated(key, std::move(chunk)); });
            } catch (...) {
              post_result([this, key, error = std::current_exception()] { finish(key, nullptr, error); });
            }
          });
}

// Counts the job before handing it over, so the destructor cannot see zero while a job is still
// queued. The body must not throw: the count would then never come down and the destructor would
// wait forever.
void World::run_job(const std::function<void(WorldExecutors::Task)>& executor, std::function<void()> body) {
  {
    std::lock_guard lock(jobs_mutex_);
    ++pending_jobs_;
  }
  executor([this, body = std::move(body)] {
    body();
    std::lock_guard lock(jobs_mutex_);
    // Notified with the mutex held, so the destructor cannot wake and destroy the condition
    // variable while it is still being used here.
    if (--pending_jobs_ == 0) jobs_done_.notify_all();
  });
}

void World::post_result(std::function<void()> on_loop) {
  // A weak pointer is captured because a strong one in a queued result would keep alive_ from
  // expiring with the world.
  std::weak_ptr<int> alive = alive_;
  executors_.post_to_loop([alive, on_loop = std::move(on_loop)] {
    if (alive.lock()) on_loop();
  });
}

std::shared_ptr<Chunk> World::_load_chunk_from_db(const ChunkKey& key) {
  auto stored = database_->load_chunk(key.layer_id, key.chunk_x, key.chunk_y);
  // Counts finished reads, including those that find no row; a read that throws is not counted.
  chunks_read_.fetch_add(1);
  if (!stored) return nullptr;
  if (!stored->tile_corners || stored->tile_corners->empty()) {
    console_print("⚠️ Old save format for chunk (layer={} {}, {}), regenerating...", key.layer_id,
                  key.chunk_x, key.chunk_y);
    return nullptr;
  }
  auto chunk = std::make_shared<Chunk>();
  chunk->chunk_x = key.chunk_x;
  chunk->chunk_y = key.chunk_y;
  chunk->layer_id = key.layer_id;
  chunk->tiles = std::move(stored->tiles);
  chunk->tile_corners = std::move(*stored->tile_corners);
  if (stored->floor_tiles) chunk->floor_tiles = std::move(*stored->floor_tiles);
  if (stored->wall_tiles) chunk->wall_tiles = std::move(*stored->wall_tiles);
  return chunk;
}

void World::on_loaded_from_db(const ChunkKey& key, std::shared_ptr<Chunk> chunk) {
  if (!chunk) {
    // The in_flight_ entry stays in place, so requests arriving during generation still join this
    // operation.
    start_generation(key);
    return;
  }
  try {
    if (key.layer_id != 0 && spawned_.count(key) == 0) {
      reseed_lost_ore(key, *chunk);
      // Set only after the reseed succeeds: if it throws, the waiters get the error and a later
      // request tries again.
      spawned_.insert(key);
    }
  } catch (...) {
    finish(key, nullptr, std::current_exception());
    return;
  }
  {
    std::lock_guard lock(chunks_mutex_);
    chunks_[key] = chunk;
  }
  note_terrain_change(key);
  finish(key, chunk, nullptr);
}

// Ore is not a stored entity of the chunk: a chunk whose iron and copper were
// all mined would stay barren forever. Once per process start, such a chunk gets
// its generated ore (and coal) again.
void World::reseed_lost_ore(const ChunkKey& key, Chunk& chunk) {
  if (entities_ == nullptr) return;
  const double x0 = static_cast<double>(key.chunk_x) * CHUNK_PIXELS;
  const double y0 = static_cast<double>(key.chunk_y) * CHUNK_PIXELS;
  const double half = CHUNK_PIXELS / 2.0;
  // The search is centred on the chunk and reaches CHUNK_PIXELS, beyond the corners at about 0.71
  // of that distance, so it also meets neighbours' nodes. The square test drops them. It is half
  // open: for chunk_x = -1 it runs from -CHUNK_PIXELS up to but not including 0, and a node at x =
  // 0 belongs to chunk 0.
  for (const ResourceNodeInfo& node :
       entities_->find_resource_nodes_near(x0 + half, y0 + half, CHUNK_PIXELS, key.layer_id)) {
    const bool in_square =
        node.x >= x0 && node.x < x0 + CHUNK_PIXELS && node.y >= y0 && node.y < y0 + CHUNK_PIXELS;
    if (in_square && is_lasting_ore(node.resource_type)) return;
  }
  chunk.entities.clear();
  generator_._generate_underground_entities(chunk);
  _spawn_chunk_entities(chunk);
}

void World::on_generated(const ChunkKey& key, std::shared_ptr<Chunk> chunk) {
  {
    std::lock_guard lock(chunks_mutex_);
    if (chunk->revision == 0) chunk->revision = 1;  // a fresh chunk counts as unsaved
    chunks_[key] = chunk;
  }
  note_terrain_change(key);
  // Follows the map insert because a save drops dirty keys whose chunk is not in the map; the
  // other order could lose this one.
  add_dirty(key);
  if (spawned_.count(key) == 0) {
    _spawn_chunk_entities(*chunk);
    spawned_.insert(key);
  }
  finish(key, chunk, nullptr);
}

void World::_spawn_chunk_entities(Chunk& chunk) {
  if (entities_ != nullptr) {
    for (const ResourceProposal& proposal : chunk.entities) {
      if (proposal.type != "resource") continue;
      // Caught per proposal, so one refused node does not cost the chunk its other resources.
      try {
        ResourceNodeRequest node_request;
        node_request.resource_type = proposal.resource_type;
        node_request.x = proposal.x;
        node_request.y = proposal.y;
        node_request.variant_id = proposal.variant_id;
        node_request.biome_id = proposal.biome_id.empty() ? generator_.biome_id : proposal.biome_id;
        node_request.layer_id = chunk.layer_id;
        entities_->add_resource_node(node_request);
      } catch (const std::exception& e) {
        console_print("⚠️ Error spawning resource: {}", e.what());
      }
    }
  }
  // Cleared even without an entity sink, so a second call on the same chunk spawns nothing.
  chunk.entities.clear();
}

void World::finish(const ChunkKey& key, const std::shared_ptr<Chunk>& chunk, std::exception_ptr error) {
  auto it = in_flight_.find(key);
  if (it == in_flight_.end()) return;
  // The callbacks are moved out and the entry erased before any of them runs. A callback may
  // request the same key again: after a success it finds the loaded chunk, after a failed read it
  // starts a new attempt, and this loop is not disturbed.
  std::vector<ChunkCallback> waiters = std::move(it->second);
  in_flight_.erase(it);
  for (ChunkCallback& waiter : waiters) {
    try {
      waiter(chunk, error);
    } catch (...) {
      console_print("⚠️ Error in chunk callback for (layer={} {}, {}): {}", key.layer_id, key.chunk_x,
                    key.chunk_y, describe(std::current_exception()));
    }
  }
}

// ---------------------------------------------------------------------------
// Saving, edits and residency

namespace {

// The persisted part of a chunk record.
Chunk copy_for_save(const Chunk& chunk) {
  Chunk copy;
  copy.tiles = chunk.tiles;
  copy.tile_corners = chunk.tile_corners;
  copy.floor_tiles = chunk.floor_tiles;
  copy.wall_tiles = chunk.wall_tiles;
  // Compared with the live record after the write to tell whether an edit came in between.
  // Coordinates and layer are not copied, since the save takes them from the key.
  copy.revision = chunk.revision;
  return copy;
}

}  // namespace

int World::save_all_chunks(bool force, const std::function<void(const ChunkKey&)>& after_write) {
  return write_chunk_save(prepare_chunk_save(force), after_write);
}

ChunkSaveBatch World::prepare_chunk_save(bool force) {
  ChunkSaveBatch batch;
  batch.force = force;
  if (database_ == nullptr) return batch;
  if (force) {
    batch.keys = loaded_keys();
    // pending_save_index does a binary search over these keys, and loaded_keys comes from an
    // unordered map.
    std::sort(batch.keys.begin(), batch.keys.end());
  } else {
    std::lock_guard lock(dirty_mutex_);
    batch.keys.assign(dirty_.begin(), dirty_.end());  // a std::set: already sorted
  }
  std::lock_guard lock(chunks_mutex_);
  save_keys_ = batch.keys;
  save_copied_.assign(save_keys_.size(), 0);
  save_before_edit_.clear();
  return batch;
}

// The caller must hold chunks_mutex_. With keys A, B, C and copied flags 1, 0, 0, B gives index 1,
// while A gives nothing because its copy is already taken.
std::optional<std::size_t> World::pending_save_index(const ChunkKey& key) const {
  auto it = std::lower_bound(save_keys_.begin(), save_keys_.end(), key);
  if (it == save_keys_.end() || *it != key) return std::nullopt;
  const auto index = static_cast<std::size_t>(it - save_keys_.begin());
  if (save_copied_[index] != 0) return std::nullopt;
  return index;
}

int World::write_chunk_save(const ChunkSaveBatch& batch,
                            const std::function<void(const ChunkKey&)>& after_write) {
  if (database_ == nullptr || batch.keys.empty()) return 0;
  const bool force = batch.force;
  struct ForgetPending {
    World& world;
    // Runs on an exception too; otherwise later edits would go on keeping copies for a save that
    // has ended.
    ~ForgetPending() {
      std::lock_guard lock(world.chunks_mutex_);
      world.save_keys_.clear();
      world.save_copied_.clear();
      world.save_before_edit_.clear();
    }
  } forget_pending{*this};

  int saved_count = 0;
  std::vector<ChunkKey> clean;
  for (const ChunkKey& key : batch.keys) {
    // Copy the record under the map lock (or take the copy an edit kept), write
    // it without that lock.
    std::shared_ptr<Chunk> chunk;
    Chunk copy;
    {
      std::lock_guard lock(chunks_mutex_);
      std::optional<Chunk> before_edit;
      if (const auto index = pending_save_index(key)) {
        // From here on edits of this chunk keep no copy, because this save takes its contents
        // before the lock is released.
        save_copied_[*index] = 1;
        if (auto p = save_before_edit_.find(key); p != save_before_edit_.end()) {
          before_edit = std::move(p->second);
          save_before_edit_.erase(p);
        }
      }
      auto it = chunks_.find(key);
      if (it == chunks_.end()) {
        // The chunk was unloaded after the batch was chosen. unload_chunks takes only chunks
        // without unsaved changes, so there is nothing to write.
        clean.push_back(key);
        continue;
      }
      // Shared ownership keeps the record alive for the check after the write, even if the loop
      // unloads it meanwhile.
      chunk = it->second;
      if (before_edit) {
        // This copy carries the revision from before the edit. If it is 5 and the live chunk is
        // now at 6, the row gets the contents of 5 and the chunk stays unsaved for the next save.
        copy = std::move(*before_edit);
      } else if (!force && !has_unsaved_changes(*chunk)) {
        clean.push_back(key);
        continue;
      } else {
        copy = copy_for_save(*chunk);
      }
    }
    database_->save_chunk(key.layer_id, key.chunk_x, key.chunk_y, copy.tiles, copy.tile_corners,
                          copy.floor_tiles, copy.wall_tiles);
    ++saved_count;
    if (after_write) after_write(key);
    std::lock_guard lock(chunks_mutex_);
    if (mark_clean_if_unchanged(*chunk, copy.revision)) clean.push_back(key);
  }

  // A forced save leaves the dirty set alone; the next unforced save finds those chunks clean and
  // drops their keys.
  if (!force) {
    // A key leaves the dirty set only while its chunk is still unchanged: an
    // edit between the clean check above and this point keeps it dirty.
    // In runs, so the loop thread never waits long for either lock.
    constexpr std::size_t RUN = 256;
    for (std::size_t from = 0; from < clean.size(); from += RUN) {
      // The one place that holds both locks, dirty_mutex_ first. Code that needs both must keep
      // this order, or two threads could block each other.
      std::lock_guard dirty_lock(dirty_mutex_);
      std::lock_guard chunks_lock(chunks_mutex_);
      // 600 clean keys are handled as 0 to 255, 256 to 511 and 512 to 599, with both locks
      // released between runs.
      for (std::size_t i = from; i < std::min(clean.size(), from + RUN); ++i) {
        auto it = chunks_.find(clean[i]);
        if (it == chunks_.end() || !has_unsaved_changes(*it->second)) dirty_.erase(clean[i]);
      }
    }
  }

  if (saved_count > 0) {
    if (force) {
      console_print("💾 Saved {} chunks to database (force)", saved_count);
    } else {
      console_print("💾 Saved {} dirty chunks to database", saved_count);
    }
  }
  return saved_count;
}

// The edit function runs under chunks_mutex_, which is not recursive, so it must not call methods
// that lock it, such as get_chunk. Returning false leaves the change log and the dirty set
// untouched.
bool World::edit_chunk(const ChunkKey& key, const std::function<bool(Chunk&)>& edit) {
  {
    std::lock_guard lock(chunks_mutex_);
    auto it = chunks_.find(key);
    if (it == chunks_.end()) return false;
    // A prepared save that has not copied this chunk yet writes it as it was.
    if (pending_save_index(key) && save_before_edit_.count(key) == 0)
      save_before_edit_.emplace(key, copy_for_save(*it->second));
    if (!edit(*it->second)) return false;
  }
  note_terrain_change(key);
  // A save that runs between the edit and this line may leave a clean chunk listed as dirty; the
  // next unforced save removes the key without writing.
  add_dirty(key);
  return true;
}

namespace {
// Changes remembered for terrain_changes_since; the log is cut back to this
// many once it holds twice as many.
constexpr std::size_t TERRAIN_LOG_KEEP = 4096;
}  // namespace

void World::note_terrain_change(const ChunkKey& key) {
  ++terrain_revision_;
  // At 8192 entries the oldest 4096 go, and the push below makes 4097. Cutting half at a time
  // keeps the cost of moving entries rare.
  if (terrain_log_.size() >= 2 * TERRAIN_LOG_KEEP) {
    terrain_log_.erase(terrain_log_.begin(), terrain_log_.end() - TERRAIN_LOG_KEEP);
  }
  terrain_log_.push_back(key);
}

// With the current revision at 13, asking from 10 gives the last three entries and asking from 13
// gives an empty span, which is different from no answer. The span points into terrain_log_, so it
// must be used before the next terrain change.
std::optional<std::span<const ChunkKey>> World::terrain_changes_since(std::uint64_t revision) const {
  if (revision > terrain_revision_) return std::nullopt;
  const std::uint64_t count = terrain_revision_ - revision;
  if (count > terrain_log_.size()) return std::nullopt;
  return std::span<const ChunkKey>(terrain_log_).last(static_cast<std::size_t>(count));
}

bool World::set_floor_tile(const ChunkKey& key, int lx, int ly, int tile_id) {
  // The namespace prefix is needed: the plain name would find this member function instead of the
  // free one.
  return edit_chunk(key, [&](Chunk& chunk) { return morevanth::set_floor_tile(chunk, lx, ly, tile_id); });
}

bool World::set_wall_tile(const ChunkKey& key, int lx, int ly, int tile_id) {
  return edit_chunk(key, [&](Chunk& chunk) { return morevanth::set_wall_tile(chunk, lx, ly, tile_id); });
}

void World::mark_chunk_dirty(const ChunkKey& key) {
  edit_chunk(key, [](Chunk& chunk) {
    mark_dirty(chunk);
    return true;
  });
}

int World::unload_chunks(const std::function<bool(const ChunkKey&)>& keep) {
  std::vector<ChunkKey> removed;
  {
    std::lock_guard lock(chunks_mutex_);
    for (auto it = chunks_.begin(); it != chunks_.end();) {
      // The keep function is called under chunks_mutex_ and must not lock it again. An unsaved
      // chunk stays loaded whatever keep answers, until a save has marked it clean.
      if (!keep(it->first) && !has_unsaved_changes(*it->second)) {
        removed.push_back(it->first);
        it = chunks_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const ChunkKey& key : removed) note_terrain_change(key);
  return static_cast<int>(removed.size());
}

// ---------------------------------------------------------------------------
// Clock

void World::update_time(double real_seconds) {
  double t = game_time_.load() + real_seconds * GAME_MINUTES_PER_REAL_SECOND;
  // One subtraction wraps the clock correctly only if a single step is shorter than a day.
  if (t >= DAY_DURATION_MINUTES) t -= DAY_DURATION_MINUTES;
  game_time_.store(t);
}

std::string World::get_time_of_day() const {
  const double t = game_time_.load();
  // Kept in range even for a clock set outside 0..1440.
  const long long hours = ((static_cast<long long>(std::floor(t / 60.0)) % 24) + 24) % 24;
  // Floor and the added 60 handle negative clocks, as % keeps the sign in C++. For t = -30 the
  // hour is floor(-0.5) = -1, which becomes 23, and the minute -30 becomes 30: "23:30". For t =
  // 1500 the result is "01:00".
  const long long minutes = ((static_cast<long long>(std::floor(t)) % 60) + 60) % 60;
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld", hours, minutes);
  return text;
}

}  // namespace morevanth
