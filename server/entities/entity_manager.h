// The entity registry: owns every entity of the running world under a numeric
// id that is never reused, keeps the spatial grid for radius queries, tracks
// which non-player entities changed since they were last stored, and loads and
// stores them through an EntityStore.
//
// Threads: everything runs on the simulation thread except the writing half of
// an autosave. An autosave is split so that the worker never reads a record the
// simulation may be changing: `prepare_entity_save` copies the rows to write on
// the simulation thread, and `write_entity_save` writes that copy on the worker.
// Revisions decide afterwards what is clean: an entity changed after its row was
// copied keeps a revision above the stored one and stays dirty.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "server/entities/biome_loot.h"
#include "server/entities/entity.h"
#include "server/entities/entity_rows.h"
#include "server/entities/entity_store.h"
#include "server/entities/player.h"
#include "server/entities/spatial_grid.h"

namespace morevanth {

// Rows copied on the simulation thread for a save that runs elsewhere.
struct EntitySaveBatch {
  struct Write {
    std::shared_ptr<Entity> entity;
    std::int64_t revision = 0;  // the revision the row was copied at
    EntityRow row;
  };
  bool force = false;
  std::vector<Write> writes;
  // Candidates found clean while copying; the entity is null when it no longer
  // exists or is a player.
  std::vector<std::pair<std::int64_t, std::shared_ptr<Entity>>> clean;
  // Ids removed since the last prepared save (deferred writes only).
  std::vector<std::int64_t> deletes;
  // Non-zero when the candidates were taken out of the dirty set at the
  // beginning; writing the batch puts back those still changed.
  std::uint64_t taken_dirty = 0;
  // Entities marked changed again while the copy was spread over steps; once
  // written they leave the dirty set unless they changed once more.
  std::vector<std::shared_ptr<Entity>> marked_during_copy;
};

// A save's row copies made a slice at a time over several simulation steps;
// finish_entity_save turns it into the batch of one instant.
struct EntitySaveCursor {
  bool force = false;
  std::vector<std::int64_t> candidates;  // forced saves: every entity
  std::size_t next = 0;
  // Other saves walk the dirty set as it was at the beginning (the manager
  // keeps it unchanged until the batch is written).
  const std::unordered_set<std::int64_t>* taken = nullptr;
  std::unordered_set<std::int64_t>::const_iterator taken_next;
  EntitySaveBatch batch;
  std::unordered_map<std::int64_t, std::size_t> written_at;  // id -> index in batch.writes
};

class EntityManager {
 public:
  // `store` may be null (no persistence); it must outlive the manager. Loot
  // files are read below `loot_base_dir` (the working directory when empty).
  explicit EntityManager(EntityStore* store = nullptr, std::filesystem::path loot_base_dir = {});

  // Takes ownership and answers the new id (the id passed in is ignored).
  // Players join the player table; other kinds start dirty.
  std::int64_t add_entity(std::unique_ptr<Entity> entity);
  Entity* get_entity(std::int64_t id) const;
  template <typename T>
  T* get_as(std::int64_t id) const {
    return dynamic_cast<T*>(get_entity(id));
  }
  void mark_entity_dirty(std::int64_t id);
  // Drops the entity from every table and deletes its stored row (joining the
  // open batch; with deferred writes, in the next prepared save). Unknown ids
  // change nothing.
  void remove_entity(std::int64_t id);

  // Deferred writes: nothing reaches the store between saves. save_entity only
  // marks the entity dirty and removals wait for the next prepare_entity_save,
  // so that every committed batch holds the registry as it was at one instant
  // (the prepare), never a mixture with rows written at other times.
  void set_deferred_writes(bool on) { deferred_writes_ = on; }
  bool deferred_writes() const { return deferred_writes_; }
  std::size_t pending_delete_count() const { return pending_deletes_.size(); }

  // One simulation step: updates every kind that moves or ages (not dropped
  // items, resource nodes or furniture), notes changed ones as dirty and
  // re-files entities whose cell changed.
  void update(double dt);
  // Re-files one entity now instead of at the next update.
  void refile_entity(std::int64_t id);

  // Entities within `radius` px (inclusive) of (x, y), optionally of one type
  // code and one layer. The order is unspecified.
  std::vector<Entity*> get_entities_near(double x, double y, double radius,
                                         std::optional<int> entity_type = std::nullopt,
                                         std::optional<int> layer_id = std::nullopt) const;
  // Same, appending to `out` (which is not cleared), for callers that reuse a buffer.
  void collect_entities_near(std::vector<Entity*>& out, double x, double y, double radius,
                             std::optional<int> entity_type = std::nullopt,
                             std::optional<int> layer_id = std::nullopt) const;

