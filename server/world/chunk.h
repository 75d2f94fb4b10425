// The server's record of one 16 by 16 tile chunk: terrain codes, the codes at
// every tile's four vertices, the building layers, the resource nodes a fresh
// chunk proposes, and the revision counters that drive persistence.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/constants.h"

namespace morevanth {

// Terrain codes at a tile's vertices (tx, ty), (tx + 1, ty), (tx, ty + 1), (tx + 1, ty + 1).
struct TileCorners {
  int nw = 0;
  int ne = 0;
  int sw = 0;
  int se = 0;

  friend bool operator==(const TileCorners&, const TileCorners&) = default;
};

// One row of a chunk grid, indexed by local x.
using TileRow = std::array<int, CHUNK_SIZE>;
using CornerRow = std::array<TileCorners, CHUNK_SIZE>;

// A resource node the generator proposes for a fresh chunk; the world turns it
// into a live node when the chunk is first spawned. `biome_id` is empty on the
// surface (the node then takes the world's biome).
struct ResourceProposal {
  std::string type = "resource";
  std::string resource_type;
  int x = 0;  // pixel centre of the tile: tile * TILE_SIZE + TILE_SIZE / 2
  int y = 0;
  int variant_id = 1;  // 1 to 10
  std::string biome_id;

  friend bool operator==(const ResourceProposal&, const ResourceProposal&) = default;
};

struct Chunk {
  int chunk_x = 0;
  int chunk_y = 0;
  int layer_id = 0;  // 0 surface, otherwise underground

  // Grids are indexed [local y][local x]; each is either empty or CHUNK_SIZE rows.
  std::vector<TileRow> tiles;           // terrain codes
  std::vector<CornerRow> tile_corners;  // vertex codes per tile
  std::vector<TileRow> floor_tiles;     // 0 none, else the floor item's tile id; empty means all 0
  std::vector<TileRow> wall_tiles;      // same encoding for walls

  // Proposed resource nodes; consumed when spawned, never persisted.
  std::vector<ResourceProposal> entities;

  std::int64_t revision = 0;        // increased on every change
  std::int64_t saved_revision = 0;  // revision last written to the database

  // The encoded wire form and the revision it shows, kept by chunk streaming
  // (loop thread only) so that a chunk sent to many players is encoded once.
  mutable std::shared_ptr<const std::string> wire_payload;
  mutable std::int64_t wire_revision = -1;
};

}  // namespace morevanth
