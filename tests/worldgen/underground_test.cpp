/*
 * Recomputes underground terrain from its two noise fields and checks where ore and coal are
 * placed, on generated chunks and on caves built by hand. cave_chunk fixes the number of usable
 * tiles and first_draw repeats the first random number of a chunk, so a test can hold one steady
 * and vary the other. This works because placement starts from underground_chunk_seed and takes
 * the ore draw first; a new draw before it would upset these predictions. The last test pins the
 * seed formula itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "server/world/resource_variants.h"
#include "server/world/world_generator.h"

namespace morevanth {
namespace {

using G = WorldGenerator;

// A layer-1 chunk of solid rock with `open` tiles whose tile and four corners
// are floor, plus floor tiles with one rock corner, which must never count.
Chunk cave_chunk(int cx, int cy, int open, int half_open = 10) {
  Chunk c;
  c.chunk_x = cx;
  c.chunk_y = cy;
  c.layer_id = 1;
  c.tiles.assign(16, TileRow{});
  c.tile_corners.assign(16, CornerRow{});
  // Tiles are filled row by row. With open = 8, tiles 0 to 7 of row 0 are usable, and the next
  // ten, the rest of row 0 and two of row 1, are floor with a rock corner.
  for (int k = 0; k < 256; ++k) {
    const int lx = k % 16, ly = k / 16;
    const bool full = k < open;
    const bool partial = !full && k < open + half_open;
    c.tiles[ly][lx] = full || partial ? 0 : 1;
    c.tile_corners[ly][lx] = full      ? TileCorners{0, 0, 0, 0}
                             : partial ? TileCorners{0, 0, 0, 1}
                                       : TileCorners{1, 1, 1, 1};
  }
  return c;
}

// First uniform draw of the chunk's ore generator.
double first_draw(std::int64_t seed, int cx, int cy, int layer) {
  // A new random source is made for each call, so the result is the first draw and does not depend
  // on earlier calls.
  return SeededRandom(underground_chunk_seed(seed, cx, cy, layer)).random();
}

// Chunk x (at chunk y 0, layer 1) whose first draw satisfies `want`.
template <typename Want>
int chunk_with_first_draw(std::int64_t seed, Want want) {
  // There is no upper limit, so the condition must be one that a draw can meet, or the search does
  // not end.
  for (int cx = 0;; ++cx) {
    if (want(first_draw(seed, cx, 0, 1))) return cx;
  }
}

TEST(UndergroundTerrain, FloorIsAnOpenTileOrItsEdgeNeighbourAndSeedSumsWrap) {
  // 2147483647 + 77000 and + 77111 leave the signed 32-bit range.
  for (std::int64_t seed : {std::int64_t{12345}, std::int64_t{2147483647}}) {
    G gen(seed);
    // The offset is added in 64 bits and wrapped afterwards; adding it to a 32-bit seed near the
    // maximum would overflow.
    const OpenSimplex2Noise a(wrap_seed(seed + 77000)), b(wrap_seed(seed + 77111));
    auto open = [&](long tx, long ty) {
      // The product is formed in double and then narrowed. Multiplying in float could round
      // differently and move a value across the threshold.
      const double va = a.sample(static_cast<float>(tx * 0.13), static_cast<float>(ty * 0.13));
      const double vb = b.sample(static_cast<float>(tx * 0.22), static_cast<float>(ty * 0.22));
      return std::fabs(va) < 0.072 || std::fabs(vb) < 0.058;
    };
    int floors = 0, rocks = 0;
    for (auto [cx, cy] : {std::pair{0, 0}, std::pair{-3, 2}, std::pair{11, -7}, std::pair{-40, -40}}) {
      const auto c = gen.generate_chunk(cx, cy, 1);
      for (int ly = 0; ly < 16; ++ly) {
        for (int lx = 0; lx < 16; ++lx) {
          const long tx = cx * 16L + lx, ty = cy * 16L + ly;
          // The neighbours come straight from the noise, also beyond the chunk: at lx = 0 the tile
          // tx - 1 lies in the next chunk. This keeps caves continuous across borders.
          const bool floor =
              open(tx, ty) || open(tx - 1, ty) || open(tx + 1, ty) || open(tx, ty - 1) || open(tx, ty + 1);
          EXPECT_EQ(c->tiles[ly][lx], floor ? 0 : 1) << seed << " tile " << tx << "," << ty;
          (floor ? floors : rocks)++;
          // A vertex is rock when any of the four tiles meeting there is.
          const TileCorners& k = c->tile_corners[ly][lx];
          // The check works in one direction. A rock tile needs four rock corners, while a floor
          // tile may have corners of either kind.
          EXPECT_GE(std::min({k.nw, k.ne, k.sw, k.se}), c->tiles[ly][lx] == 1 ? 1 : 0);
        }
      }
    }
    // Both kinds must occur, or the tile comparison above would have tested one branch alone.
    EXPECT_GT(floors, 0) << seed;
    EXPECT_GT(rocks, 0) << seed;
  }
}

TEST(UndergroundOre, DeterministicOnCandidateTilesWithFormulaVariants) {
  for (std::string_view biome : G::BIOMES) {
    // The biome follows from the first choice drawn with the seed, so seeds are tried from 1
    // upwards until that choice is the wanted one.
    std::int64_t seed = 1;
    while (SeededRandom(seed).choice(G::BIOMES) != biome) ++seed;
    G gen(seed), other(seed);
    int chunks_with_ore = 0, chunks_with_coal = 0;
    std::set<std::string> ore_types;
    for (int cy = -12; cy < 12; ++cy) {
      for (int cx = -12; cx < 12; ++cx) {
        const auto c = gen.generate_chunk(cx, cy, 1);
        EXPECT_EQ(c->entities, other.generate_chunk(cx, cy, 1)->entities);
        std::set<std::pair<int, int>> used;
        int ore = 0, coal = 0;
        for (const auto& p : c->entities) {
          // Nodes stand at tile centres: tile -1 has its centre at -16, and (-16 - 16) / 32 is -1
          // again. The two checks below reject a position that is off centre.
          const int tx = static_cast<int>(std::floor((p.x - 16) / 32.0));
          const int ty = static_cast<int>(std::floor((p.y - 16) / 32.0));
          ASSERT_EQ(p.x, tx * 32 + 16);
          ASSERT_EQ(p.y, ty * 32 + 16);
          const int lx = tx - cx * 16, ly = ty - cy * 16;
          // Stops the test before lx and ly are used as indexes.
          ASSERT_TRUE(lx >= 0 && lx < 16 && ly >= 0 && ly < 16);
          EXPECT_TRUE(used.insert({lx, ly}).second) << "two nodes on one tile";
          EXPECT_EQ(c->tiles[ly][lx], 0);
          EXPECT_EQ(c->tile_corners[ly][lx], (TileCorners{0, 0, 0, 0}));
          EXPECT_EQ(p.biome_id, std::string(biome) + "_underground");
          if (p.resource_type == "coal_ore") {
            ++coal;
            // The variant depends on the world tile and the seed, not on the random draws, so it
            // can be recomputed from the position.
            EXPECT_EQ(p.variant_id, coal_variant_id(tx, ty, seed));
          } else {
            ++ore;
            EXPECT_EQ(p.resource_type, ore_is_copper(tx, ty, seed) ? "copper_ore" : "iron_ore");
            EXPECT_EQ(p.variant_id, ore_variant_id(tx, ty, seed));
            ore_types.insert(p.resource_type);
          }
          EXPECT_TRUE(p.variant_id >= 1 && p.variant_id <= 10);
        }
        EXPECT_LE(ore, 2);
        EXPECT_LE(coal, 2);
        if (coal > 0) {
          EXPECT_GT(ore, 0) << "coal only follows ore";
        }
        chunks_with_ore += ore > 0;
        chunks_with_coal += coal > 0;
      }
    }
    EXPECT_GT(chunks_with_ore, 0) << biome;
    EXPECT_GT(chunks_with_coal, 0) << biome;
    EXPECT_EQ(ore_types, (std::set<std::string>{"copper_ore", "iron_ore"})) << biome;
  }
}

TEST(UndergroundOre, NeedsEightCandidates) {
  const G gen(77);
  // Eight candidates give ratio 0.03125 and an ore chance of 0.10; pick a chunk
  // whose first draw passes, so only the candidate count decides.
  const int cx = chunk_with_first_draw(77, [](double d) { return d < 0.10; });
  Chunk eight = cave_chunk(cx, 0, 8);
  gen._generate_underground_entities(eight);
  ASSERT_FALSE(eight.entities.empty());
  // With 7 usable tiles the cave still has 17 floor tiles. Counting those with a rock corner would
  // pass the limit of eight and place ore.
  for (int open : {7, 1, 0}) {
    // The same cx is used as for the cave with eight, so the draw stays favourable and cannot be
    // the cause of the empty result.
    Chunk few = cave_chunk(cx, 0, open);
    gen._generate_underground_entities(few);
    EXPECT_TRUE(few.entities.empty()) << open << " candidates";
  }
}

TEST(UndergroundOre, FailedOreDrawMeansNoCoal) {
  const G gen(4242);
  // 60 candidates: ratio 0.234, ore chance 0.45, no second ore draw, and a coal
  // chance of 0.55 or more had the ore been placed.
  const int failing = chunk_with_first_draw(4242, [](double d) { return d >= 0.45; });
  Chunk none = cave_chunk(failing, 0, 60);
  gen._generate_underground_entities(none);
  EXPECT_TRUE(none.entities.empty());

  int with_coal = 0;
  for (int cx = 0; cx < 60; ++cx) {
    Chunk c = cave_chunk(cx, 0, 60);
    gen._generate_underground_entities(c);
    const bool has_ore = std::any_of(c.entities.begin(), c.entities.end(),
                                     [](const ResourceProposal& p) { return p.resource_type != "coal_ore"; });
    // Ore appears exactly when the first draw is below 0.45, which is checked in both directions
    // for each chunk.
    EXPECT_EQ(has_ore, first_draw(4242, cx, 0, 1) < 0.45) << cx;
    // With 60 usable tiles there is no second ore, so a chunk with more than one node must hold
    // coal.
    with_coal += c.entities.size() > 1;
  }
  EXPECT_GT(with_coal, 0);
}

TEST(UndergroundOre, RepeatableOnAStoredChunkAndNeverOnTheSurface) {
  const G gen(9);
  const int cx = chunk_with_first_draw(9, [](double d) { return d < 0.45; });
  Chunk c = cave_chunk(cx, 0, 100);
  gen._generate_underground_entities(c);
  ASSERT_FALSE(c.entities.empty());
  const auto first = c.entities;
  // Cleared so that the comparison sees the nodes of the second run alone.
  c.entities.clear();
  gen._generate_underground_entities(c);
  EXPECT_EQ(c.entities, first);

  Chunk surface = cave_chunk(cx, 0, 100);
  // Tiles and seed position are the same as before, so the layer is what stops the placement.
  surface.layer_id = 0;
  gen._generate_underground_entities(surface);
  EXPECT_TRUE(surface.entities.empty());
}

TEST(UndergroundOre, ChunkSeedWrapsIn32Bits) {
  // Hand-computed: (s * 1000003) ^ (cx * 73856093) ^ (cy * 19349663) ^ (layer * 83492791) ^ 2709260830 mod
  // 2^32.
  EXPECT_EQ(underground_chunk_seed(0, 0, 0, 0), 2709260830u);
  EXPECT_EQ(underground_chunk_seed(1, 0, 0, 1), (1000003u ^ 83492791u ^ 2709260830u));
  EXPECT_EQ(underground_chunk_seed(0, -1, 0, 0), (static_cast<std::uint32_t>(-73856093) ^ 2709260830u));
  // Unsigned products drop whatever exceeds 32 bits, and a negative coordinate enters as its value
  // modulo 2^32: -2 becomes 4294967294.
  EXPECT_EQ(underground_chunk_seed(2147483647, 3, -2, 1), (2147483647u * 1000003u) ^ (3u * 73856093u) ^
                                                              (static_cast<std::uint32_t>(-2) * 19349663u) ^
                                                              83492791u ^ 2709260830u);
}

}  // namespace
}  // namespace morevanth
