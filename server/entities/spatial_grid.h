// Coarse spatial index of the entity registry: 512 px square cells, each
// holding the entities filed under it. Empty cells are dropped.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace morevanth {

class Entity;

struct GridCell {
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// How many cells a radius query reaches out from its centre cell on each axis:
// a radius of 200 px scans 3 x 3 cells, 600 px 5 x 5.
std::int64_t grid_reach_for_radius(double radius);

class SpatialGrid {
 public:
  static constexpr double CELL_SIZE = 512.0;

  // Cell of a position, rounding toward minus infinity. Non-finite or absurdly
  // distant coordinates are clamped so they still map to a cell.
  static GridCell cell_of(double x, double y);

  void insert(GridCell cell, Entity* entity);
  // Removes `entity` from `cell`; answers false when it was not filed there.
  bool remove(GridCell cell, Entity* entity);
  std::size_t cell_count() const { return cells_.size(); }

  // Calls f(entity) for every entity filed in a cell within `reach` cells of
  // `centre` on both axes.
  template <typename F>
  void for_each_in_block(GridCell centre, std::int64_t reach, F&& f) const {
    if (reach < 0) return;
    // A block wider than the whole grid is cheaper to answer by walking the cells.
    const auto side = static_cast<std::uint64_t>(2 * std::min<std::int64_t>(reach, 1 << 20) + 1);
    if (reach > 2048 || side * side > cells_.size()) {
      for (const auto& [key, members] : cells_) {
        const GridCell cell = unpack(key);
        if (std::llabs(cell.cx - centre.cx) > reach || std::llabs(cell.cy - centre.cy) > reach) continue;
        for (Entity* e : members) f(e);
      }
      return;
    }
    for (std::int64_t i = -reach; i <= reach; ++i) {
      for (std::int64_t j = -reach; j <= reach; ++j) {
        auto it = cells_.find(pack({centre.cx + i, centre.cy + j}));
        if (it == cells_.end()) continue;
        for (Entity* e : it->second) f(e);
      }
    }
  }

 private:
  // Cells are clamped to 32-bit indices, so a pair packs into one key.
  static std::uint64_t pack(GridCell c) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.cx)) << 32) |
           static_cast<std::uint32_t>(c.cy);
  }
  static GridCell unpack(std::uint64_t key) {
    return {static_cast<std::int32_t>(key >> 32), static_cast<std::int32_t>(key & 0xffffffffu)};
  }
  struct KeyHash {
    std::size_t operator()(std::uint64_t k) const {
      k ^= k >> 33;
      k *= 0xff51afd7ed558ccdULL;
      k ^= k >> 33;
      return static_cast<std::size_t>(k);
    }
  };

  std::unordered_map<std::uint64_t, std::vector<Entity*>, KeyHash> cells_;
};

}  // namespace morevanth