  // Loads every stored entity; answers how many were loaded.
  int load_entities_from_db(const EntityLoadContext& context);
  // Writes one entity's row into the open batch now (with deferred writes:
  // marks it for the next save).
  void save_entity(std::int64_t id);
  // Writes changed entities (all non-player entities with `force`) and answers
  // how many rows were written. Runs both halves on the calling thread.
  int save_all_entities(bool force);
  // Simulation-thread half of a save: copies the rows to write.
  EntitySaveBatch prepare_entity_save(bool force);
  // The same spread over several steps: begin picks the candidates, each
  // continue copies rows for about `budget` (true once all are copied), and
  // finish, in the step that is the save's instant, copies again what was
  // marked changed since the beginning (and adds what was not a candidate), so
  // the batch is as if prepare_entity_save had run in that step. One cursor at a time.
  EntitySaveCursor begin_entity_save(bool force);
  bool continue_entity_save(EntitySaveCursor& cursor, std::chrono::microseconds budget);
  EntitySaveBatch finish_entity_save(EntitySaveCursor cursor);
  // Worker half: writes the copied rows and clears what is still clean.
  // Touches only the batch, the store, revisions and the dirty set.
  int write_entity_save(const EntitySaveBatch& batch);

  std::vector<Map> get_all_entities_data() const;

  const std::map<std::int64_t, Player*>& players() const { return players_; }
  std::size_t entity_count() const { return entities_.size(); }
  std::size_t ticked_count() const { return ticked_.size(); }
  std::size_t grid_cell_count() const { return grid_.cell_count(); }
  const SpatialGrid& grid() const { return grid_; }
  std::int64_t next_id() const { return next_id_; }
  bool is_dirty(std::int64_t id) const;
  std::size_t dirty_count() const;
  bool has_store() const { return store_ != nullptr; }

  BiomeLoot& loot() { return loot_; }
  std::mt19937& rng() { return rng_; }

  // Ids of the entities of one type code (ENTITY_TYPES), ascending. The list
  // changes when entities of that type are added or removed: copy it first to
  // add or remove while walking it.
  const std::vector<std::int64_t>& ids_of_type(int entity_type) const;

  // Calls f(const Entity&) for every entity, in no particular order.
  template <typename F>
  void for_each_entity(F&& f) const {
    for (const auto& [id, slot] : entities_) f(*slot.entity);
  }

 private:
  struct Slot {
    std::shared_ptr<Entity> entity;
    GridCell cell;         // the cell it is filed under
    bool tracked = false;  // filed as tracked (see SpatialGrid)
  };

  void file_entity(Slot& slot);
  void refile(Slot& slot);
  void write_row(const EntityRow& row);
  void index_type(const Entity& e);
  void unindex_type(const Entity& e);

  std::unordered_map<std::int64_t, Slot> entities_;
  std::map<std::int64_t, Player*> players_;
  std::map<std::int64_t, Slot*> ticked_;  // kinds whose update runs every step
  // Per type code, the ids of that type, ascending: the rules that walk one
  // kind each step (smelters, holes) need not walk every entity.
  std::unordered_map<int, std::vector<std::int64_t>> ids_by_type_;
  std::int64_t next_id_ = 1;
  EntityStore* store_;
  SpatialGrid grid_;
  BiomeLoot loot_;
  std::mt19937 rng_;

  mutable std::mutex dirty_mutex_;
  std::unordered_set<std::int64_t> dirty_;
  // The dirty set taken by the save under way (beginning to written): ids there
  // count as dirty too. Taking the set is a swap, so beginning a save costs the
  // step nothing however many entities changed.
  std::unordered_set<std::int64_t> saving_;
  std::uint64_t saving_generation_ = 0;
  // Orders row writes and deletes between the simulation thread and a save
  // worker, so that an older copy never overwrites a newer row or revives a
  // deleted one.
  std::mutex write_mutex_;
  void note_dirty_locked(std::int64_t id);  // dirty_mutex_ held
  bool next_candidate(EntitySaveCursor& cursor, std::int64_t& id) const;

  bool deferred_writes_ = false;
  // While a save's copy is spread over steps: ids marked changed since it began.
  bool watching_changes_ = false;                  // under dirty_mutex_
  std::vector<std::int64_t> changed_since_begin_;  // under dirty_mutex_
  std::vector<std::int64_t> pending_deletes_;      // simulation thread only
};

}  // namespace morevanth
