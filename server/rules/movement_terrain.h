// Terrain reads of the movement rules: tile indices of world points and the
// terrain of loaded chunks, by tile, with the last few chunks remembered so that
// a run of nearby reads does not look the chunk map up again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "server/world/chunk.h"

namespace morevanth {

class World;

// ⌊coord / TILE_SIZE⌋, or nothing for a coordinate that is not finite or lies
// so far out that its chunk index would not fit an int.
std::optional<long long> tile_index_of(double coord);

class TerrainReader {
 public:
  TerrainReader(const World& world, int layer) : world_(world), layer_(layer) {}

  int layer() const { return layer_; }
  // The loaded chunk holding the tile, or null.
  const Chunk* chunk_of_tile(long long tx, long long ty);
  // Whether terrain blocks the tile: rock underground; a water corner, or no
  // corner data, on the surface. Nothing when the chunk is not loaded.
  std::optional<bool> tile_blocked(long long tx, long long ty);
  // The tile's terrain code, or nothing when its chunk is not loaded or holds no tiles.
  std::optional<int> tile_code(long long tx, long long ty);
  // The wall placed on the tile (0: none, or the chunk is not loaded or holds no wall rows).
  int wall_code(long long tx, long long ty);

  // Fills the windows that terrain_check_substeps reads for the tiles
  // [tx0, tx0 + w) × [ty0, ty0 + h): underground 1 where rock, else 0; surface
  // four corner codes per tile (1 1 1 1 where the chunk is not loaded, so only
  // loaded water blocks; 0 0 0 0 for a loaded tile without corner data).
  void fill_move_window(long long tx0, long long ty0, int w, int h, std::vector<std::int32_t>& tiles,
                        std::vector<std::int32_t>& corners);

 private:
  const World& world_;
  int layer_;
  // The chunks looked up last (a window straddling chunk borders switches
  // between up to four of them). A reader lives within one step, so the
  // pointers stay good (see World::find_chunk).
  struct Remembered {
    long long cx = 0;
    long long cy = 0;
    const Chunk* chunk = nullptr;
  };
  static constexpr int REMEMBERED = 4;
  Remembered remembered_[REMEMBERED];
  int remembered_count_ = 0;
  int next_slot_ = 0;
};

}  // namespace morevanth
