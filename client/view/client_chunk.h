// The client's record of one received chunk: terrain ids, the corner terrain ids
// of every tile and the two building layers. Whatever shape the wire carried
// (nested rows, a flat list, ragged or short rows, values of the wrong type), the
// record is a full 16 x 16 grid from construction on, so every read below is
// safe and the hot loops can index without checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/constants.h"
#include "shared/value.h"

namespace morevanth {

inline constexpr int CHUNK_TILES = CHUNK_SIZE * CHUNK_SIZE;

// Corner order of a tile: the vertices (tx, ty), (tx+1, ty), (tx, ty+1), (tx+1, ty+1).
enum CornerIndex : int { NW = 0, NE = 1, SW = 2, SE = 3 };
using Corners = std::array<std::int32_t, 4>;

class ClientChunk {
 public:
  ClientChunk() : ClientChunk(0, 0, nullptr, nullptr) {}
  // `tiles` and `corners` are the payload's values or null when absent.
  ClientChunk(std::int64_t chunk_x, std::int64_t chunk_y, const Value* tiles, const Value* corners);

  // Building layers; an absent or empty value leaves the layer empty (no floor or
  // wall anywhere).
  void set_floor_tiles(const Value* floor);
  void set_wall_tiles(const Value* wall);

  std::int64_t chunk_x() const { return chunk_x_; }
  std::int64_t chunk_y() const { return chunk_y_; }

  // Unchecked reads for loops that already keep lx, ly within 0..15.
  std::int32_t tile_fast(int lx, int ly) const {
    return tiles_[static_cast<std::size_t>(ly * CHUNK_SIZE + lx)];
  }
  const std::int32_t* corners_fast(int lx, int ly) const {
    return &corners_[static_cast<std::size_t>((ly * CHUNK_SIZE + lx) * 4)];
  }

  // Checked reads: terrain 0 outside the grid; corners give the tile's own id
  // four times (0 outside the grid); floor and wall 0 outside or when empty.
  std::int32_t tile(int lx, int ly) const;
  Corners corners(int lx, int ly) const;
  std::int32_t floor_tile(int lx, int ly) const;
  std::int32_t wall_tile(int lx, int ly) const;

  bool has_floor_layer() const { return !floor_.empty(); }
  bool has_wall_layer() const { return !wall_.empty(); }
  // True when any wall value is non-zero.
  bool has_walls() const;

  // Row-major grids (index = ly * 16 + lx), for kernels that take spans.
  const std::array<std::int32_t, CHUNK_TILES>& tiles() const { return tiles_; }
  const std::array<std::int32_t, CHUNK_TILES * 4>& corner_grid() const { return corners_; }
  const std::vector<std::int32_t>& floor_tiles() const { return floor_; }
  const std::vector<std::int32_t>& wall_tiles() const { return wall_; }

  friend bool operator==(const ClientChunk&, const ClientChunk&) = default;

 private:
  std::int64_t chunk_x_ = 0;
  std::int64_t chunk_y_ = 0;
  std::array<std::int32_t, CHUNK_TILES> tiles_{};
  std::array<std::int32_t, CHUNK_TILES * 4> corners_{};
  std::vector<std::int32_t> floor_;
  std::vector<std::int32_t> wall_;
};

// Reads a 16 x 16 grid of integers from a nested (16 rows whose first element is
// a list) or flat (row-major) list. Anything unreadable is 0. Returns false when
// the value is absent, not a list or empty (the grid is then all zeros).
bool read_chunk_grid(const Value* value, std::array<std::int32_t, CHUNK_TILES>& out);

}  // namespace morevanth
