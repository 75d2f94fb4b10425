/*
 * Checks world generation by building generators from fixed seeds, requesting chunks by position
 * and layer, and comparing them with a second generator, with neighbouring chunks or with direct
 * point sampling. The tests pin down three properties: chunks depend on seed and key but not on
 * request order, neighbouring edges share vertices, and the cache hands out one shared record per
 * key until it is evicted. Since records are shared, a write through one pointer shows up for
 * later callers, which the cache test uses as a marker.
 */
#include "server/world/world_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

#include "server/world/resource_variants.h"

namespace morevanth {
namespace {

using G = WorldGenerator;

// Repeats the biome draw from a fresh SeededRandom, trying seeds from 1 upwards. The loop has no
// other exit, so the name must be one of G::BIOMES.
std::int64_t seed_with_biome(std::string_view biome) {
  for (std::int64_t s = 1;; ++s) {
    if (SeededRandom(s).choice(G::BIOMES) == biome) return s;
  }
}

// Leaves out floors, walls and entities, so a record whose building layers were edited still
// matches a regenerated one; the cache test relies on that.
void expect_same_terrain(const Chunk& a, const Chunk& b) {
  EXPECT_EQ(a.tiles, b.tiles);
  EXPECT_EQ(a.tile_corners, b.tile_corners);
}

// Inverts the tile-centre formula: tile 0 has its centre at pixel 16 and tile -1 at -16, since
// (-16 - 16) / 32 = -1. An off-centre position is floored to some tile and then fails the caller's
// centre check.
int tile_x_of(const ResourceProposal& p) {
  return static_cast<int>(std::floor((p.x - 16) / 32.0));
}
int tile_y_of(const ResourceProposal& p) {
  return static_cast<int>(std::floor((p.y - 16) / 32.0));
}

TEST(WorldGenerator, ConstructionPrintsBiomeAndSeed) {
  // Capturing has to start before the constructor runs, because the constructor prints the lines
  // under test.
  testing::internal::CaptureStdout();
  const G gen(685866866);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("🌍 Selected biome: " + gen.biome_id + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("🌍 WorldGenerator initialized (seed: 685866866)\n"), std::string::npos) << out;
  EXPECT_EQ(gen.seed, 685866866);
}

TEST(WorldGenerator, BiomeIsAPureFunctionOfTheSeedAndBothOccur) {
  std::set<std::string> seen;
  for (std::int64_t s : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2147483647}) {
    const G a(s), b(s);
    EXPECT_EQ(a.biome_id, b.biome_id);
    EXPECT_TRUE(a.biome_id == "toxic_wasteland" || a.biome_id == "frozen_world") << a.biome_id;
    seen.insert(a.biome_id);
  }
  // Both biomes must turn up among the eleven seeds, so a draw stuck on one value fails here.
  EXPECT_EQ(seen.size(), 2u);
}

TEST(WorldGenerator, SameSeedSameTerrainWhateverTheOrder) {
  std::vector<std::tuple<int, int, int>> keys;
  for (int layer : {0, 1}) {
    for (int cy = -3; cy <= 3; ++cy) {
      for (int cx = -3; cx <= 3; ++cx) keys.emplace_back(layer, cx, cy);
    }
  }
  G forward(424242), backward(424242);
  // b gets its full size up front because it is filled from the back, while a grows in key order.
  std::vector<std::shared_ptr<Chunk>> a, b(keys.size());
  for (const auto& [layer, cx, cy] : keys) a.push_back(forward.generate_chunk(cx, cy, layer));
  // Testing before decrementing lets the unsigned index run from 97 down to 0 for the 98 keys and
  // stop there.
  for (std::size_t k = keys.size(); k-- > 0;) {
    const auto& [layer, cx, cy] = keys[k];
    b[k] = backward.generate_chunk(cx, cy, layer);
  }
  std::set<int> codes;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    expect_same_terrain(*a[k], *b[k]);
    EXPECT_EQ(a[k]->chunk_x, std::get<1>(keys[k]));
    EXPECT_EQ(a[k]->chunk_y, std::get<2>(keys[k]));
    EXPECT_EQ(a[k]->layer_id, std::get<0>(keys[k]));
    for (const auto& row : a[k]->tiles) codes.insert(row.begin(), row.end());
    // Resources (surface and underground) do not depend on the order either.
    EXPECT_EQ(a[k]->entities, b[k]->entities)
        << "layer " << a[k]->layer_id << " chunk " << a[k]->chunk_x << "," << a[k]->chunk_y;
  }
  EXPECT_GE(codes.size(), 2u) << "terrain should not be uniform over 49 chunks";
}

