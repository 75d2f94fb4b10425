/*
 * Checks how terrain values at four corners become a tile id. parse_wang_metadata reads a JSON
 * tileset, reduce_wang_corners turns world values into a pattern of 0 (lower) and 1 (upper), and
 * match_wang_tile answers the id of the first tile with that pattern. Corners are listed NW, NE,
 * SW, SE. One test reads the shipped asset files, so a change to those can fail it as well as a
 * change to the code.
 */
#include "shared/wang_tiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace morevanth {
namespace {

// A file that cannot be opened gives an empty string, which the parser refuses with a reason, so a
// missing asset shows up at the assertion on the parsed tileset.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped sets number their sixteen corner tiles by the upper corners as
// bits NW 8, NE 4, SW 2, SE 1, followed by decorations that repeat the two plain
// patterns; the decorations must never win over the plain tiles.
TEST(WangTiles, ShippedTilesetSelectsTheTileOfTheReducedCorners) {
  for (const char* set : {"toxic_wasteland/wasteland_desert", "toxic_wasteland/water_wasteland",
                          "frozen_world/tundra_snow", "toxic_wasteland_underground/floor_rock"}) {
    std::string error;
    const auto tileset = parse_wang_metadata(
        read_text(std::string(MOREVANTH_SOURCE_DIR) + "/assets/biomes/" + set + "/metadata.json"), &error);
    ASSERT_TRUE(tileset) << set << ": " << error;
    struct Case {
      WangCorners world;
      const char* id;
    };
    // The ids follow from the reduced bits: {1, 2, 1, 2} becomes 0,1,0,1, which is 4 + 1 = "5",
    // and {3, 4, 2, 2} becomes 0,0,1,1, which is 2 + 1 = "3".
    const Case cases[] = {
        {{0, 0, 1, 1}, "3"},  {{1, 2, 1, 2}, "5"}, {{0, 2, 2, 2}, "7"}, {{1, 1, 1, 1}, "15"},
        {{2, 2, 2, 2}, "15"}, {{0, 0, 0, 0}, "0"}, {{1, 0, 0, 0}, "8"}, {{2, 1, 1, 1}, "8"},
        {{0, 1, 2, 0}, "6"},  {{1, 1, 2, 1}, "2"}, {{5, 0, 0, 0}, "8"}, {{3, 4, 2, 2}, "3"},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(match_wang_tile(*tileset, c.world), c.id)
          << set << " corners " << c.world[0] << c.world[1] << c.world[2] << c.world[3];
    }
    EXPECT_EQ(tileset->lower_id, "0");
    EXPECT_EQ(tileset->upper_id, "15");
  }
}

TEST(WangTiles, ReductionRules) {
  struct Case {
    WangCorners world, reduced;
  };
  // In these rows, once a corner is 0 the nonzero ones are upper, even -1 and 7. Without a 0, a
  // mixed set has only its 2s as upper, so {3, 2, 1, 2} gives 0,1,0,1; it is not a matter of being
  // above the smallest value. Four equal nonzero corners are all upper.
  const Case cases[] = {
      {{0, 0, 1, 1}, {0, 0, 1, 1}}, {{1, 2, 1, 2}, {0, 1, 0, 1}},  {{0, 2, 2, 2}, {0, 1, 1, 1}},
      {{1, 1, 1, 1}, {1, 1, 1, 1}}, {{2, 2, 2, 2}, {1, 1, 1, 1}},  {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{3, 2, 1, 2}, {0, 1, 0, 1}}, {{-1, 0, 7, 0}, {1, 0, 1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(reduce_wang_corners(c.world), c.reduced);
}

TEST(WangTiles, FirstMatchWinsUnreadableEntriesAreSkippedAndNoMatchGivesTheLowerBase) {
  const auto tileset = parse_wang_metadata(R"({
    "tileset_data": {"tiles": [
      {"id": "half", "corners": {"NW": "lower", "NE": "upper", "SW": "lower"}},
      {"id": "odd", "corners": {"NW": "lower", "NE": 1.5, "SW": "lower", "SE": "upper"}},
      {"id": "first", "corners": {"NW": "lower", "NE": "upper", "SW": "lower", "SE": "upper"}},
      {"id": 9, "corners": {"NW": "lower", "NE": "upper", "SW": "lower", "SE": "upper"}},
      {"id": 4, "corners": {"NW": "lower", "NE": "snow", "SW": 0, "SE": 1.0},
       "bounding_box": {"x": 32, "y": 64, "width": 32, "height": 32}},
      "not a tile",
      {"corners": {"NW": "lower", "NE": "lower", "SW": "lower", "SE": "lower"}}
    ]},
    "base_tile_ids": {"lower": 12, "upper": "top"}
  })");
  ASSERT_TRUE(tileset);
  // Tiles with unreadable corners stay in the list and keep their index, so tiles[2] is "first"
  // and tiles[4] is the one with the box.
  ASSERT_EQ(tileset->tiles.size(), 5u);  // the text entry and the one without an id are dropped
  // One bad corner voids the whole set: "half" lacks SE, and "odd" has 1.5 for NE.
  EXPECT_FALSE(tileset->tiles[0].corners);
  EXPECT_FALSE(tileset->tiles[1].corners);
  EXPECT_EQ(match_wang_tile(*tileset, {0, 1, 0, 1}), "first");
  // Any text but "lower" is upper and numbers are taken as they are.
  EXPECT_EQ(match_wang_tile(*tileset, {0, 1, 0, 2}), "first");
  EXPECT_EQ(match_wang_tile(*tileset, {0, 2, 0, 1}), "first");
  // No tile has the pattern 0,1,0,0, so the lower base id answers; the JSON number 12 comes back
  // as text.
  EXPECT_EQ(match_wang_tile(*tileset, {0, 1, 0, 0}), "12");
  ASSERT_TRUE(tileset->tiles[4].box);
  EXPECT_EQ(tileset->tiles[4].box->x, 32);
  EXPECT_EQ(tileset->tiles[4].box->height, 32);
  EXPECT_FALSE(tileset->tiles[2].box);
  EXPECT_EQ(tileset->lower_id, "12");
  EXPECT_EQ(tileset->upper_id, "top");
}

TEST(WangTiles, UnusableMetadataIsRefusedWithAReason) {
  const char* bad[] = {"", "[]", "{\"tileset_data\": {}}", "{\"tileset_data\": {\"tiles\": 3}}", "{not json"};
  for (const char* text : bad) {
    // A fresh string for each text, so a reason left by an earlier one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(parse_wang_metadata(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // Without base ids nothing falls back to a tile.
  const auto bare = parse_wang_metadata(R"({"tileset_data": {"tiles": []}})");
  // An empty tile list is accepted, unlike a missing one.
  ASSERT_TRUE(bare);
  EXPECT_EQ(match_wang_tile(*bare, {0, 0, 0, 0}), "");
}

}  // namespace
}  // namespace morevanth
