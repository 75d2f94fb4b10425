#include "server/world/resource_variants.h"

namespace morevanth {

namespace {

// Only the low 32 bits of every product matter; negative inputs wrap.
constexpr std::uint32_t low32(std::int64_t v) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v));
}

constexpr std::uint32_t mix3(std::int64_t x, std::uint32_t kx, std::int64_t y, std::uint32_t ky,
                             std::int64_t seed, std::uint32_t ks, std::uint32_t salt) {
  return (low32(x) * kx) ^ (low32(y) * ky) ^ (low32(seed) * ks) ^ salt;
}

constexpr int one_to_ten(std::uint32_t h) {
  return 1 + static_cast<int>(h % 10u);
}

}  // namespace

int surface_variant_id(std::int64_t tile_x, std::int64_t tile_y, std::int64_t seed) {
  // Spatial hash, then an avalanche step so that neighbouring tiles differ in
  // the low digits the modulo keeps.
  std::uint32_t h = mix3(tile_x, 73856093u, tile_y, 19349663u, seed, 83492791u, 0x5bd1e995u);
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return one_to_ten(h);
}

int ore_variant_id(std::int64_t tile_x, std::int64_t tile_y, std::int64_t seed) {
  return one_to_ten(mix3(tile_x, 73856093u, tile_y, 19349663u, seed, 83492791u, 520845838u));
}

bool ore_is_copper(std::int64_t tile_x, std::int64_t tile_y, std::int64_t seed) {
  return (mix3(tile_x, 2654435761u, tile_y, 2246822519u, seed, 3266489917u, 3237952001u) & 1u) == 0;
}

int coal_variant_id(std::int64_t tile_x, std::int64_t tile_y, std::int64_t seed) {
  return one_to_ten(mix3(tile_x, 48271u, tile_y, 22695477u, seed, 1103515245u, 3231826081u));
}

}  // namespace morevanth