TEST(WorldGenerator, FreshChunkHasFullGridsAndEmptyBuildingLayers) {
  G gen(99);
  for (int layer : {0, 1}) {
    const auto c = gen.generate_chunk(2, -5, layer);
    // Assertions rather than expectations: the loop below indexes 16 rows and must not run on a
    // shorter grid.
    ASSERT_EQ(c->tiles.size(), 16u);
    ASSERT_EQ(c->tile_corners.size(), 16u);
    ASSERT_EQ(c->floor_tiles.size(), 16u);
    ASSERT_EQ(c->wall_tiles.size(), 16u);
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(c->floor_tiles[y], TileRow{});
      EXPECT_EQ(c->wall_tiles[y], TileRow{});
    }
    EXPECT_EQ(c->revision, 0);
  }
}

// Shared vertices of horizontally and vertically neighbouring chunks agree, on
// both layers, across the origin and far away.
TEST(WorldGenerator, NeighbouringChunksShareEdgeVertices) {
  G gen(2024);
  for (int layer : {0, 1}) {
    for (auto [cx, cy] : {std::pair{0, 0}, std::pair{-1, -1}, std::pair{-1, 0}, std::pair{37, -52}}) {
      const auto here = gen.generate_chunk(cx, cy, layer);
      const auto east = gen.generate_chunk(cx + 1, cy, layer);
      const auto north = gen.generate_chunk(cx, cy + 1, layer);
      for (int k = 0; k < 16; ++k) {
        // Rows come first in the index, so [k][15] is the eastern column and [15][k] the row that
        // borders chunk cy + 1. The south corners of that row are therefore the north corners of
        // row 0 in the next chunk.
        EXPECT_EQ(here->tile_corners[k][15].ne, east->tile_corners[k][0].nw);
        EXPECT_EQ(here->tile_corners[k][15].se, east->tile_corners[k][0].sw);
        EXPECT_EQ(here->tile_corners[15][k].sw, north->tile_corners[0][k].nw);
        EXPECT_EQ(here->tile_corners[15][k].se, north->tile_corners[0][k].ne);
      }
    }
  }
}

TEST(WorldGenerator, SurfaceTileIsLargestCornerAndMatchesPointSampling) {
  G gen(7);
  const auto c = gen.generate_chunk(-2, 3, 0);
  std::vector<double> xs, ys;
  // Sixteen tiles need 17 vertices a side, 289 in all. Chunk (-2, 3) starts at tile (-2 * 16, 3 *
  // 16) = (-32, 48).
  for (int j = 0; j <= 16; ++j) {
    for (int i = 0; i <= 16; ++i) {
      xs.push_back(-32 + i);
      ys.push_back(48 + j);
    }
  }
  const auto vertex = gen._generate_tiles_vectorized(xs, ys);
  ASSERT_EQ(vertex.size(), 289u);
  for (int ly = 0; ly < 16; ++ly) {
    for (int lx = 0; lx < 16; ++lx) {
      const TileCorners& k = c->tile_corners[ly][lx];
      EXPECT_EQ(c->tiles[ly][lx], std::max({k.nw, k.ne, k.sw, k.se}));
      // A vertex row is 17 wide, so the corners below are 17 further on. Tile lx = 3, ly = 2 gives
      // v = 37 and the vertices 37, 38, 54 and 55.
      const int v = ly * 17 + lx;
      EXPECT_EQ(k, (TileCorners{vertex[v], vertex[v + 1], vertex[v + 17], vertex[v + 18]}));
    }
  }
  // Fractional points work too and give valid codes.
  const std::vector<double> fx{0.5, -10.25, 1000.75}, fy{0.5, 3.5, -7.125};
  for (int code : gen._generate_tiles_vectorized(fx, fy)) EXPECT_TRUE(code >= 0 && code <= 2);
}

