/*
 * Registers entities under numeric ids, files them in a grid and per-type id lists, steps those
 * that can move and stores those that changed. Adding and loading fill the same tables, and
 * removal clears them. A save runs in the order begin, continue, finish, write: begin swaps dirty_
 * into saving_, the copy turns ids into rows, and the write stores them and puts back ids that are
 * still unsaved. dirty_mutex_ guards the id sets and write_mutex_ orders store access; no method
 * here holds both at once.
 */
#include "server/entities/entity_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "server/entities/furniture_entity.h"
#include "server/entities/item_entity.h"
#include "server/entities/resource_node.h"
#include "shared/console.h"
#include "shared/constants.h"

namespace morevanth {

namespace {

// Dropped items, resource nodes and furniture never change by themselves, so
// the per-step update skips them.
bool is_static_kind(const Entity& e) {
  return dynamic_cast<const ItemEntity*>(&e) != nullptr || dynamic_cast<const ResourceNode*>(&e) != nullptr ||
         dynamic_cast<const FurnitureEntity*>(&e) != nullptr;
}

bool is_player(const Entity& e) {
  return dynamic_cast<const Player*>(&e) != nullptr;
}

// Players move between cells all the time; lists kept from the grid follow
// them separately, so only the other kinds stamp the cells they enter or leave.
bool tracked_in_grid(const Entity& e) {
  return e.entity_type != ENTITY_TYPES::PLAYER;
}

}  // namespace

EntityManager::EntityManager(EntityStore* store, std::filesystem::path loot_base_dir)
    : store_(store), loot_(std::move(loot_base_dir)), rng_(std::random_device{}()) {}

// The slot remembers the cell and flag used for filing, because refile and remove_entity pass them
// back to the grid when the entity's position may already differ.
void EntityManager::file_entity(Slot& slot) {
  slot.cell = SpatialGrid::cell_of(slot.entity->x, slot.entity->y);
  slot.tracked = tracked_in_grid(*slot.entity);
  grid_.insert(slot.cell, slot.entity.get(), slot.tracked);
}

void EntityManager::refile(Slot& slot) {
  const GridCell now = SpatialGrid::cell_of(slot.entity->x, slot.entity->y);
  if (now == slot.cell) return;
  // The entity's coordinates have already changed, so the cell to leave comes from the slot and
  // not from x and y.
  grid_.remove(slot.cell, slot.entity.get(), slot.tracked);
  slot.cell = now;
  grid_.insert(now, slot.entity.get(), slot.tracked);
}

void EntityManager::index_type(const Entity& e) {
  std::vector<std::int64_t>& ids = ids_by_type_[e.entity_type];
  // New ids are the largest so far; only loading may insert in the middle.
  if (ids.empty() || ids.back() < e.id) {
    ids.push_back(e.id);
  } else {
    // Keeps the list ascending for the binary search in unindex_type: with ids 3 and 7 present,
    // loading 5 places it before 7.
    ids.insert(std::lower_bound(ids.begin(), ids.end(), e.id), e.id);
  }
}

void EntityManager::unindex_type(const Entity& e) {
  auto it = ids_by_type_.find(e.entity_type);
  if (it == ids_by_type_.end()) return;
  std::vector<std::int64_t>& ids = it->second;
  auto at = std::lower_bound(ids.begin(), ids.end(), e.id);
  if (at != ids.end() && *at == e.id) ids.erase(at);
}

const std::vector<std::int64_t>& EntityManager::ids_of_type(int entity_type) const {
  // A shared empty list lets the method return a reference even for a type that was never indexed.
  static const std::vector<std::int64_t> none;
  auto it = ids_by_type_.find(entity_type);
  return it == ids_by_type_.end() ? none : it->second;
}

std::int64_t EntityManager::add_entity(std::unique_ptr<Entity> entity) {
  // Zero signals failure without clashing with an id handed out here, since next_id_ starts at 1
  // and only grows.
  if (!entity) return 0;
  const std::int64_t id = next_id_++;
  entity->id = id;
  Slot& slot = entities_[id];
  slot.entity = std::shared_ptr<Entity>(std::move(entity));
  file_entity(slot);
  Entity& e = *slot.entity;
  index_type(e);
  // Holding the slot's address is valid because an unordered_map keeps its elements in place when
  // it rehashes; the pointer lasts until the element is erased.
  if (!is_static_kind(e)) ticked_[id] = &slot;
  if (auto* player = dynamic_cast<Player*>(&e)) {
    players_[id] = player;
  } else {
    // Raises the revision from its initial 0 above the saved 0, so a new entity counts as unsaved
    // even if no rule touches it again.
    e.mark_dirty();
    std::lock_guard lock(dirty_mutex_);
    note_dirty_locked(id);
  }
  return id;
}

Entity* EntityManager::get_entity(std::int64_t id) const {
  auto it = entities_.find(id);
  return it == entities_.end() ? nullptr : it->second.entity.get();
}

// The revision goes up before the id is noted. The save relies on this order when it decides under
// dirty_mutex_ whether an id may leave the set.
void EntityManager::mark_entity_dirty(std::int64_t id) {
  Entity* e = get_entity(id);
  if (e == nullptr || is_player(*e)) return;
  e->mark_dirty();
  std::lock_guard lock(dirty_mutex_);
  note_dirty_locked(id);
}

void EntityManager::remove_entity(std::int64_t id) {
  auto it = entities_.find(id);
  if (it == entities_.end()) return;
  // This extra reference keeps the entity alive after its slot is erased, since the removed flag
  // is still set on it further down.
  std::shared_ptr<Entity> entity = it->second.entity;
  grid_.remove(it->second.cell, entity.get(), it->second.tracked);
  unindex_type(*entity);
  players_.erase(id);
  // ticked_ points into entities_, so its entry goes first and no dangling slot pointer is left
  // for update.
  ticked_.erase(id);
  entities_.erase(it);
  {
    std::lock_guard lock(dirty_mutex_);
    dirty_.erase(id);
  }
  // The removed flag is not set in this mode: a save under way may still write the row, and the
  // queued delete follows in a later batch.
  if (deferred_writes_) {
    if (store_ != nullptr) pending_deletes_.push_back(id);
    return;
  }
  // Flag and delete share one lock with the row writes, so a worker either writes its row before
  // the delete or sees the flag and skips it.
  std::lock_guard write_lock(write_mutex_);
  entity->removed_.store(true);
  if (store_ == nullptr) return;
  try {
    store_->delete_entity(id);
  } catch (const std::exception& e) {
    console_print("⚠️ Failed to delete entity " + std::to_string(id) + ": " + e.what());
  }
}

void EntityManager::update(double dt) {
  for (auto& [id, slot] : ticked_) {
    Entity& e = *slot->entity;
    // Kinds know nothing of the dirty set, so a revision that differs after the step is how a
    // change is noticed. The check and the re-filing also run after a failed update, which may
    // have changed part of the entity.
    const std::int64_t before = e.persist_revision();
    try {
      e.update(dt);
    } catch (const std::exception& ex) {
      console_print("⚠️ Error updating entity " + std::to_string(id) + ": " + ex.what());
    }
    if (e.persist_revision() != before && !is_player(e)) {
      std::lock_guard lock(dirty_mutex_);
      note_dirty_locked(id);
    }
    refile(*slot);
  }
}

void EntityManager::refile_entity(std::int64_t id) {
  auto it = entities_.find(id);
  if (it != entities_.end()) refile(it->second);
}

void EntityManager::collect_entities_near(std::vector<Entity*>& out, double x, double y, double radius,
                                          std::optional<int> entity_type, std::optional<int> layer_id) const {
  // The negated comparison rejects a NaN radius as well as a negative one; a radius of 0 still
  // matches entities exactly at the point.
  if (!(radius >= 0.0) || !std::isfinite(x) || !std::isfinite(y)) return;
  const double r2 = radius * radius;
  // Only the cells the search square touches (a pixel of margin against rounding).
  const double reach = radius + 1.0;
  grid_.for_each_in_cells(SpatialGrid::cell_of(x - reach, y - reach),
                          SpatialGrid::cell_of(x + reach, y + reach), [&](Entity* e) {
                            if (entity_type && e->entity_type != *entity_type) return;
                            if (layer_id && e->layer_id != *layer_id) return;
                            const double dx = e->x - x;
                            const double dy = e->y - y;
                            // Comparing squares avoids a root and includes the edge: offsets 30
                            // and 40 with radius 50 give 2500 <= 2500, a match.
                            if (dx * dx + dy * dy <= r2) out.push_back(e);
                          });
}

std::vector<Entity*> EntityManager::get_entities_near(double x, double y, double radius,
                                                      std::optional<int> entity_type,
                                                      std::optional<int> layer_id) const {
  std::vector<Entity*> out;
  collect_entities_near(out, x, y, radius, entity_type, layer_id);
  return out;
}

// Fills the same tables as add_entity but keeps the stored ids and does not mark the entities
// dirty. A row that raises an exception is reported and skipped, so the others still load.
int EntityManager::load_entities_from_db(const EntityLoadContext& context) {
  if (store_ == nullptr) return 0;
  const std::vector<Map> rows = store_->load_entities();
  int loaded = 0;
  for (const Map& row : rows) {
    try {
      std::unique_ptr<Entity> entity = entity_from_row(row, context);
      if (!entity) continue;
      const std::int64_t id = entity->id;
      if (entities_.count(id) != 0) {
        console_print("⚠️ Skipping stored entity " + std::to_string(id) + ": id already in use");
        continue;
      }
      Slot& slot = entities_[id];
      slot.entity = std::shared_ptr<Entity>(std::move(entity));
      file_entity(slot);
      index_type(*slot.entity);
      if (!is_static_kind(*slot.entity)) ticked_[id] = &slot;
      // Keeps later ids above the loaded ones: after a row with id 41, the next entity added gets
      // at least 42.
      if (id >= next_id_) next_id_ = id + 1;
      ++loaded;
    } catch (const std::exception& e) {
      console_print(std::string("⚠️ Skipping stored entity row: ") + e.what());
    }
  }
  if (loaded > 0) console_print("💾 Loaded " + std::to_string(loaded) + " entities from database");
  return loaded;
}

void EntityManager::write_row(const EntityRow& row) {
  store_->save_entity(row.id, row.layer_id, row.kind, row.x, row.y, row.data);
}

void EntityManager::save_entity(std::int64_t id) {
  if (store_ == nullptr) return;
  if (deferred_writes_) {
    mark_entity_dirty(id);
    return;
  }
  Entity* e = get_entity(id);
  if (e == nullptr || is_player(*e)) return;
  // The revision is read before the row is copied, so the number recorded as saved never claims a
  // change the row might lack.
  const std::int64_t revision = e->persist_revision();
  const EntityRow row = to_entity_row(*e);
  try {
    std::lock_guard write_lock(write_mutex_);
    write_row(row);
    // Recorded while the write lock is still held, so a worker holding an older copy sees the
    // higher saved revision and leaves this row alone.
    e->set_saved_revision(revision);
  } catch (const std::exception& ex) {
    console_print("⚠️ Failed to save entity " + std::to_string(id) + ": " + ex.what());
    return;
  }
  // Reached after a successful write; a failed one returns earlier, so an id that was dirty stays
  // dirty.
  std::lock_guard lock(dirty_mutex_);
  dirty_.erase(id);
}

EntitySaveBatch EntityManager::prepare_entity_save(bool force) {
  EntitySaveCursor cursor = begin_entity_save(force);
  continue_entity_save(cursor, std::chrono::microseconds::max());
  return finish_entity_save(std::move(cursor));
}

void EntityManager::note_dirty_locked(std::int64_t id) {
  dirty_.insert(id);
  if (watching_changes_) changed_since_begin_.push_back(id);
}

EntitySaveCursor EntityManager::begin_entity_save(bool force) {
  EntitySaveCursor cursor;
  cursor.force = force;
  cursor.batch.force = force;
  if (store_ == nullptr) return cursor;
  {
    std::lock_guard lock(dirty_mutex_);
    // Watching starts before candidates are picked, so a change made from here on reaches
    // changed_since_begin_ and finish_entity_save looks at it again.
    watching_changes_ = true;
    changed_since_begin_.clear();
  }
  // A forced save leaves dirty_ as it is. Ids it stores are found clean by a later unforced save
  // through their revisions.
  if (force) {
    cursor.candidates.reserve(entities_.size());
    for (const auto& [id, slot] : entities_) {
      if (!is_player(*slot.entity)) cursor.candidates.push_back(id);
    }
  } else {
    std::lock_guard lock(dirty_mutex_);
    // A set still taken belongs to a save that never wrote its batch: its ids
    // are still to be saved.
    dirty_.merge(saving_);
    // The merge leaves behind ids present in both sets: dirty {4, 5} and saving {5, 6} become {4,
    // 5, 6} and {5}. Clearing drops that duplicate before the swap.
    saving_.clear();
    saving_.swap(dirty_);
    // Incrementing first makes the number non-zero, as zero in a batch means that no dirty set was
    // taken.
    cursor.batch.taken_dirty = ++saving_generation_;
    cursor.taken = &saving_;
    cursor.taken_next = saving_.begin();
  }
  return cursor;
}

bool EntityManager::next_candidate(EntitySaveCursor& cursor, std::int64_t& id) const {
  // The cursor walks saving_ in place, so its iterator depends on that set staying untouched until
  // the batch is written. Without a store, both sources are empty and the walk ends at once.
  if (cursor.taken != nullptr) {
    if (cursor.taken_next == cursor.taken->end()) return false;
    id = *cursor.taken_next++;
    return true;
  }
  if (cursor.next >= cursor.candidates.size()) return false;
  id = cursor.candidates[cursor.next++];
  return true;
}

bool EntityManager::continue_entity_save(EntitySaveCursor& cursor, std::chrono::microseconds budget) {
  const auto start = std::chrono::steady_clock::now();
  EntitySaveBatch& batch = cursor.batch;
  const bool timed = budget != std::chrono::microseconds::max();
  std::int64_t id = 0;
  for (std::size_t copied = 0;; ++copied) {
    // The clock is read every 64 rows (a row costs a few microseconds); every
    // call copies at least those 64, so a small budget still gets through.
    if (timed && copied > 0 && copied % 64 == 0 && std::chrono::steady_clock::now() - start >= budget) {
      // No candidate has been taken in this pass yet, so the next call resumes with the very id
      // that was due.
      return false;
    }
    if (!next_candidate(cursor, id)) break;
    auto it = entities_.find(id);
    if (it == entities_.end() || is_player(*it->second.entity)) {
      batch.clean.emplace_back(id, nullptr);
      continue;
    }
    const std::shared_ptr<Entity>& entity = it->second.entity;
    const std::int64_t revision = entity->persist_revision();
    if (!cursor.force && revision <= entity->saved_revision()) {
      // The pointer is kept so that write_entity_save can check again: the entity may change
      // between this look and the write.
      batch.clean.emplace_back(id, entity);
      continue;
    }
    // The current size is the index the next row will get: with three rows copied, this one is
    // recorded as 3.
    cursor.written_at.emplace(id, batch.writes.size());
    batch.writes.push_back({entity, revision, to_entity_row(*entity)});
  }
  return true;
}

EntitySaveBatch EntityManager::finish_entity_save(EntitySaveCursor cursor) {
  // Copies whatever the budgeted calls left over, so finishing early is allowed and merely costs
  // more time in this step.
  continue_entity_save(cursor, std::chrono::microseconds::max());
  EntitySaveBatch batch = std::move(cursor.batch);
  if (store_ == nullptr) return batch;
  // Only what was marked changed since the beginning needs a look: rows copied
  // earlier are copied again, entities not among the candidates are added.
  std::vector<std::int64_t> changed;
  {
    std::lock_guard lock(dirty_mutex_);
    changed.swap(changed_since_begin_);
    watching_changes_ = false;
  }
  // An id is appended at each marking, so 7, 3, 7 is reduced to 3, 7 and each entity is examined
  // once.
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  for (std::int64_t id : changed) {
    auto it = entities_.find(id);
    if (it == entities_.end() || is_player(*it->second.entity)) continue;  // removed: deleted in this batch
    const std::shared_ptr<Entity>& entity = it->second.entity;
    const std::int64_t revision = entity->persist_revision();
    // These ids also went back into dirty_ when they were marked, and must leave it again once
    // this batch has stored their latest state.
    if (batch.taken_dirty != 0) batch.marked_during_copy.push_back(entity);
    if (auto w = cursor.written_at.find(id); w != cursor.written_at.end()) {
      EntitySaveBatch::Write& write = batch.writes[w->second];
      // A row copied at revision 4 is replaced in place when the entity is now at 6, so the batch
      // holds one row per entity.
      if (write.revision != revision) {
        write.revision = revision;
        write.row = to_entity_row(*entity);
      }
      continue;
    }
    if (!cursor.force && revision <= entity->saved_revision()) continue;
    cursor.written_at.emplace(id, batch.writes.size());
    batch.writes.push_back({entity, revision, to_entity_row(*entity)});
  }
  // A moved-from vector has no guaranteed content, so the explicit clear ensures that these
  // deletes are not queued a second time.
  batch.deletes = std::move(pending_deletes_);
  pending_deletes_.clear();
  return batch;
}

// The write lock is taken per row, so the simulation thread waits for one store call at most times
// rather than for the whole batch. A failed row is reported and does not stop the rest.
int EntityManager::write_entity_save(const EntitySaveBatch& batch) {
  if (store_ == nullptr) return 0;
  int saved = 0;
  for (const EntitySaveBatch::Write& w : batch.writes) {
    Entity& e = *w.entity;
    try {
      std::lock_guard write_lock(write_mutex_);
      // Removed meanwhile: the delete already went to the store. A newer row
      // written meanwhile by save_entity must not be replaced by this copy.
      // (With deferred writes neither happens: a removal after the copy is
      // written by the next save, after this row.)
      if (e.removed_.load() || e.saved_revision() > w.revision) continue;
      write_row(w.row);
      ++saved;
    } catch (const std::exception& ex) {
      console_print("⚠️ Failed to save entity " + std::to_string(w.row.id) + ": " + ex.what());
      continue;
    }
    // If the entity changed after the copy, the saved revision stays where it was and the pass
    // below returns the id to the dirty set.
    e.mark_clean_if_unchanged(w.revision);
  }
  // Deletes follow the writes because a row copied before its entity was removed may be in the
  // same batch and must not survive.
  for (std::int64_t id : batch.deletes) {
    try {
      std::lock_guard write_lock(write_mutex_);
      store_->delete_entity(id);
    } catch (const std::exception& ex) {
      console_print("⚠️ Failed to delete entity " + std::to_string(id) + ": " + ex.what());
    }
  }
  if (batch.taken_dirty != 0) {
    // The candidates left the dirty set when the save began; those not stored
    // as they are now (a failed write, a change since the copy) go back.
    std::vector<std::int64_t> unsaved;
    for (const auto& [id, entity] : batch.clean) {
      if (entity != nullptr && entity->has_unsaved_changes() && !entity->removed_.load())
        unsaved.push_back(id);
    }
    for (const EntitySaveBatch::Write& w : batch.writes) {
      if (w.entity->has_unsaved_changes() && !w.entity->removed_.load()) unsaved.push_back(w.row.id);
    }
    std::unordered_set<std::int64_t> released;
    {
      std::lock_guard lock(dirty_mutex_);
      for (std::int64_t id : unsaved) note_dirty_locked(id);
      // Since marking raises the revision before taking this lock, a racing change is either
      // visible here or adds its id again afterwards.
      for (const std::shared_ptr<Entity>& e : batch.marked_during_copy) {
        // Re-checked under the lock: a change that raced with the save keeps its id.
        if (!e->has_unsaved_changes()) dirty_.erase(e->id);
      }
      // If a newer save has taken the set meanwhile, the numbers differ and its candidates are
      // left alone.
      if (saving_generation_ == batch.taken_dirty) released.swap(saving_);
    }
    // `released` is freed here, outside the lock.
  }
  if (saved > 0) {
    console_print(batch.force ? "💾 Saved " + std::to_string(saved) + " entities to database (force)"
                              : "💾 Saved " + std::to_string(saved) + " dirty entities to database");
  }
  return saved;
}

int EntityManager::save_all_entities(bool force) {
  if (store_ == nullptr) return 0;
  return write_entity_save(prepare_entity_save(force));
}

std::vector<Map> EntityManager::get_all_entities_data() const {
  std::vector<Map> out;
  out.reserve(entities_.size());
  for (const auto& [id, slot] : entities_) out.push_back(slot.entity->to_dict());
  return out;
}

bool EntityManager::is_dirty(std::int64_t id) const {
  std::lock_guard lock(dirty_mutex_);
  return dirty_.count(id) != 0 || saving_.count(id) != 0;
}

std::size_t EntityManager::dirty_count() const {
  std::lock_guard lock(dirty_mutex_);
  std::size_t n = dirty_.size();
  // Ids in both sets count once: dirty {1, 2} and saving {2, 3} give 3.
  for (std::int64_t id : saving_) n += dirty_.count(id) == 0 ? 1 : 0;
  return n;
}

}  // namespace morevanth
