/*
 * Files entity pointers under the cell of their position and tells whether a block of cells still
 * holds the same tracked entities. Callers pass the cell themselves, so an entity that moves must
 * be removed with the cell it was inserted under. Tracked entries and exits share one running
 * change number, which the cells keep as stamps.
 */
#include "server/entities/spatial_grid.h"

#include <algorithm>
#include <cmath>

namespace morevanth {

namespace {
// Far beyond any reachable position (about 10^12 px), and small enough that a
// cell index fits 32 bits.
constexpr double MAX_CELL = 2.0e9;

std::int64_t cell_index(double v) {
  // NaN passes through clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  const double cell = std::floor(v / SpatialGrid::CELL_SIZE);
  return static_cast<std::int64_t>(std::clamp(cell, -MAX_CELL, MAX_CELL));
}
}  // namespace

std::int64_t grid_reach_for_radius(double radius) {
  // Written as a negation so that NaN fails too; a reach of -1 makes the block scan visit nothing.
  if (!(radius >= 0.0)) return -1;
  const double cells = std::floor(radius / SpatialGrid::CELL_SIZE) + 1.0;
  return cells > 1.0e9 ? std::int64_t{1} << 32 : static_cast<std::int64_t>(cells);
}

GridCell SpatialGrid::cell_of(double x, double y) {
  return {cell_index(x), cell_index(y)};
}

void SpatialGrid::insert(GridCell cell, Entity* entity, bool tracked) {
  Cell& c = cells_[pack(cell)];
  c.members.push_back(entity);
  if (tracked) {
    ++c.tracked;
    c.stamp = ++changes_;
  }
}

bool SpatialGrid::remove(GridCell cell, Entity* entity, bool tracked) {
  auto it = cells_.find(pack(cell));
  if (it == cells_.end()) return false;
  Cell& c = it->second;
  auto pos = std::find(c.members.begin(), c.members.end(), entity);
  if (pos == c.members.end()) return false;
  *pos = c.members.back();
  c.members.pop_back();
  if (tracked) {
    --c.tracked;
    c.stamp = ++changes_;
  }
  // The erased cell takes its stamp along, so tracked_unchanged must also compare counts.
  if (c.members.empty()) cells_.erase(it);
  return true;
}

std::size_t SpatialGrid::tracked_in(GridCell lo, GridCell hi) const {
  std::size_t n = 0;
  for_each_cell_in(lo, hi, [&](const Cell& c) { n += c.tracked; });
  return n;
}

bool SpatialGrid::tracked_unchanged(GridCell lo, GridCell hi, std::uint64_t since, std::size_t count) const {
  // Nothing tracked has moved anywhere in the grid, so the cells need no visit.
  if (since == changes_) return true;
  bool newer = false;
  std::size_t n = 0;
  for_each_cell_in(lo, hi, [&](const Cell& c) {
    n += c.tracked;
    newer = newer || c.stamp > since;
  });
  return !newer && n == count;
}

}  // namespace morevanth
