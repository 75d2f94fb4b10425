// Which sprite variant (1 to 10) and which ore a resource node on a given world
// tile gets. Pure functions of the tile and the world seed, in wrapping 32-bit
// arithmetic, so a node's look never changes between runs or after reloading.
#pragma once

#include <cstdint>

namespace morevanth {

// Surface nodes (trees, rocks, scrap piles, crystals); also used for stored
// nodes that lost their variant.
int surface_variant_id(std::int64_t tile_x, std::int64_t tile_y, std::int64_t seed);

// Underground copper and iron ore.
int ore_variant_id(std::int64_t tile_x, std::int64_t tile_y, std::int64_t seed);
// True for copper ore, false for iron ore.
bool ore_is_copper(std::int64_t tile_x, std::int64_t tile_y, std::int64_t seed);

int coal_variant_id(std::int64_t tile_x, std::int64_t tile_y, std::int64_t seed);

}  // namespace morevanth
