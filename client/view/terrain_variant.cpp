/*
 * Turns the world seed and tile coordinates, or a corner tuple, into repeatable numbers by
 * xor-then-multiply hashing. The tile choice draws both picks from one 32-bit hash, while the
 * composed-variant seed runs its own 64-bit hash. Nothing is stored, so equal inputs give equal
 * results in any call order.
 */
#include "client/view/terrain_variant.h"

namespace morevanth {
namespace {

constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

std::uint32_t fnv_word(std::uint32_t h, std::int64_t word) {
  return (h ^ static_cast<std::uint32_t>(static_cast<std::uint64_t>(word))) * kFnvPrime;
}

}  // namespace

std::uint32_t terrain_tile_hash(std::int64_t world_seed, std::int64_t tile_x, std::int64_t tile_y) {
  std::uint32_t h = kFnvOffset;
  h = fnv_word(h, world_seed);
  h = fnv_word(h, tile_x);
  h = fnv_word(h, tile_y);
  return h;
}

UniformTileChoice choose_uniform_tile(std::int64_t world_seed, std::int64_t tile_x, std::int64_t tile_y,
                                      int variant_count, bool rotation_enabled) {
  const std::uint32_t h = terrain_tile_hash(world_seed, tile_x, tile_y);
  UniformTileChoice out;
  // With h = 0x00050007 and 4 variants, the low bits give variant 3 and the upper half gives 5 mod
  // 4, rotation 1. A count of zero or less yields variant 0 instead of dividing by zero.
  out.variant = variant_count > 0 ? static_cast<int>(h % static_cast<std::uint32_t>(variant_count)) : 0;
  out.rotation = rotation_enabled ? static_cast<int>((h >> 16) % 4u) : 0;
  return out;
}

std::uint64_t terrain_variant_seed(std::int64_t world_seed, const std::array<std::int32_t, 4>& corners,
                                   int variant_index) {
  // 64-bit FNV-1a over the four corner ids.
  std::uint64_t h = 1469598103934665603ull;
  // Order matters: the same four ids in other corners give another seed.
  for (const std::int32_t c : corners) {
    h = (h ^ static_cast<std::uint32_t>(c)) * 1099511628211ull;
  }
  return static_cast<std::uint64_t>(world_seed) + h + static_cast<std::uint64_t>(variant_index);
}

}  // namespace morevanth
