// Caves and their ore: the underground half of WorldGenerator.
#include <algorithm>
#include <cmath>

#include "server/world/resource_variants.h"
#include "server/world/terrain_sampling.h"
#include "server/world/world_generator.h"

namespace morevanth {

namespace {

// Tiles sampled around an underground chunk: one extra ring, so that widening
// and the vertex codes on the chunk's border see their neighbours.
constexpr int RING_SIDE = CHUNK_SIZE + 2;
constexpr int RING_TILES = RING_SIDE * RING_SIDE;

// Steps, not a curve: a ratio of 0.13 gives 0.30, and anything under 0.08 gives 0.10. The caller
// has already turned away ratios under 0.03.
double ore_chance(double floor_ratio) {
  if (floor_ratio >= 0.18) return 0.45;
  if (floor_ratio >= 0.12) return 0.30;
  if (floor_ratio >= 0.08) return 0.18;
  return 0.10;
}

// In the richest band the second draw happens only after the first fails, so the odds are 55% for
// two pieces, 0.45 * 0.7 = 31.5% for one and 13.5% for none. Below 0.05 nothing is drawn.
int draw_coal_count(double floor_ratio, SeededRandom& random) {
  if (floor_ratio >= 0.18) {
    if (random.random() < 0.55) return 2;
    return random.random() < 0.7 ? 1 : 0;
  }
  if (floor_ratio >= 0.10) return random.random() < 0.5 ? 1 : 0;
  if (floor_ratio >= 0.05) return random.random() < 0.25 ? 1 : 0;
  return 0;
}

struct TilePos {
  int lx;
  int ly;
};

// Fisher-Yates from the back: position i - 1 swaps with one of the first i items, itself included.
// Lists of zero or one item use no draws.
void shuffle(std::vector<TilePos>& items, SeededRandom& random) {
  for (std::size_t i = items.size(); i > 1; --i) {
    const std::size_t j = random.below(i);
    std::swap(items[i - 1], items[j]);
  }
}

}  // namespace

std::uint32_t underground_chunk_seed(std::int64_t seed, int chunk_x, int chunk_y, int layer_id) {
  // Keeps the low 32 bits, so negative coordinates wrap and the unsigned products overflow in a
  // defined way.
  auto low32 = [](std::int64_t v) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)); };
  return (low32(seed) * 1000003u) ^ (low32(chunk_x) * 73856093u) ^ (low32(chunk_y) * 19349663u) ^
         (low32(layer_id) * 83492791u) ^ 2709260830u;
}

std::shared_ptr<Chunk> WorldGenerator::build_underground(int chunk_x, int chunk_y, int layer_id) const {
  const std::int64_t x0 = static_cast<std::int64_t>(chunk_x) * CHUNK_SIZE;
  const std::int64_t y0 = static_cast<std::int64_t>(chunk_y) * CHUNK_SIZE;
  // Coordinates are separable: one float per ring column and row and scale.
  std::array<float, RING_SIDE> col_a, row_a, col_b, row_b;
  for (int g = 0; g < RING_SIDE; ++g) {
    // Ring index g starts one tile before the chunk: g = 0 lies in the neighbouring chunk and g =
    // 1 is this chunk's first tile.
    const auto tx = static_cast<double>(x0 - 1 + g);
    const auto ty = static_cast<double>(y0 - 1 + g);
    col_a[g] = static_cast<float>(tx * UNDERGROUND_SCALE_A);
    row_a[g] = static_cast<float>(ty * UNDERGROUND_SCALE_A);
    col_b[g] = static_cast<float>(tx * UNDERGROUND_SCALE_B);
    row_b[g] = static_cast<float>(ty * UNDERGROUND_SCALE_B);
  }
  std::array<float, RING_TILES> ax, ay, bx, by, a, b;
  for (int gy = 0; gy < RING_SIDE; ++gy) {
    std::copy(col_a.begin(), col_a.end(), ax.begin() + gy * RING_SIDE);
    std::copy(col_b.begin(), col_b.end(), bx.begin() + gy * RING_SIDE);
    std::fill_n(ay.begin() + gy * RING_SIDE, RING_SIDE, row_a[gy]);
    std::fill_n(by.begin() + gy * RING_SIDE, RING_SIDE, row_b[gy]);
  }
  underground_a_.sample_many(ax.data(), ay.data(), a.data(), RING_TILES);
  underground_b_.sample_many(bx.data(), by.data(), b.data(), RING_TILES);

  // Open tiles inside a one-cell border of closed cells, so that widening needs
  // no bounds checks (outside the ring counts as not open).
  constexpr int PAD = RING_SIDE + 2;
  std::array<std::uint8_t, PAD * PAD> open{};
  for (int gy = 0; gy < RING_SIDE; ++gy) {
    for (int gx = 0; gx < RING_SIDE; ++gx) {
      const int k = gy * RING_SIDE + gx;
      // The band covers both sides of zero: with the first noise at -0.05 the tile is open
      // whatever the second gives, since 0.05 < 0.072.
      open[(gy + 1) * PAD + gx + 1] = (std::fabs(static_cast<double>(a[k])) < UNDERGROUND_BAND_A) |
                                      (std::fabs(static_cast<double>(b[k])) < UNDERGROUND_BAND_B);
    }
  }
  std::array<int, RING_TILES> code;
  for (int gy = 0; gy < RING_SIDE; ++gy) {
    for (int gx = 0; gx < RING_SIDE; ++gx) {
      const int p = (gy + 1) * PAD + gx + 1;
      // A tile becomes floor when it or one of its four side neighbours is open; diagonals don't
      // count. The result goes to a separate array, so a widened tile can't widen its own
      // neighbours in turn.
      const int floor = open[p] | open[p - 1] | open[p + 1] | open[p - PAD] | open[p + PAD];
      code[gy * RING_SIDE + gx] = floor ? UNDERGROUND_FLOOR : UNDERGROUND_ROCK;
    }
  }

  auto chunk = make_empty_chunk(chunk_x, chunk_y, layer_id);
  for (int ly = 0; ly < CHUNK_SIZE; ++ly) {
    // The + 1 offsets skip the ring: chunk tile (0, 0) is ring tile (1, 1).
    for (int lx = 0; lx < CHUNK_SIZE; ++lx) chunk->tiles[ly][lx] = code[(ly + 1) * RING_SIDE + lx + 1];
  }
  // Vertex (x0 + j, y0 + i) is shared by ring tiles (j, i), (j + 1, i), (j, i + 1), (j + 1, i + 1).
  VertexGrid vertices;
  for (int i = 0; i < VERTEX_SIDE; ++i) {
    for (int j = 0; j < VERTEX_SIDE; ++j) {
      const int k = i * RING_SIDE + j;
      // Rock (1) beats floor (0), so a vertex is floor only if all four tiles around it are.
      vertices[i * VERTEX_SIDE + j] =
          std::max({code[k], code[k + 1], code[k + RING_SIDE], code[k + RING_SIDE + 1]});
    }
  }
  fill_corners(*chunk, vertices);
  // Needs tiles and corners filled, as it picks its places from both.
  _generate_underground_entities(*chunk);
  return chunk;
}

