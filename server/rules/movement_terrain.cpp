/*
 * Answers terrain queries by splitting a tile index into a chunk index and a position inside that
 * chunk, then reading the chunk's rows, y first. The reads go through chunk_of_tile, so they share
 * one small ring of remembered chunks. Layer 0 is judged by its corner codes and other layers by
 * the tile grid, both for single tiles and for move windows.
 */
#include "server/rules/movement_terrain.h"

#include <cmath>

#include "server/world/world.h"
#include "shared/constants.h"

namespace morevanth {

namespace {
// Beyond this no chunk index fits an int; such points are never loaded.
constexpr double MAX_WORLD_COORD = 6e10;

bool grid_complete(const Chunk& c) {
  return c.tiles.size() == static_cast<std::size_t>(CHUNK_SIZE);
}
bool corners_complete(const Chunk& c) {
  return c.tile_corners.size() == static_cast<std::size_t>(CHUNK_SIZE);
}
// Gives 0 to CHUNK_SIZE - 1 for negative tiles too: t = -1 lies in chunk -1, so the result is -1 +
// CHUNK_SIZE. A plain % would give -1 and index outside the row.
int local_of(long long t) {
  return static_cast<int>(t - floor_div(t, CHUNK_SIZE) * CHUNK_SIZE);
}
}  // namespace

std::optional<long long> tile_index_of(double coord) {
  // Must come before the cast, since converting NaN or an out-of-range double to an integer is
  // undefined.
  if (!std::isfinite(coord) || std::fabs(coord) > MAX_WORLD_COORD) return std::nullopt;
  // Floor keeps tiles equally wide across zero: a point just left of 0 is in tile -1, where
  // truncation would put it in tile 0.
  return static_cast<long long>(std::floor(coord / TILE_SIZE));
}

const Chunk* TerrainReader::chunk_of_tile(long long tx, long long ty) {
  const long long cx = floor_div(tx, CHUNK_SIZE);
  const long long cy = floor_div(ty, CHUNK_SIZE);
  for (int i = 0; i < remembered_count_; ++i) {
    if (remembered_[i].cx == cx && remembered_[i].cy == cy) return remembered_[i].chunk;
  }
  const Chunk* chunk = world_.find_chunk(static_cast<int>(cx), static_cast<int>(cy), layer_);
  // Overwrites the oldest entry once all slots are full. A null result is remembered as well, so a
  // missing chunk is not searched for again on each read.
  remembered_[next_slot_] = {cx, cy, chunk};
  next_slot_ = (next_slot_ + 1) % REMEMBERED;
  if (remembered_count_ < REMEMBERED) ++remembered_count_;
  return chunk;
}

std::optional<bool> TerrainReader::tile_blocked(long long tx, long long ty) {
  const Chunk* chunk = chunk_of_tile(tx, ty);
  if (chunk == nullptr) return std::nullopt;
  const int lx = local_of(tx);
  const int ly = local_of(ty);
  if (layer_ != 0) {
    // A chunk without terrain rows is damaged; nobody should stand in it.
    if (!grid_complete(*chunk)) return true;
    return chunk->tiles[ly][lx] == 1;
  }
  if (!corners_complete(*chunk)) return true;
  const TileCorners& c = chunk->tile_corners[ly][lx];
  // One water corner is enough to block the whole tile.
  return c.nw == 0 || c.ne == 0 || c.sw == 0 || c.se == 0;
}

std::optional<int> TerrainReader::tile_code(long long tx, long long ty) {
  const Chunk* chunk = chunk_of_tile(tx, ty);
  if (chunk == nullptr || !grid_complete(*chunk)) return std::nullopt;
  return chunk->tiles[local_of(ty)][local_of(tx)];
}

int TerrainReader::wall_code(long long tx, long long ty) {
  const Chunk* chunk = chunk_of_tile(tx, ty);
  if (chunk == nullptr || chunk->wall_tiles.size() != static_cast<std::size_t>(CHUNK_SIZE)) return 0;
  return chunk->wall_tiles[local_of(ty)][local_of(tx)];
}

void TerrainReader::fill_move_window(long long tx0, long long ty0, int w, int h,
                                     std::vector<std::int32_t>& tiles, std::vector<std::int32_t>& corners) {
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // Only the vector for this layer is filled and the other is emptied. The starting values mean
  // passable, so chunks skipped below need no write.
  if (layer_ != 0) {
    tiles.assign(cells, 0);
    corners.clear();
  } else {
    corners.assign(cells * 4, 1);
    tiles.clear();
  }
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      // Cells run row by row: with w = 3, row 1 and col 2 give cell 5, whose corner codes occupy
      // entries 20 to 23.
      const std::size_t cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + col;
      const long long tx = tx0 + col;
      const long long ty = ty0 + row;
      const Chunk* chunk = chunk_of_tile(tx, ty);
      if (chunk == nullptr) continue;  // not loaded: passable for a walk
      const int lx = local_of(tx);
      const int ly = local_of(ty);
      if (layer_ != 0) {
        tiles[cell] = (!grid_complete(*chunk) || chunk->tiles[ly][lx] == 1) ? 1 : 0;
      } else if (!corners_complete(*chunk)) {
        for (int k = 0; k < 4; ++k) corners[cell * 4 + k] = 0;
      } else {
        const TileCorners& c = chunk->tile_corners[ly][lx];
        corners[cell * 4 + 0] = c.nw;
        corners[cell * 4 + 1] = c.ne;
        corners[cell * 4 + 2] = c.sw;
        corners[cell * 4 + 3] = c.se;
      }
    }
  }
}

}  // namespace morevanth
