// The operations of a Chunk record: reads that tolerate empty grids and
// out-of-range coordinates, building-layer edits, and the revision pair that
// tells the save path whether a chunk changed while it was being written.
// Local coordinates run 0 to CHUNK_SIZE - 1.
#pragma once

#include <cstdint>
#include <optional>

#include "server/world/chunk.h"

namespace morevanth {

// Terrain code, or 0 outside the grid or when the chunk has no tiles.
int get_tile(const Chunk& chunk, int lx, int ly);
// Vertex codes, or nothing outside the grid or when the chunk has no corners.
std::optional<TileCorners> get_corners(const Chunk& chunk, int lx, int ly);
int get_floor_tile(const Chunk& chunk, int lx, int ly);
int get_wall_tile(const Chunk& chunk, int lx, int ly);

// Store a building tile (an empty layer is first filled with zeros) and mark
// the chunk changed; false and no change outside the grid.
bool set_floor_tile(Chunk& chunk, int lx, int ly, int tile_id);
bool set_wall_tile(Chunk& chunk, int lx, int ly, int tile_id);

void mark_dirty(Chunk& chunk);
// Records `revision` as saved when the chunk has not changed since; false otherwise.
bool mark_clean_if_unchanged(Chunk& chunk, std::int64_t revision);
// Changed since it was last written.
inline bool has_unsaved_changes(const Chunk& chunk) {
  return chunk.revision > chunk.saved_revision;
}

}  // namespace morevanth
