/*
 * Turns loosely shaped payload lists into fixed grids of ids, with a fallback for each cell that
 * cannot be read. for_each_cell hides whether a list is nested or flat, and both terrain and
 * corners are read through it. Terrain has to come first, because a tile's id is the fallback for
 * its four corners. A building layer holds either nothing or all 256 cells, which is why the
 * checked reads need only an emptiness test besides the bounds.
 */
#include "client/view/client_chunk.h"

#include <limits>

namespace morevanth {
namespace {

// An integer terrain id, or nothing for anything that is not an integer in range.
std::optional<std::int32_t> read_id(const Value& v) {
  const auto i = v.as_int();
  // Checked before narrowing, so an oversized number is refused and does not wrap into some other
  // id.
  if (!i || *i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*i);
}

// Nested when the list holds exactly 16 rows and the first row is itself a list.
bool is_nested(const Array& rows) {
  // The size test comes first and makes front() valid. A flat list of 16 numbers fails the second
  // test and is read as the first 16 cells.
  return rows.size() == static_cast<std::size_t>(CHUNK_SIZE) && rows.front().is_array();
}

// Calls fn(index, element) for the 256 cells of a nested or flat list; cells the
// list does not reach are not visited.
template <class Fn>
void for_each_cell(const Array& list, Fn&& fn) {
  if (is_nested(list)) {
    for (int ly = 0; ly < CHUNK_SIZE; ++ly) {
      const Array* row = list[static_cast<std::size_t>(ly)].as_array();
      if (row == nullptr) continue;
      // Extra elements are cut off and do not spill into the next row: row 2 fills indices 32 to
      // 47 even if it carries 20 elements.
      const std::size_t n = std::min<std::size_t>(row->size(), CHUNK_SIZE);
      for (std::size_t lx = 0; lx < n; ++lx) fn(ly * CHUNK_SIZE + static_cast<int>(lx), (*row)[lx]);
    }
    return;
  }
  const std::size_t n = std::min<std::size_t>(list.size(), CHUNK_TILES);
  for (std::size_t i = 0; i < n; ++i) fn(static_cast<int>(i), list[i]);
}

bool inside(int lx, int ly) {
  return lx >= 0 && lx < CHUNK_SIZE && ly >= 0 && ly < CHUNK_SIZE;
}

// Any non-empty list gives a full layer, even if none of its cells is readable; has_wall_layer is
// then true while has_walls is false.
void read_layer(const Value* value, std::vector<std::int32_t>& out) {
  out.clear();
  const Array* list = value != nullptr ? value->as_array() : nullptr;
  if (list == nullptr || list->empty()) return;
  std::array<std::int32_t, CHUNK_TILES> grid{};
  read_chunk_grid(value, grid);
  out.assign(grid.begin(), grid.end());
}

}  // namespace

bool read_chunk_grid(const Value* value, std::array<std::int32_t, CHUNK_TILES>& out) {
  // Cleared first because for_each_cell does not visit cells that a short or ragged list lacks.
  out.fill(0);
  const Array* list = value != nullptr ? value->as_array() : nullptr;
  if (list == nullptr || list->empty()) return false;
  for_each_cell(
      *list, [&](int i, const Value& cell) { out[static_cast<std::size_t>(i)] = read_id(cell).value_or(0); });
  return true;
}

ClientChunk::ClientChunk(std::int64_t chunk_x, std::int64_t chunk_y, const Value* tiles, const Value* corners)
    : chunk_x_(chunk_x), chunk_y_(chunk_y) {
  read_chunk_grid(tiles, tiles_);
  // Every tile starts with its own id at all four corners; readable tuples replace it.
  for (int i = 0; i < CHUNK_TILES; ++i) {
    for (int c = 0; c < 4; ++c)
      corners_[static_cast<std::size_t>(i * 4 + c)] = tiles_[static_cast<std::size_t>(i)];
  }
  const Array* list = corners != nullptr ? corners->as_array() : nullptr;
  if (list == nullptr || list->empty()) return;
  for_each_cell(*list, [&](int i, const Value& cell) {
    const Array* tuple = cell.as_array();
    if (tuple == nullptr || tuple->size() < 4) return;
    Corners read{};
    for (std::size_t c = 0; c < 4; ++c) {
      const auto id = read_id((*tuple)[c]);
      // Leaves the lambda for this cell only. The ids are gathered in a temporary first, so a
      // tuple with one unreadable id is dropped whole and the tile keeps its own id at all four
      // corners.
      if (!id) return;
      read[c] = *id;
    }
    for (std::size_t c = 0; c < 4; ++c) corners_[static_cast<std::size_t>(i) * 4 + c] = read[c];
  });
}

void ClientChunk::set_floor_tiles(const Value* floor) {
  read_layer(floor, floor_);
}

void ClientChunk::set_wall_tiles(const Value* wall) {
  read_layer(wall, wall_);
}

std::int32_t ClientChunk::tile(int lx, int ly) const {
  return inside(lx, ly) ? tile_fast(lx, ly) : 0;
}

Corners ClientChunk::corners(int lx, int ly) const {
  if (!inside(lx, ly)) return {0, 0, 0, 0};
  const std::int32_t* c = corners_fast(lx, ly);
  return {c[0], c[1], c[2], c[3]};
}

std::int32_t ClientChunk::floor_tile(int lx, int ly) const {
  // Without the emptiness test an unset layer would be indexed past its end.
  if (!inside(lx, ly) || floor_.empty()) return 0;
  return floor_[static_cast<std::size_t>(ly * CHUNK_SIZE + lx)];
}

std::int32_t ClientChunk::wall_tile(int lx, int ly) const {
  if (!inside(lx, ly) || wall_.empty()) return 0;
  return wall_[static_cast<std::size_t>(ly * CHUNK_SIZE + lx)];
}

// Scans up to 256 cells on each call and stops at the first non-zero one; negative ids count as
// walls too.
bool ClientChunk::has_walls() const {
  for (const std::int32_t w : wall_) {
    if (w != 0) return true;
  }
  return false;
}

}  // namespace morevanth
