#include "server/game/chunk_payload.h"

namespace morevanth {

namespace {

Array grid_to_array(const std::vector<TileRow>& grid) {
  Array rows;
  rows.reserve(grid.size());
  for (const TileRow& row : grid) {
    Array cells;
    cells.reserve(row.size());
    for (int v : row) cells.emplace_back(v);
    rows.emplace_back(std::move(cells));
  }
  return rows;
}

Array building_layer(const std::vector<TileRow>& grid) {
  for (const TileRow& row : grid) {
    for (int v : row) {
      if (v != 0) return grid_to_array(grid);
    }
  }
  return {};
}

}  // namespace

Map chunk_payload(const Chunk& chunk) {
  Array corners;
  corners.reserve(chunk.tile_corners.size());
  for (const CornerRow& row : chunk.tile_corners) {
    Array cells;
    cells.reserve(row.size());
    for (const TileCorners& c : row) cells.emplace_back(Array{c.nw, c.ne, c.sw, c.se});
    corners.emplace_back(std::move(cells));
  }
  return Map{{"tiles", grid_to_array(chunk.tiles)},
             {"corners", std::move(corners)},
             {"floor_tiles", building_layer(chunk.floor_tiles)},
             {"wall_tiles", building_layer(chunk.wall_tiles)}};
}

}  // namespace morevanth
