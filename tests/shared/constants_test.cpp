/*
 * Pins shared constants and small lookups: tile properties with their fallbacks for unknown ids,
 * pixel to tile to chunk conversion, and server ranges measured against client ranges.
 */
#include "shared/constants.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

TEST(Smoke, SharedLibraryLinks) { EXPECT_EQ(VERSION, "0.1.0-alpha"); }

TEST(TileTable, LookupsAndUnknownIds) {
  EXPECT_EQ(get_tile_name(42), "Unknown Tile 42");
  EXPECT_EQ(get_tile_name(-1), "Unknown Tile -1");
  EXPECT_EQ(get_tile_name(7), "Sand");
  EXPECT_FALSE(is_tile_walkable(99));
  // An unknown id is not walkable, yet its speed multiplier is the neutral 1.0.
  EXPECT_DOUBLE_EQ(get_tile_speed_multiplier(99), 1.0);
  EXPECT_TRUE(is_tile_blocking_sight(TILE_VOID));
  EXPECT_FALSE(is_tile_blocking_sight(TILE_TOXIC_WATER));
  EXPECT_DOUBLE_EQ(get_tile_speed_multiplier(TILE_CONCRETE), 1.1);
}

TEST(Geometry, FloorDivisionPutsNegativePixelsInNegativeTiles) {
  struct Case {
    long long px, tile, chunk;
  };
  // Pixel -513 lies in tile -17 and chunk -2; division that truncates toward zero would give -16
  // and -1, merging it with its neighbours.
  for (const Case c : {Case{-1, -1, -1}, Case{511, 15, 0}, Case{512, 16, 1}, Case{-512, -16, -1}, Case{-513, -17, -2}}) {
    EXPECT_EQ(floor_div(c.px, TILE_SIZE), c.tile) << c.px;
    EXPECT_EQ(floor_div(floor_div(c.px, TILE_SIZE), CHUNK_SIZE), c.chunk) << c.px;
  }
}

TEST(Ranges, ServerNeverStricterThanClient) {
  EXPECT_GE(HARVEST_RANGE_SERVER, HARVEST_RANGE_CLIENT);
  EXPECT_GE(DRILL_PLACE_RANGE_SERVER, DRILL_PLACE_RANGE_CLIENT);
  EXPECT_GE(BUILD_PLACE_RANGE_SERVER, BUILD_PLACE_RANGE_CLIENT);
  EXPECT_GE(PICKUP_RANGE_SERVER, PICKUP_RANGE_CLIENT);
  EXPECT_EQ(color_hex("blood_red"), "#c1121f");
  EXPECT_EQ(color_hex("nope"), "");
}

}  // namespace
}  // namespace morevanth
