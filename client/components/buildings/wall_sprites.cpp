/*
 * Turns one chunk's tile layers into world-space sprites. build_wall_entries() picks a texture, a
 * depth key and an identity for each wall tile, and build_floor_batch() refills a batch with floor
 * quads. The identity packs the world tile into 64 bits, so wall_tile_of() can recover it without
 * a lookup.
 */
#include "client/components/buildings/wall_sprites.h"

#include "shared/constants.h"

namespace morevanth {
namespace {

constexpr std::uint64_t kWallTag = 0x3ULL << 62;
constexpr std::uint64_t kCoordMask = (1ULL << 31) - 1;
constexpr std::int64_t kCoordBias = 1LL << 30;

}  // namespace

// The layout is 2 tag bits, 31 bits of x and 31 bits of y. The bias makes negative tiles storable:
// tx -1 becomes 1073741823. Tiles from -2^30 to 2^30 - 1 survive the round trip; the mask wraps
// others onto a different tile.
std::uint64_t wall_identity(std::int64_t tx, std::int64_t ty) {
  const auto x = static_cast<std::uint64_t>(tx + kCoordBias) & kCoordMask;
  const auto y = static_cast<std::uint64_t>(ty + kCoordBias) & kCoordMask;
  return kWallTag | (x << 31) | y;
}

bool is_wall_identity(std::uint64_t identity) {
  return (identity & kWallTag) == kWallTag;
}

std::pair<std::int64_t, std::int64_t> wall_tile_of(std::uint64_t identity) {
  const auto x = static_cast<std::int64_t>((identity >> 31) & kCoordMask) - kCoordBias;
  const auto y = static_cast<std::int64_t>(identity & kCoordMask) - kCoordBias;
  return {x, y};
}

void build_wall_entries(const ClientChunk& chunk, const ClientChunk* below, const BuildingArt& art,
                        std::vector<YSortEntry>& out) {
  if (!art.wall_face() || !chunk.has_walls()) return;
  const auto wall_at = [&](int lx, int ly) {
    if (ly >= 0) return chunk.wall_tile(lx, ly) != 0;
    return below != nullptr && below->wall_tile(lx, CHUNK_SIZE - 1) != 0;
  };
  for (int ly = 0; ly < CHUNK_SIZE; ++ly) {
    for (int lx = 0; lx < CHUNK_SIZE; ++lx) {
      if (chunk.wall_tile(lx, ly) == 0) continue;
      // Without a top image a wall above another wall falls back to the face, and the variant
      // follows the image chosen, so the horizon lookup matches it.
      const bool top = wall_at(lx, ly - 1) && art.wall_top().has_value();
      const gfx::TextureRegion& region = top ? *art.wall_top() : *art.wall_face();
      const int variant = top ? WALL_VARIANT_TOP : WALL_VARIANT_FACE;
      const float width = TILE_SIZE;
      const float height = region.width > 0
                               ? width * static_cast<float>(region.height) / static_cast<float>(region.width)
                               : width;
      const std::int64_t tx = chunk.chunk_x() * CHUNK_SIZE + lx;
      const std::int64_t ty = chunk.chunk_y() * CHUNK_SIZE + ly;
      YSortEntry e;
      e.tier = SortTier::kWall;
      e.identity = wall_identity(tx, ty);
      e.region = region;
      e.center_x = static_cast<float>(tx * TILE_SIZE) + width / 2.0F;
      e.center_y = static_cast<float>(ty * TILE_SIZE) + height / 2.0F;
      e.width = width;
      e.height = height;
      const auto horizon = art.horizon(variant);
      // center_y + height / 2 is the sprite's top edge, and the horizon is measured down from
      // there. A 32 x 64 image with its bottom at 320 has its top at 384, so a horizon y of 60
      // gives key 324. Image pixels count as world units, which fits images 32 px wide. Without a
      // horizon the sprite's centre is the key.
      e.key = horizon ? static_cast<double>(e.center_y) + (height / 2.0 - horizon->y) : e.center_y;
      // A face may dim in front of the player unless another wall stands on it.
      e.may_see_through = !top && (ly + 1 >= CHUNK_SIZE || chunk.wall_tile(lx, ly + 1) == 0);
      out.push_back(e);
    }
  }
}

void build_floor_batch(const ClientChunk& chunk, const gfx::TextureRegion& floor, gfx::SpriteBatch& out) {
  out.clear();
  for (int ly = 0; ly < CHUNK_SIZE; ++ly) {
    for (int lx = 0; lx < CHUNK_SIZE; ++lx) {
      if (chunk.floor_tile(lx, ly) == 0) continue;
      const auto x = static_cast<float>((chunk.chunk_x() * CHUNK_SIZE + lx) * TILE_SIZE);
      const auto y = static_cast<float>((chunk.chunk_y() * CHUNK_SIZE + ly) * TILE_SIZE);
      out.add(floor, x, y, TILE_SIZE, TILE_SIZE);
    }
  }
}

}  // namespace morevanth