// Over a large area: every surface proposal sits on a tile with four equal,
// non-water corners, trees only on wasteland, at the tile centre, with a
// variant from the tile hash; water-dominated chunks only get the crystal.
TEST(WorldGenerator, SurfaceProposalsRespectTerrain) {
  for (std::string_view biome : G::BIOMES) {
    const std::int64_t seed = seed_with_biome(biome);
    G gen(seed);
    const std::string crystal = biome == "toxic_wasteland" ? "toxic_crystal" : "ice_crystal";
    std::set<std::string> types_seen;
    int water_dominated_with_crystal = 0;
    for (int cy = -15; cy < 15; ++cy) {
      for (int cx = -15; cx < 15; ++cx) {
        const auto c = gen.generate_chunk(cx, cy, 0);
        std::array<int, 3> count{};
        for (const auto& row : c->tiles) {
          for (int code : row) ++count[code];
        }
        // Water has to beat each other terrain, not hold a majority: 100 water tiles against 80
        // and 76 count as dominated, while a tie for first place does not.
        const bool water_dominated = count[0] > count[1] && count[0] > count[2];
        for (const auto& p : c->entities) {
          const int tx = tile_x_of(p), ty = tile_y_of(p);
          // Rebuilding the centre from the tile exposes off-centre positions: x = 50 maps to tile
          // 1, whose centre is 48.
          ASSERT_EQ(p.x, tx * 32 + 16);
          ASSERT_EQ(p.y, ty * 32 + 16);
          // Turns world tiles into chunk tiles; tile -3 in chunk -1 becomes 13. The range
          // assertion must precede the corner lookup, which uses these as indices.
          const int lx = tx - cx * 16, ly = ty - cy * 16;
          ASSERT_TRUE(lx >= 0 && lx < 16 && ly >= 0 && ly < 16) << p.resource_type;
          const TileCorners& k = c->tile_corners[ly][lx];
          EXPECT_TRUE(k.nw == k.ne && k.nw == k.sw && k.nw == k.se)
              << "differing corners at " << tx << "," << ty;
          EXPECT_NE(k.nw, G::TERRAIN_WATER);
          if (p.resource_type == "tree") {
            EXPECT_EQ(k.nw, G::TERRAIN_WASTELAND);
          }
          EXPECT_EQ(p.type, "resource");
          EXPECT_EQ(p.variant_id, surface_variant_id(tx, ty, seed));
          EXPECT_TRUE(p.biome_id.empty());
          if (water_dominated) {
            EXPECT_EQ(p.resource_type, crystal);
          }
          EXPECT_NE(p.resource_type, biome == "toxic_wasteland" ? "ice_crystal" : "toxic_crystal");
          types_seen.insert(p.resource_type);
        }
        if (water_dominated && !c->entities.empty()) ++water_dominated_with_crystal;
      }
    }
    // Set equality works both ways: each listed type has to occur somewhere in the 900 chunks, and
    // no other type may.
    EXPECT_EQ(types_seen, (std::set<std::string>{"tree", "rock", "scrap_pile", crystal})) << biome;
    // Without this, the crystal rule for water-dominated chunks could pass by never being
    // exercised.
    EXPECT_GT(water_dominated_with_crystal, 0) << biome;
  }
}

TEST(WorldGenerator, CacheReturnsTheSameRecordUntilEvicted) {
  G gen(5);
  const auto first = gen.generate_chunk(0, 0, 0);
  // Marks the record, so a later read shows whether the cache returned this object or a rebuilt
  // one.
  first->floor_tiles[3][4] = 17;
  EXPECT_EQ(gen.generate_chunk(0, 0, 0), first);
  EXPECT_EQ(gen.generate_chunk(0, 0, 0)->floor_tiles[3][4], 17);
  EXPECT_NE(gen.generate_chunk(0, 0, 1), first) << "layers are separate keys";

  // 199 more keys keep (0, 0, 0) cached; touching it makes it most recent.
  for (int k = 1; k < 199; ++k) gen.generate_chunk(k, 0, 0);
  EXPECT_EQ(gen.generate_chunk(0, 0, 0), first);
  for (int k = 199; k < 398; ++k) gen.generate_chunk(k, 0, 0);
  EXPECT_EQ(gen.generate_chunk(0, 0, 0), first) << "touched after the first fill";
  // The origin survived 199 new keys after its last touch; 200 new ones must push it out, which
  // fixes the capacity at 200. The shared_ptr in first keeps the old record alive for the
  // comparison.
  for (int k = 398; k < 598; ++k) gen.generate_chunk(k, 0, 0);
  const auto again = gen.generate_chunk(0, 0, 0);
  EXPECT_NE(again, first) << "least recently used entry evicted";
  expect_same_terrain(*again, *first);
  EXPECT_EQ(again->floor_tiles[3][4], 0);
}

TEST(WorldGenerator, ConcurrentCallersShareRecordsAndTerrain) {
  G shared(31337), reference(31337);
  std::vector<std::thread> workers;
  // Sized before the threads start, so each worker appends only to its own vector and needs no
  // lock.
  std::vector<std::vector<std::shared_ptr<Chunk>>> got(8);
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&, t] {
      for (int k = 0; k < 60; ++k) {
        // 7 shares no factor with 60, so k * 7 reaches each remainder once, and t * 13 only shifts
        // the starting point: thread 0 begins 0, 7, 14 and thread 1 begins 13, 20, 27.
        const int i = (k * 7 + t * 13) % 60;  // every thread walks the same 60 keys in its own order
        got[t].push_back(shared.generate_chunk(i % 10 - 5, i / 10 - 3, i % 2));
      }
    });
  }
  for (auto& w : workers) w.join();
  for (int t = 0; t < 8; ++t) {
    for (int k = 0; k < 60; ++k) {
      const int i = (k * 7 + t * 13) % 60;
      const auto expected = reference.generate_chunk(i % 10 - 5, i / 10 - 3, i % 2);
      expect_same_terrain(*got[t][k], *expected);
      // Sixty keys stay below the cache limit, so nothing is evicted and pointer equality shows
      // that threads asking for one key at the same time got one record.
      EXPECT_EQ(got[t][k], shared.generate_chunk(i % 10 - 5, i / 10 - 3, i % 2));
    }
  }
}

TEST(WorldGenerator, SpawnIsTheOrigin) {
  for (std::int64_t s : {0, 1, 123456789}) {
    const G gen(s);
    EXPECT_EQ(gen.get_spawn_position(), (std::pair{0.0, 0.0}));
  }
}

}  // namespace
}  // namespace morevanth
