// Toxic water near players, cheaply. The radiation rule wants, for every player
// every step, the distance to the nearest water tile corner within a square
// window of tiles around the player's tile. Filling and scanning that window
// each step is most of the environment phase, yet the window only changes when
// the player enters another tile or the terrain under it changes. So each
// player keeps the water corners of the windows of a small block of tiles
// around it, cut down to those that can be nearest to some point of the block,
// and a step is a minimum over those of its own tile's window.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "shared/constants.h"

namespace morevanth {

class World;

// Surface terrain codes of the side x side tiles from (tx0, ty0), row by row,
// copied a chunk at a time. Tiles of a chunk that is not loaded, or has no
// terrain grid, keep the value in `grid`.
void fill_surface_terrain_window(const World& world, long long tx0, long long ty0, int side,
                                 std::vector<std::int32_t>& grid);

// Whether the hazard rules look at the terrain of a point at all (finite and
// within the range of tile coordinates).
bool usable_hazard_point(double x, double y);
// Tile index of a coordinate truncated toward zero, as the hazard rules read tiles.
long long hazard_tile(double coord);
// Tiles from the centre tile to the window's edge for a search radius in px.
int water_window_half(double radius);

// The water memory of the players, kept by the rules (not on the Player: it is
// a cache of the rules, not player state, and is rebuilt from the world at will).
class WaterNearby {
 public:
  // Exactly _find_nearest_water_distance(world, x, y, ENVIRONMENT_WATER_RADIUS),
  // using and refreshing what is kept under `player_id`. Loop thread (it reads
  // the world's terrain change log).
  double distance(const World& world, std::int64_t player_id, double x, double y);
  // Drops what is kept for a player who left.
  void forget(std::int64_t player_id) { entries_.erase(player_id); }
  std::size_t size() const { return entries_.size(); }
  // How often a window was filled and scanned (for tests and measurements).
  std::uint64_t rebuilds() const { return rebuilds_; }

 private:
  struct Corner {
    double x;
    double y;
    long long tile_x;
    long long tile_y;
  };
  // Kept for a block of 4 x 4 tiles, so that walking to the next tile rarely
  // means scanning again.
  struct Entry {
    bool built = false;
    long long block_x = 0;
    long long block_y = 0;
    std::uint64_t terrain_revision = 0;
    std::vector<Corner> corners;  // water corners that can be nearest somewhere in the block
  };

  bool still_good(const World& world, Entry& entry, long long block_x, long long block_y) const;
  void rebuild(const World& world, Entry& entry, long long block_x, long long block_y);

  std::unordered_map<std::int64_t, Entry> entries_;
  std::vector<std::int32_t> grid_;  // scratch window
  std::uint64_t rebuilds_ = 0;
};

}  // namespace morevanth
