// Base record of everything on the server that has a position and is not
// terrain. Persistence is tracked with two revision counters: every change
// raises the revision, a save records the revision it wrote, and an entity is
// up to date in storage while the two are equal. The counters are atomic so the
// save worker can compare them while the simulation keeps changing the entity.
#pragma once

#include <atomic>
#include <cstdint>

#include "shared/value.h"

namespace morevanth {

class EntityManager;

class Entity {
 public:
  Entity(int entity_type, double x, double y, int layer_id = 0);
  virtual ~Entity() = default;
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  std::int64_t id = 0;  // assigned by the entity manager
  int entity_type;      // ENTITY_TYPES code
  double x;
  double y;
  double vx = 0.0;
  double vy = 0.0;
  int layer_id = 0;  // 0 surface, 1 underground

  // Raises the revision by one and drops the cached map form.
  void mark_dirty();
  // Records `revision` as stored when it is still the current revision.
  bool mark_clean_if_unchanged(std::int64_t revision);
  // Records `revision` as the one last written, whatever the current revision is.
  void set_saved_revision(std::int64_t revision) { saved_rev_.store(revision); }
  std::int64_t persist_revision() const { return rev_.load(); }
  std::int64_t saved_revision() const { return saved_rev_.load(); }
  bool has_unsaved_changes() const { return persist_revision() > saved_revision(); }

  // One simulation step of dt seconds; most kinds do nothing.
  virtual void update(double dt);

  // The map form sent as this entity's snapshot. Static kinds build it once and
  // reuse it until the entity changes; the reference stays valid until the next
  // call or change on this entity.
  const Map& to_dict() const;
  // Sets the snapshot's fields into `out`, in the order to_dict() has them;
  // fields already there keep their place. Lets a caller refresh a map it
  // keeps instead of building a new one.
  void write_fields(Map& out) const;
  // Names the content of the map the last to_dict() returned: it changes
  // whenever that content changes and is never reused (across entities too), so
  // a copy derived from the map (its encoding, say) is current while it matches.
  std::uint64_t snapshot_generation() const { return cached_gen_; }

  // Where the replication's encoding cache last kept this entity's encoding: a
  // hint the cache checks against the entity's id, so a stale or foreign one
  // only costs a new slot.
  mutable std::uint32_t encoding_slot = UINT32_MAX;

 protected:
  // Appends the fields of the kind after the common ones.
  virtual void add_kind_fields(Map& out) const = 0;
  // Kinds whose snapshot rarely changes keep a cached map form.
  virtual bool caches_map_form() const { return false; }
  // Called on a cache hit: fields that rules change every tick without a
  // revision bump are brought up to date in the cached map here. Returns
  // whether anything changed.
  virtual bool refresh_cached_fields(Map& /*cached*/) const { return false; }

 private:
  friend class EntityManager;

  std::atomic<std::int64_t> rev_{0};
  std::atomic<std::int64_t> saved_rev_{0};
  // Set when the registry drops the entity, so that a save already under way
  // does not write its row back after the delete.
  std::atomic<bool> removed_{false};

  // Cache of the map form, valid for the revision and position it was built at
  // (a position or layer change without a revision bump must not show stale
  // coordinates).
  mutable Map cached_;
  mutable std::int64_t cached_rev_ = -1;
  mutable std::int64_t cached_id_ = 0;
  mutable double cached_x_ = 0.0;
  mutable double cached_y_ = 0.0;
  mutable double cached_vx_ = 0.0;
  mutable double cached_vy_ = 0.0;
  mutable int cached_layer_ = 0;
  mutable std::uint64_t cached_gen_ = 0;
};

}  // namespace morevanth
