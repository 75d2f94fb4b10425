// Coarse spatial index of the entity registry: 512 px square cells, each
// holding the entities filed under it. Empty cells are dropped.
//
// Entities filed as "tracked" (the registry tracks everything but players)
// stamp their cell with a running change number whenever they enter or leave
// it, so that a list drawn from a block of cells can be kept and known to be
// current while no tracked entity entered or left the block.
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

  void insert(GridCell cell, Entity* entity, bool tracked = false);
  // Removes `entity` from `cell`; answers false when it was not filed there.
  // `tracked` must be what the entity was inserted with.
  bool remove(GridCell cell, Entity* entity, bool tracked = false);
  std::size_t cell_count() const { return cells_.size(); }

  // The change number: raised each time a tracked entity enters or leaves a cell.
  std::uint64_t tracked_changes() const { return changes_; }
  // Tracked entities filed in the cells lo..hi.
  std::size_t tracked_in(GridCell lo, GridCell hi) const;
  // Whether no tracked entity entered or left the cells lo..hi since change
  // number `since`, when `count` tracked entities were filed there. (A cell
  // emptied since then is gone, and its loss shows in the count; one filled
  // since then carries a newer stamp.)
  bool tracked_unchanged(GridCell lo, GridCell hi, std::uint64_t since, std::size_t count) const;

  // Calls f(entity) for every entity filed in a cell within `reach` cells of
  // `centre` on both axes.
  template <typename F>
  void for_each_in_block(GridCell centre, std::int64_t reach, F&& f) const {
    if (reach < 0) return;
    const std::int64_t r = std::min<std::int64_t>(reach, std::int64_t{1} << 32);
    for_each_in_cells({centre.cx - r, centre.cy - r}, {centre.cx + r, centre.cy + r}, f);
  }

  // Calls f(entity) for every entity filed in a cell of the rectangle lo..hi
  // (inclusive on both axes).
  template <typename F>
  void for_each_in_cells(GridCell lo, GridCell hi, F&& f) const {
    if (lo.cx > hi.cx || lo.cy > hi.cy) return;
    for_each_cell_in(lo, hi, [&](const Cell& cell) {
      for (Entity* e : cell.members) f(e);
    });
  }

 private:
  struct Cell {
    std::vector<Entity*> members;
    std::uint64_t stamp = 0;  // change number of the last tracked entry or exit
    std::size_t tracked = 0;  // tracked members
  };

  // Calls f(const Cell&) for every non-empty cell of the rectangle lo..hi.
  template <typename F>
  void for_each_cell_in(GridCell lo, GridCell hi, F&& f) const {
    if (lo.cx > hi.cx || lo.cy > hi.cy) return;
    const auto w = static_cast<std::uint64_t>(hi.cx - lo.cx) + 1;
    const auto h = static_cast<std::uint64_t>(hi.cy - lo.cy) + 1;
    // A rectangle larger than the whole grid is cheaper to answer by walking the cells.
    if (w > 4097 || h > 4097 || w * h > cells_.size()) {
      for (const auto& [key, cell] : cells_) {
        const GridCell at = unpack(key);
        if (at.cx < lo.cx || at.cx > hi.cx || at.cy < lo.cy || at.cy > hi.cy) continue;
        f(cell);
      }
      return;
    }
    for (std::int64_t cx = lo.cx; cx <= hi.cx; ++cx) {
      for (std::int64_t cy = lo.cy; cy <= hi.cy; ++cy) {
        auto it = cells_.find(pack({cx, cy}));
        if (it != cells_.end()) f(it->second);
      }
    }
  }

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

  std::unordered_map<std::uint64_t, Cell, KeyHash> cells_;
  std::uint64_t changes_ = 0;
};

}  // namespace morevanth