void WorldGenerator::_generate_underground_entities(Chunk& chunk) const {
  if (chunk.layer_id == 0) return;
  if (biome_id != "frozen_world" && biome_id != "toxic_wasteland") return;
  if (chunk.tiles.size() != CHUNK_SIZE || chunk.tile_corners.size() != CHUNK_SIZE) return;

  std::vector<TilePos> candidates;
  for (int ly = 0; ly < CHUNK_SIZE; ++ly) {
    for (int lx = 0; lx < CHUNK_SIZE; ++lx) {
      const TileCorners& c = chunk.tile_corners[ly][lx];
      // The corners rule out floor tiles that touch rock even diagonally, since one rock tile
      // turns each vertex it shares to rock.
      if (chunk.tiles[ly][lx] == UNDERGROUND_FLOOR && c.nw == UNDERGROUND_FLOOR &&
          c.ne == UNDERGROUND_FLOOR && c.sw == UNDERGROUND_FLOOR && c.se == UNDERGROUND_FLOOR) {
        candidates.push_back({lx, ly});
      }
    }
  }
  // Counts the candidates above, not all floor tiles, so floor beside rock adds nothing to the
  // ratio.
  const double floor_ratio = static_cast<double>(candidates.size()) / (CHUNK_SIZE * CHUNK_SIZE);
  if (floor_ratio < 0.03) return;
  SeededRandom random(underground_chunk_seed(seed, chunk.chunk_x, chunk.chunk_y, chunk.layer_id));

  // From 0.24 up the second draw is independent of the first: two ores come with 0.45 * 0.1 =
  // 4.5%, one with 46%, none with 49.5%. Without ore there is no coal either.
  std::size_t ore_count = random.random() < ore_chance(floor_ratio) ? 1 : 0;
  if (floor_ratio >= 0.24 && random.random() < 0.1) ++ore_count;
  if (ore_count == 0) return;

  const std::string node_biome = biome_id + "_underground";
  auto propose = [&](const TilePos& p, std::string type, int variant) {
    ResourceProposal proposal;
    proposal.resource_type = std::move(type);
    proposal.x = static_cast<int>((static_cast<std::int64_t>(chunk.chunk_x) * CHUNK_SIZE + p.lx) * TILE_SIZE +
                                  TILE_SIZE / 2);
    proposal.y = static_cast<int>((static_cast<std::int64_t>(chunk.chunk_y) * CHUNK_SIZE + p.ly) * TILE_SIZE +
                                  TILE_SIZE / 2);
    proposal.variant_id = variant;
    proposal.biome_id = node_biome;
    chunk.entities.push_back(std::move(proposal));
  };
  auto world_tile = [&](const TilePos& p) {
    return std::pair{static_cast<std::int64_t>(chunk.chunk_x) * CHUNK_SIZE + p.lx,
                     static_cast<std::int64_t>(chunk.chunk_y) * CHUNK_SIZE + p.ly};
  };

  // Taking the first entries of a shuffled list gives distinct tiles. The order of draws is part
  // of the result: changing it moves the ore and coal of existing seeds.
  shuffle(candidates, random);
  ore_count = std::min(ore_count, candidates.size());
  for (std::size_t k = 0; k < ore_count; ++k) {
    const auto [wx, wy] = world_tile(candidates[k]);
    propose(candidates[k], ore_is_copper(wx, wy, seed) ? "copper_ore" : "iron_ore",
            ore_variant_id(wx, wy, seed));
  }

  const auto coal_count = static_cast<std::size_t>(draw_coal_count(floor_ratio, random));
  if (coal_count == 0) return;
  // Coal picks from the tiles left after the ore, so the two never share one.
  std::vector<TilePos> rest(candidates.begin() + static_cast<std::ptrdiff_t>(ore_count), candidates.end());
  shuffle(rest, random);
  for (std::size_t k = 0; k < std::min(coal_count, rest.size()); ++k) {
    const auto [wx, wy] = world_tile(rest[k]);
    propose(rest[k], "coal_ore", coal_variant_id(wx, wy, seed));
  }
}

}  // namespace morevanth
