#include "server/rules/water_nearby.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "server/rules/survival.h"
#include "server/world/world.h"
#include "shared/kernels.h"

namespace morevanth {

namespace {

constexpr double MAX_TILE_COORD_PX = 6e10;
constexpr int MAX_WATER_WINDOW_HALF = 64;

// Corners whose nearest possible distance to the tile exceeds the best
// guaranteed distance by more than this (px²) can never be nearest; the slack
// covers rounding, so what is kept always holds the true nearest corner.
constexpr double PRUNE_SLACK_PX2 = 1.0;

// The closed range of coordinates whose hazard tile index (truncated toward
// zero) is `tile`: tile 0 is two tiles wide.
void tile_span(long long tile, double& lo, double& hi) {
  lo = static_cast<double>(tile > 0 ? tile : tile - 1) * TILE_SIZE;
  hi = static_cast<double>(tile < 0 ? tile : tile + 1) * TILE_SIZE;
}

}  // namespace

bool usable_hazard_point(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= MAX_TILE_COORD_PX &&
         std::fabs(y) <= MAX_TILE_COORD_PX;
}

long long hazard_tile(double coord) {
  return static_cast<long long>(std::trunc(coord / TILE_SIZE));
}

int water_window_half(double radius) {
  return std::min(MAX_WATER_WINDOW_HALF, static_cast<int>(std::floor(radius / TILE_SIZE)));
}

void fill_surface_terrain_window(const World& world, long long tx0, long long ty0, int side,
                                 std::vector<std::int32_t>& grid) {
  const long long tx1 = tx0 + side;  // exclusive
  const long long ty1 = ty0 + side;
  for (long long chunk_y = floor_div(ty0, CHUNK_SIZE); chunk_y * CHUNK_SIZE < ty1; ++chunk_y) {
    for (long long chunk_x = floor_div(tx0, CHUNK_SIZE); chunk_x * CHUNK_SIZE < tx1; ++chunk_x) {
      const Chunk* chunk = world.find_chunk(static_cast<int>(chunk_x), static_cast<int>(chunk_y), 0);
      if (!chunk || chunk->tiles.size() != static_cast<std::size_t>(CHUNK_SIZE)) continue;
      const long long x_begin = std::max(tx0, chunk_x * CHUNK_SIZE);
      const long long x_end = std::min(tx1, (chunk_x + 1) * CHUNK_SIZE);
      const long long y_begin = std::max(ty0, chunk_y * CHUNK_SIZE);
      const long long y_end = std::min(ty1, (chunk_y + 1) * CHUNK_SIZE);
      for (long long ty = y_begin; ty < y_end; ++ty) {
        const auto& tiles = chunk->tiles[static_cast<std::size_t>(ty - chunk_y * CHUNK_SIZE)];
        std::int32_t* out = &grid[static_cast<std::size_t>((ty - ty0) * side + (x_begin - tx0))];
        for (long long tx = x_begin; tx < x_end; ++tx) {
          *out++ = tiles[static_cast<std::size_t>(tx - chunk_x * CHUNK_SIZE)];
        }
      }
    }
  }
}

namespace {
// Tiles per side of the blocks whose windows are kept together.
constexpr long long BLOCK_TILES = 4;
}  // namespace

bool WaterNearby::still_good(const World& world, Entry& entry, long long block_x, long long block_y) const {
  if (!entry.built || entry.block_x != block_x || entry.block_y != block_y) return false;
  if (entry.terrain_revision == world.terrain_revision()) return true;
  const auto changes = world.terrain_changes_since(entry.terrain_revision);
  if (!changes) return false;
  const int n = water_window_half(ENVIRONMENT_WATER_RADIUS);
  const long long cx0 = floor_div(block_x * BLOCK_TILES - n, CHUNK_SIZE);
  const long long cx1 = floor_div(block_x * BLOCK_TILES + BLOCK_TILES - 1 + n, CHUNK_SIZE);
  const long long cy0 = floor_div(block_y * BLOCK_TILES - n, CHUNK_SIZE);
  const long long cy1 = floor_div(block_y * BLOCK_TILES + BLOCK_TILES - 1 + n, CHUNK_SIZE);
  for (const ChunkKey& key : *changes) {
    if (key.layer_id == 0 && key.chunk_x >= cx0 && key.chunk_x <= cx1 && key.chunk_y >= cy0 &&
        key.chunk_y <= cy1)
      return false;
  }
  entry.terrain_revision = world.terrain_revision();
  return true;
}

// The water corners of every window of the block's tiles (their union), less
// those that cannot be the nearest corner within its window for any point of
// the block.
void WaterNearby::rebuild(const World& world, Entry& entry, long long block_x, long long block_y) {
  ++rebuilds_;
  entry.built = true;
  entry.block_x = block_x;
  entry.block_y = block_y;
  entry.terrain_revision = world.terrain_revision();
  entry.corners.clear();
  const int n = water_window_half(ENVIRONMENT_WATER_RADIUS);
  const long long bx0 = block_x * BLOCK_TILES;
  const long long by0 = block_y * BLOCK_TILES;
  const long long bx1 = bx0 + BLOCK_TILES - 1;
  const long long by1 = by0 + BLOCK_TILES - 1;
  const int side = static_cast<int>(BLOCK_TILES) + 2 * n;
  grid_.assign(static_cast<std::size_t>(side) * side, 1);
  fill_surface_terrain_window(world, bx0 - n, by0 - n, side, grid_);
  for (int row = 0; row < side; ++row) {
    for (int col = 0; col < side; ++col) {
      if (grid_[static_cast<std::size_t>(row) * side + col] != 0) continue;
      const long long tx = bx0 - n + col;
      const long long ty = by0 - n + row;
      entry.corners.push_back(
          {static_cast<double>(tx) * TILE_SIZE, static_cast<double>(ty) * TILE_SIZE, tx, ty});
    }
  }
  if (entry.corners.empty()) return;
  // A corner in every window of the block (tiles bx1 - n .. bx0 + n) is at
  // most `bound` from any point of the block, and so is then the nearest
  // corner of the point's window; a corner farther than that from the whole
  // block is never the nearest.
  double x_lo, x_hi, y_lo, y_hi, unused;
  tile_span(bx0, x_lo, unused);
  tile_span(bx1, unused, x_hi);
  tile_span(by0, y_lo, unused);
  tile_span(by1, unused, y_hi);
  const auto nearest2 = [&](const Corner& c) {
    const double dx = std::max({x_lo - c.x, 0.0, c.x - x_hi});
    const double dy = std::max({y_lo - c.y, 0.0, c.y - y_hi});
    return dx * dx + dy * dy;
  };
  const auto farthest2 = [&](const Corner& c) {
    const double dx = std::max(std::fabs(c.x - x_lo), std::fabs(c.x - x_hi));
    const double dy = std::max(std::fabs(c.y - y_lo), std::fabs(c.y - y_hi));
    return dx * dx + dy * dy;
  };
  double bound = std::numeric_limits<double>::infinity();
  for (const Corner& c : entry.corners) {
    if (c.tile_x >= bx1 - n && c.tile_x <= bx0 + n && c.tile_y >= by1 - n && c.tile_y <= by0 + n)
      bound = std::min(bound, farthest2(c));
  }
  std::erase_if(entry.corners, [&](const Corner& c) { return nearest2(c) > bound + PRUNE_SLACK_PX2; });
}

double WaterNearby::distance(const World& world, std::int64_t player_id, double x, double y) {
  if (!usable_hazard_point(x, y)) return NO_WATER_DISTANCE;
  const long long tile_x = hazard_tile(x);
  const long long tile_y = hazard_tile(y);
  const long long block_x = floor_div(tile_x, BLOCK_TILES);
  const long long block_y = floor_div(tile_y, BLOCK_TILES);
  Entry& entry = entries_[player_id];
  if (!still_good(world, entry, block_x, block_y)) rebuild(world, entry, block_x, block_y);
  // The same arithmetic as the full window scan, over the kept corners of the
  // tile's own window only.
  const int n = water_window_half(ENVIRONMENT_WATER_RADIUS);
  double best = WATER_NONE;
  for (const Corner& c : entry.corners) {
    if (c.tile_x < tile_x - n || c.tile_x > tile_x + n || c.tile_y < tile_y - n || c.tile_y > tile_y + n)
      continue;
    const double dx = c.x - x;
    const double dy = c.y - y;
    const double d2 = dx * dx + dy * dy;
    if (d2 < best) best = d2;
  }
  return best >= WATER_NONE_THRESHOLD ? NO_WATER_DISTANCE : std::sqrt(best);
}

}  // namespace morevanth
