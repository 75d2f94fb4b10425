/*
 * Serves chunks of every layer from a least-recently-used cache and builds the surface ones
 * itself. A request first looks in the cache under the mutex, then builds the chunk unlocked, then
 * locks again to look once more and store it. Surface terrain must be finished before resources
 * are proposed, because placement reads the tiles and their corners. Noise, biome and resource
 * draws derive from the world seed, so a chunk dropped from the cache is built the same way again,
 * without changes made to it meanwhile.
 */
#include "server/world/world_generator.h"

#include <algorithm>

#include "server/world/resource_variants.h"
#include "server/world/terrain_sampling.h"
#include "shared/console.h"

namespace morevanth {

namespace {

std::string choose_biome(std::int64_t seed) {
  SeededRandom random(seed);
  return std::string(random.choice(WorldGenerator::BIOMES));
}

struct ResourceQuota {
  std::string_view type;
  int least;
  int greatest;
};

// The code met most often in row-major scan order; a tie goes to the code met first.
int dominant_code(const Chunk& chunk) {
  std::array<int, 3> count{};
  std::array<int, 3> first_seen{-1, -1, -1};
  int order = 0;
  for (const auto& row : chunk.tiles) {
    for (int code : row) {
      if (code < 0 || code > 2) continue;
      if (first_seen[code] < 0) first_seen[code] = order++;
      ++count[code];
    }
  }
  int best = -1;
  for (int code = 0; code < 3; ++code) {
    if (first_seen[code] < 0) continue;
    // Codes are tried in rising order, so the first-seen test decides ties: with wasteland and
    // desert at 5 tiles each and desert met first, desert replaces wasteland.
    if (best < 0 || count[code] > count[best] ||
        (count[code] == count[best] && first_seen[code] < first_seen[best]))
      best = code;
  }
  return best < 0 ? WorldGenerator::TERRAIN_WATER : best;
}

}  // namespace

std::size_t WorldGenerator::KeyHash::operator()(const Key& k) const noexcept {
  // Casting to unsigned 32 bits first keeps a negative layer or coordinate from being
  // sign-extended over the high half of the hash.
  std::uint64_t h = static_cast<std::uint32_t>(std::get<0>(k));
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(std::get<1>(k));
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(std::get<2>(k));
  return static_cast<std::size_t>(h ^ (h >> 29));
}

WorldGenerator::WorldGenerator(std::int64_t world_seed)
    : seed(world_seed),
      biome_id(choose_biome(world_seed)),
      elevation_(wrap_seed(world_seed)),
      moisture_(wrap_seed(world_seed + 1000)),
      underground_a_(wrap_seed(world_seed + 77000)),
      underground_b_(wrap_seed(world_seed + 77111)) {
  // One slot over the limit, since a new chunk goes in before the oldest one is evicted; the map
  // peaks at 201 entries.
  cache_.reserve(MAX_CHUNK_CACHE + 1);
  console_print("🌍 Selected biome: " + biome_id);
  console_print("🌍 WorldGenerator initialized (seed: {})", seed);
}

std::shared_ptr<Chunk> WorldGenerator::generate_chunk(int chunk_x, int chunk_y, int layer_id) {
  const Key key{layer_id, chunk_x, chunk_y};
  // Call with mutex_ held: a hit also moves the key to the front of recency_. splice relinks the
  // node, so the iterators stored in the cache stay valid.
  auto lookup = [&]() -> std::shared_ptr<Chunk> {
    const auto it = cache_.find(key);
    if (it == cache_.end()) return nullptr;
    recency_.splice(recency_.begin(), recency_, it->second.recency);
    return it->second.chunk;
  };
  {
    std::lock_guard lock(mutex_);
    if (auto hit = lookup()) return hit;
  }

  // Nothing here needs the lock: terrain and resources depend only on the seed
  // and the chunk, never on the order in which chunks are made.
  auto chunk =
      layer_id == 0 ? build_surface_terrain(chunk_x, chunk_y) : build_underground(chunk_x, chunk_y, layer_id);
  if (layer_id == 0) propose_surface_resources(*chunk);

  std::lock_guard lock(mutex_);
  if (auto hit = lookup()) return hit;  // another thread finished this chunk first
  // The list node has to exist first, because the cache entry stores its iterator.
  recency_.push_front(key);
  cache_.emplace(key, CacheEntry{chunk, recency_.begin()});
  if (cache_.size() > MAX_CHUNK_CACHE) {
    // Erase by the key before pop_back destroys it. Callers that still hold the evicted chunk keep
    // it alive through their shared_ptr.
    cache_.erase(recency_.back());
    recency_.pop_back();
  }
  return chunk;
}

std::vector<int> WorldGenerator::_generate_tiles_vectorized(std::span<const double> xs,
                                                            std::span<const double> ys) const {
  const std::size_t n = std::min(xs.size(), ys.size());
  std::vector<int> codes(n);
  for (std::size_t start = 0; start < n; start += SURFACE_BLOCK) {
    const std::size_t count = std::min(SURFACE_BLOCK, n - start);
    surface_codes(elevation_, moisture_, xs.data() + start, ys.data() + start, count, codes.data() + start);
  }
  return codes;
}

std::shared_ptr<Chunk> WorldGenerator::build_surface_terrain(int chunk_x, int chunk_y) const {
  VertexGrid vertices;
  surface_vertex_codes(elevation_, moisture_, static_cast<std::int64_t>(chunk_x) * CHUNK_SIZE,
                       static_cast<std::int64_t>(chunk_y) * CHUNK_SIZE, vertices);

  auto chunk = make_empty_chunk(chunk_x, chunk_y, 0);
  fill_corners(*chunk, vertices);
  for (int ly = 0; ly < CHUNK_SIZE; ++ly) {
    for (int lx = 0; lx < CHUNK_SIZE; ++lx) {
      const TileCorners& c = chunk->tile_corners[ly][lx];
      // The highest corner code wins, so desert beats wasteland and wasteland beats water: corners
      // 0, 0, 1, 0 give a wasteland tile, and a tile is water only when all four corners are.
      chunk->tiles[ly][lx] = std::max({c.nw, c.ne, c.sw, c.se});
    }
  }
  return chunk;
}

void WorldGenerator::propose_surface_resources(Chunk& chunk) const {
  // Its own draws per chunk (the underground's chunk seed with a constant of
  // the surface's), so a chunk's resources are the same in every run.
  SeededRandom random(underground_chunk_seed(seed, chunk.chunk_x, chunk.chunk_y, chunk.layer_id) ^
                      0x5F3759DFu);
  std::vector<ResourceQuota> quotas;
  const int dominant = dominant_code(chunk);
  if (dominant == TERRAIN_DESERT) {
    quotas = {{"rock", 1, 2}, {"scrap_pile", 0, 1}};
  } else if (dominant != TERRAIN_WATER) {
    quotas = {{"tree", 0, 1}, {"rock", 0, 1}, {"scrap_pile", 0, 1}};
  }
  quotas.push_back({biome_id == "toxic_wasteland" ? "toxic_crystal" : "ice_crystal", 0, 1});

  for (const auto& quota : quotas) {
    // All quotas draw from one generator in turn, so adding or reordering them changes what later
    // ones place.
    const auto wanted = static_cast<int>(random.randint(quota.least, quota.greatest));
    int placed = 0;
    // Five tries per wanted item bound the search: 2 wanted allow 10 tries, and a chunk that is
    // mostly water may end with fewer than quota.least.
    for (int attempt = 0; attempt < wanted * 5 && placed < wanted; ++attempt) {
      const auto lx = static_cast<int>(random.randint(0, CHUNK_SIZE - 1));
      const auto ly = static_cast<int>(random.randint(0, CHUNK_SIZE - 1));
      const TileCorners& c = chunk.tile_corners[ly][lx];
      const bool uniform = c.nw == c.ne && c.nw == c.sw && c.nw == c.se;
      if (!uniform || c.nw == TERRAIN_WATER) continue;
      if (quota.type == "tree" && c.nw != TERRAIN_WASTELAND) continue;
      const std::int64_t tx = static_cast<std::int64_t>(chunk.chunk_x) * CHUNK_SIZE + lx;
      const std::int64_t ty = static_cast<std::int64_t>(chunk.chunk_y) * CHUNK_SIZE + ly;
      ResourceProposal proposal;
      proposal.resource_type = std::string(quota.type);
      proposal.x = static_cast<int>(tx * TILE_SIZE + TILE_SIZE / 2);
      proposal.y = static_cast<int>(ty * TILE_SIZE + TILE_SIZE / 2);
      proposal.variant_id = surface_variant_id(tx, ty, seed);
      chunk.entities.push_back(std::move(proposal));
      ++placed;
    }
  }
}

}  // namespace morevanth
