/*
 * Answers radius queries from a kept list of candidates covering a block of grid cells. collect
 * works out the block, has rebuild redraw the list when the block, the layer or the grid's tracked
 * entities have changed, and then filters by exact distance. The list holds plain pointers, so
 * reusing it depends on the grid noticing an entity that leaves.
 */
#include "server/entities/nearby_entities.h"

#include <algorithm>
#include <cmath>

#include "server/entities/entity.h"
#include "server/entities/entity_manager.h"
#include "shared/constants.h"

namespace morevanth {

namespace {

// Dropped items, resource nodes and furniture stay where they were made; any
// other kind may move within its cell without the grid hearing of it.
bool never_moves(const Entity& e) {
  return e.entity_type == ENTITY_TYPES::ITEM || e.entity_type == ENTITY_TYPES::RESOURCE ||
         e.entity_type == ENTITY_TYPES::FURNITURE;
}

}  // namespace

void NearbyEntities::rebuild(const EntityManager& entities, GridCell lo, GridCell hi, int layer) {
  const SpatialGrid& grid = entities.grid();
  candidates_.clear();
  grid.for_each_in_cells(lo, hi, [&](Entity* e) {
    if (e->entity_type == ENTITY_TYPES::PLAYER) return;
    // Movers are kept whatever their layer, since collect reads their layer and position afresh.
    const bool moves = !never_moves(*e);
    if (!moves && e->layer_id != layer) return;
    candidates_.push_back(Candidate{e->x, e->y, e, moves});
  });
  // Sorting once here gives each later query its id order for free.
  std::sort(candidates_.begin(), candidates_.end(),
            [](const Candidate& a, const Candidate& b) { return a.entity->id < b.entity->id; });
  lo_ = lo;
  hi_ = hi;
  layer_ = layer;
  checked_at_ = grid.tracked_changes();
  tracked_ = grid.tracked_in(lo, hi);
  ++rebuilds_;
}

void NearbyEntities::collect(const EntityManager& entities, double x, double y, double radius, int layer,
                             std::vector<Entity*>& out) {
  // Written as a negation so that a NaN radius is refused too.
  if (!(radius >= 0.0) || !std::isfinite(x) || !std::isfinite(y)) return;
  // The same block as the registry's own query (a pixel of margin against rounding).
  const double reach = radius + 1.0;
  const GridCell lo = SpatialGrid::cell_of(x - reach, y - reach);
  const GridCell hi = SpatialGrid::cell_of(x + reach, y + reach);
  const SpatialGrid& grid = entities.grid();
  // Before the first rebuild lo_ is empty and differs from any cell, which forces the first draw.
  if (lo_ != lo || hi_ != hi || layer_ != layer || !grid.tracked_unchanged(lo, hi, checked_at_, tracked_)) {
    rebuild(entities, lo, hi, layer);
  } else {
    checked_at_ = grid.tracked_changes();
  }
  const double r2 = radius * radius;
  for (const Candidate& c : candidates_) {
    const Entity& e = *c.entity;
    double ex = c.x;
    double ey = c.y;
    if (c.moves) {
      if (e.layer_id != layer) continue;
      ex = e.x;
      ey = e.y;
    }
    const double dx = ex - x;
    const double dy = ey - y;
    // Squares avoid a root: an offset of (60, 80) gives 10000, just inside a radius of 100.
    if (dx * dx + dy * dy <= r2) out.push_back(c.entity);
  }
}

}  // namespace morevanth
