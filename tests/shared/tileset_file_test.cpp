/*
 * Parses tileset XML, mostly from inline strings, and checks what is kept per tile: image size,
 * direction, collision outline and horizon point. A parameterised test covers how the outline is
 * chosen from a tile's objects, and table entries pair malformed input with the text its
 * TilesetError must contain. Two tests go through read_tileset_file, one on an asset in the source
 * tree and one on temporary files for the missing-file and size checks.
 */
#include "shared/tileset_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace morevanth {
namespace {

// Puts the objects into tile 7 of an otherwise minimal tileset; an empty string leaves an empty
// objectgroup.
std::string tileset_with_objects(const std::string& objects) {
  return R"(<?xml version="1.0"?><tileset name="t"><tile id="7"><objectgroup>)" + objects +
         "</objectgroup></tile></tileset>";
}

struct ShapeCase {
  // Becomes part of the test name, so it must be unique and hold nothing but letters, digits and
  // underscores.
  const char* name;
  std::string objects;
  // nullopt means the tile is still parsed but has no outline.
  std::optional<ShapePolygon> expected;
};

class FirstUsableObject : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FirstUsableObject, PicksTheFirstObjectThatYieldsAShape) {
  const TilesetData data = parse_tileset(tileset_with_objects(GetParam().objects));
  // Stops before at(7), which would throw if the tile were missing.
  ASSERT_EQ(data.tiles.count(7), 1u);
  EXPECT_EQ(data.tiles.at(7).collision, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Objects, FirstUsableObject,
    ::testing::Values(
        ShapeCase{"rectangle_corners_in_order", R"(<object id="1" x="10" y="100" width="40" height="20"/>)",
                  ShapePolygon{{10, 100}, {50, 100}, {50, 120}, {10, 120}}},
        ShapeCase{"polygon_points_are_relative_to_the_object",
                  R"(<object id="1" x="5.5" y="6"><polygon points="0,0 10,0 10,-4.25"/></object>)",
                  ShapePolygon{{5.5, 6}, {15.5, 6}, {15.5, 1.75}}},
        ShapeCase{"point_object_is_skipped",
                  R"(<object id="1" x="1" y="2"><point/></object>
                     <object id="2" x="0" y="0"><polygon points="1,1 9,1 9,9"/></object>)",
                  ShapePolygon{{1, 1}, {9, 1}, {9, 9}}},
        ShapeCase{"second_polygon_is_ignored",
                  R"(<object id="1"><polygon points="0,0 4,0 4,4"/></object>
                     <object id="2"><polygon points="10,10 20,10 20,20"/></object>)",
                  ShapePolygon{{0, 0}, {4, 0}, {4, 4}}},
        ShapeCase{"ellipse_polyline_and_tile_objects_give_no_shape",
                  R"(<object id="1" x="0" y="0" width="5" height="5"><ellipse/></object>
                     <object id="2" x="0" y="0"><polyline points="0,0 5,5"/></object>
                     <object id="3" gid="4" x="0" y="0" width="8" height="8"/>
                     <object id="4" x="2" y="3" width="1" height="2"/>)",
                  ShapePolygon{{2, 3}, {3, 3}, {3, 5}, {2, 5}}},
        ShapeCase{"empty_rectangle_and_two_point_polygon_give_no_shape",
                  R"(<object id="1" x="4" y="4"/><object id="2"><polygon points="0,0 1,1"/></object>)",
                  std::nullopt},
        ShapeCase{"no_objects", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A property's value may stand in its value attribute or as element text, and both must be read.
// An image without width and height counts as no image, and a missing direction is an empty string
// rather than an error.
TEST(TilesetFile, ReadsImageSizesAndDirections) {
  const TilesetData data = parse_tileset(R"(<tileset>
    <tile id="0"><properties><property name="kind" value="x"/><property name="direction" value="S"/></properties>
      <image width="64" height="48" source="a.png"/></tile>
    <tile id="2"><properties><property name="direction">N</property></properties></tile>
    <tile id="3"><image source="no_size.png"/></tile>
  </tileset>)");
  // Tiles are looked up by id, not position: ids 0, 2 and 3 give three entries with no filler for
  // 1.
  ASSERT_EQ(data.tiles.size(), 3u);
  EXPECT_EQ(data.tiles.at(0).image, (ImageSize{64, 48}));
  EXPECT_EQ(data.tiles.at(0).direction, "S");
  EXPECT_FALSE(data.tiles.at(2).image.has_value());
  EXPECT_EQ(data.tiles.at(2).direction, "N");
  EXPECT_FALSE(data.tiles.at(3).image.has_value());
  EXPECT_EQ(data.tiles.at(3).direction, "");
}

TEST(TilesetFile, ReadsTheHorizonPointBesideTheOutline) {
  const TilesetData data = parse_tileset(R"(<tileset>
    <tile id="1"><objectgroup>
      <object id="1" name="collision" x="10" y="20"><polygon points="0,0 4,0 4,4"/></object>
      <object id="2" name="horizon" x="95.5" y="174"><point/></object>
    </objectgroup></tile>
    <tile id="2"><objectgroup>
      <object id="2" name="horizon" x="3" y="4"><point/></object>
      <object id="3" name="collision" x="1" y="1" width="2" height="2"/>
    </objectgroup></tile>
    <tile id="3"><objectgroup><object id="1" x="1" y="1" width="2" height="2"/></objectgroup></tile>
  </tileset>)");
  // The point object never counts as an outline, wherever it stands.
  EXPECT_EQ(data.tiles.at(1).horizon, (ShapePoint{95.5, 174.0}));
  // Offsets 4,0 and 4,4 from the object at 10, 20 give 14, 20 and 14, 24.
  EXPECT_EQ(data.tiles.at(1).collision, (ShapePolygon{{10, 20}, {14, 20}, {14, 24}}));
  // Here the horizon object comes before the outline, so neither result may depend on their order.
  EXPECT_EQ(data.tiles.at(2).horizon, (ShapePoint{3.0, 4.0}));
  EXPECT_EQ(data.tiles.at(2).collision, (ShapePolygon{{1, 1}, {3, 1}, {3, 3}, {1, 3}}));
  EXPECT_FALSE(data.tiles.at(3).horizon.has_value());
  // 1e300 is a finite number, so the horizon must pass a range check as well as number parsing.
  EXPECT_THROW(parse_tileset(R"(<tileset><tile id="0"><objectgroup>
      <object name="horizon" x="1e300" y="0"><point/></object></objectgroup></tile></tileset>)"),
               TilesetError);
}

TEST(TilesetFile, ShippedTreesCarryOutlineAndHorizon) {
  // The path starts from a directory fixed at build time, so the test does not depend on the
  // working directory.
  const TilesetData data = read_tileset_file(std::filesystem::path(MOREVANTH_SOURCE_DIR) /
                                             "assets/biomes/toxic_wasteland/objects/trees/trees.tsx");
  // Without this, an empty tileset would skip the loop and pass.
  ASSERT_FALSE(data.tiles.empty());
  for (const auto& [id, tile] : data.tiles) {
    // Adds the tile id to any failure message inside the loop.
    SCOPED_TRACE(id);
    // Both ASSERTs guard the dereferences below, since reading an empty optional is undefined.
    ASSERT_TRUE(tile.horizon.has_value());
    ASSERT_TRUE(tile.collision.has_value());
    // The horizon lies on the ground line near the trunk's outline.
    EXPECT_NEAR(tile.horizon->y, (*tile.collision)[0].y, 4.0);
  }
}

TEST(TilesetFile, MalformedInputThrowsWithAReason) {
  // "nan" and "inf" are texts that common number parsers accept, yet they must be refused like
  // "abc". In the range cases 1e308 + 1e308 overflows to infinity, while 2e9 stays finite and is
  // still too far out.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<tileset><tile id=\"0\">", "XML error"},
      {"<map/>", "not a Tiled tileset"},
      {"<tileset><tile/></tileset>", "invalid id"},
      {"<tileset><tile id=\"-3\"/></tileset>", "invalid id"},
      {tileset_with_objects(R"(<object x="abc" y="0" width="1" height="1"/>)"), "'x' is not a number"},
      {tileset_with_objects(R"(<object x="nan" y="0" width="1" height="1"/>)"), "'x' is not a number"},
      {tileset_with_objects(R"(<object><polygon points="0,0 1;1 2,2"/></object>)"),
       "malformed polygon point"},
      {tileset_with_objects(R"(<object><polygon points="0,0 1,inf 2,2"/></object>)"),
       "malformed polygon point"},
      // Finite numbers whose sum with the object's position is not, and points far
      // beyond any tile image.
      {tileset_with_objects(R"(<object x="0" y="0"><polygon points="0,0 2e9,0 0,1"/></object>)"),
       "outside the range"},
      {tileset_with_objects(R"(<object x="1e308" y="0"><polygon points="0,0 1e308,0 0,1"/></object>)"),
       "outside the range"},
      {tileset_with_objects(R"(<object x="1e308" y="0" width="1e308" height="1"/>)"), "outside the range"},
  };
  for (const auto& [text, reason] : cases) {
    try {
      parse_tileset(text);
      // Reached when nothing was thrown. A different exception type is not caught below and fails
      // the test.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const TilesetError& e) {
      // Looks for the reason anywhere in the message, so the wording around it may change freely.
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
}

TEST(TilesetFile, RefusesMissingAndOversizedFiles) {
  // The process id keeps test programs running at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("mv_tileset_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_THROW(read_tileset_file(dir / "missing.tsx"), TilesetError);
  const auto big = dir / "big.tsx";
  // The temporary stream is closed at the end of this statement, so the text is on file before the
  // resize.
  std::ofstream(big) << "<tileset/>";
  // Grows the file to one byte over the limit without having to write that much content.
  std::filesystem::resize_file(big, MAX_TILESET_FILE_BYTES + 1);
  EXPECT_THROW(read_tileset_file(big), TilesetError);
  std::filesystem::resize_file(big, 0);
  std::ofstream(big) << "<tileset><tile id=\"1\"/></tileset>";
  // The same path reads normally once it is small again, which ties the refusal above to the
  // file's contents and size, not its location.
  EXPECT_EQ(read_tileset_file(big).tiles.size(), 1u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace morevanth
