// Which of a terrain's plain-tile variants, and which quarter turn of it, a world
// tile shows. The choice depends only on the world seed and the tile position,
// so every client draws the same ground the same way.
#pragma once

#include <array>
#include <cstdint>

namespace morevanth {

// FNV-1a over three 32-bit words: the seed, the tile x and the tile y (each
// taken modulo 2^32, so negative values enter as two's complement).
std::uint32_t terrain_tile_hash(std::int64_t world_seed, std::int64_t tile_x, std::int64_t tile_y);

struct UniformTileChoice {
  int variant = 0;
  int rotation = 0;  // quarter turns counter-clockwise, 0 to 3
};

// variant = hash mod count; rotation = (hash >> 16) mod 4, or 0 when the terrain
// is never turned. `variant_count` must be positive.
UniformTileChoice choose_uniform_tile(std::int64_t world_seed, std::int64_t tile_x, std::int64_t tile_y,
                                      int variant_count, bool rotation_enabled);

// The seed of one composed variant of a plain tile: the world seed plus a fixed
// hash of the corner tuple plus the variant index (wrapping).
std::uint64_t terrain_variant_seed(std::int64_t world_seed, const std::array<std::int32_t, 4>& corners,
                                   int variant_index);

}  // namespace morevanth
