/*
 * Builds an entity's map form and keeps the revision counters that tell whether its stored row is
 * current. A change raises the revision and invalidates the cached map. Generation numbers start
 * at 1, so 0 means no map was built yet.
 */
#include "server/entities/entity.h"

namespace morevanth {

namespace {

std::uint64_t next_snapshot_generation() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

Entity::Entity(int entity_type_code, double x_px, double y_px, int layer)
    : entity_type(entity_type_code), x(x_px), y(y_px), layer_id(layer) {}

void Entity::mark_dirty() {
  rev_.fetch_add(1);
  cached_rev_ = -1;
}

// A row copied at revision 5 is not recorded once the entity has reached 6, so the entity still
// counts as unsaved.
bool Entity::mark_clean_if_unchanged(std::int64_t revision) {
  if (rev_.load() != revision) return false;
  saved_rev_.store(revision);
  return true;
}

void Entity::update(double /*dt*/) {}

void Entity::write_fields(Map& out) const {
  out.set("id", id);
  out.set("type", entity_type);
  out.set("x", x);
  out.set("y", y);
  out.set("vx", vx);
  out.set("vy", vy);
  out.set("layer_id", layer_id);
  add_kind_fields(out);
}

const Map& Entity::to_dict() const {
  const std::int64_t rev = rev_.load();
  const bool cache_hit = caches_map_form() && cached_rev_ == rev && cached_id_ == id && cached_x_ == x &&
                         cached_y_ == y && cached_vx_ == vx && cached_vy_ == vy && cached_layer_ == layer_id;
  // A refresh that changes nothing keeps the generation, so encodings derived from the map remain
  // current.
  if (cache_hit) {
    if (refresh_cached_fields(cached_)) cached_gen_ = next_snapshot_generation();
    return cached_;
  }
  Map out;
  out.reserve(16);
  write_fields(out);
  cached_ = std::move(out);
  cached_gen_ = next_snapshot_generation();
  cached_rev_ = rev;
  cached_id_ = id;
  cached_x_ = x;
  cached_y_ = y;
  cached_vx_ = vx;
  cached_vy_ = vy;
  cached_layer_ = layer_id;
  return cached_;
}

}  // namespace morevanth
