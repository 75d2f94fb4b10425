/*
 * Bounds and presence of a grid are tested before it is indexed, so a bad coordinate reads as zero
 * or nothing and changes nothing. Floor and wall edits meet in one helper that also raises the
 * revision, which the save path later compares with the one it wrote.
 */
#include "server/world/chunk_ops.h"

#include <vector>

namespace morevanth {
namespace {

bool inside(int lx, int ly) {
  return lx >= 0 && lx < CHUNK_SIZE && ly >= 0 && ly < CHUNK_SIZE;
}

// A grid with any row count other than CHUNK_SIZE reads as absent.
int read_grid(const std::vector<TileRow>& grid, int lx, int ly) {
  if (!inside(lx, ly) || grid.size() != static_cast<std::size_t>(CHUNK_SIZE)) return 0;
  return grid[static_cast<std::size_t>(ly)][static_cast<std::size_t>(lx)];
}

bool write_grid(Chunk& chunk, std::vector<TileRow>& grid, int lx, int ly, int value) {
  if (!inside(lx, ly)) return false;
  // Replaces a grid of the wrong size whole, dropping its rows.
  if (grid.size() != static_cast<std::size_t>(CHUNK_SIZE)) grid.assign(CHUNK_SIZE, TileRow{});
  grid[static_cast<std::size_t>(ly)][static_cast<std::size_t>(lx)] = value;
  // Counts as a change even when the tile already held this value.
  mark_dirty(chunk);
  return true;
}

}  // namespace

int get_tile(const Chunk& chunk, int lx, int ly) {
  return read_grid(chunk.tiles, lx, ly);
}

std::optional<TileCorners> get_corners(const Chunk& chunk, int lx, int ly) {
  if (!inside(lx, ly) || chunk.tile_corners.size() != static_cast<std::size_t>(CHUNK_SIZE))
    return std::nullopt;
  return chunk.tile_corners[static_cast<std::size_t>(ly)][static_cast<std::size_t>(lx)];
}

int get_floor_tile(const Chunk& chunk, int lx, int ly) {
  return read_grid(chunk.floor_tiles, lx, ly);
}
int get_wall_tile(const Chunk& chunk, int lx, int ly) {
  return read_grid(chunk.wall_tiles, lx, ly);
}

bool set_floor_tile(Chunk& chunk, int lx, int ly, int tile_id) {
  return write_grid(chunk, chunk.floor_tiles, lx, ly, tile_id);
}

bool set_wall_tile(Chunk& chunk, int lx, int ly, int tile_id) {
  return write_grid(chunk, chunk.wall_tiles, lx, ly, tile_id);
}

void mark_dirty(Chunk& chunk) {
  ++chunk.revision;
}

bool mark_clean_if_unchanged(Chunk& chunk, std::int64_t revision) {
  // If revision 7 was written and an edit made it 8, saved_revision stays behind and the chunk
  // remains due for saving.
  if (chunk.revision != revision) return false;
  chunk.saved_revision = revision;
  return true;
}

}  // namespace morevanth
