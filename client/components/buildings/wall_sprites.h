// The sprites of built walls and floors of one chunk. A wall tile stands with
// its bottom edge on the tile's bottom edge, 32 px wide and as tall as its
// image's proportions make it, so a wall rises above its tile; a wall with
// another wall directly below it shows the top texture. Walls are depth-sorted
// with the characters by their horizon line.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "client/components/buildings/building_art.h"
#include "client/components/component.h"
#include "client/gfx/sprite_batch.h"
#include "client/view/client_chunk.h"

namespace morevanth {

// The y-sort identity of the wall on a world tile (distinct from entity ids:
// the top bits are a tag), and back.
std::uint64_t wall_identity(std::int64_t tx, std::int64_t ty);
bool is_wall_identity(std::uint64_t identity);
std::pair<std::int64_t, std::int64_t> wall_tile_of(std::uint64_t identity);

// Wall sprites of `chunk`, bottom row first, left to right. `below` is the
// chunk under it (for the walls of its bottom row), or null. Nothing without
// the face image.
void build_wall_entries(const ClientChunk& chunk, const ClientChunk* below, const BuildingArt& art,
                        std::vector<YSortEntry>& out);

// One 32 x 32 quad of the floor image on every floor tile of `chunk`.
void build_floor_batch(const ClientChunk& chunk, const gfx::TextureRegion& floor, gfx::SpriteBatch& out);

}  // namespace morevanth
