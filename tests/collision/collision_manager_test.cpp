/*
 * Loads the fixture tilesets once into a shared CollisionManager and checks the printed report,
 * the stored outlines and image sizes, and the collision answers. Stored polygons keep the drawn
 * outline, while check_collision works on a copy shrunk by 5 px per side, so many probes sit in
 * the band between the two. World points are turned into image points first, with y flipped. Tests
 * that need missing or broken input, or raw outlines, build their own manager.
 */
#include "server/collision/collision_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace morevanth {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::filesystem::path DATA = std::filesystem::path(MOREVANTH_TEST_DATA_DIR) / "collision";

// Loads the fixture tilesets and keeps what was printed.
struct LoadedFixtures {
  CollisionManager manager;
  std::string biome_output;
  std::string building_output;
  // Biomes load before buildings, each under its own capture, because GoogleTest allows one stdout
  // capture at a time. Every CaptureStdout therefore needs its GetCapturedStdout before the next
  // one starts.
  LoadedFixtures() {
    ::testing::internal::CaptureStdout();
    manager.load_all_biomes(DATA / "biomes");
    biome_output = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    manager.load_building_assets(DATA / "building");
    building_output = ::testing::internal::GetCapturedStdout();
  }
};

class CollisionManagerFixtures : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the files are read a single time. The tests share the result
  // and reach the manager through a const reference, which keeps one test from changing what
  // another sees.
  static void SetUpTestSuite() { loaded_ = new LoadedFixtures(); }
  static void TearDownTestSuite() {
    delete loaded_;
    loaded_ = nullptr;
  }
  static const CollisionManager& manager() { return loaded_->manager; }
  static LoadedFixtures* loaded_;
};
LoadedFixtures* CollisionManagerFixtures::loaded_ = nullptr;

TEST_F(CollisionManagerFixtures, BiomeLoadingReportsShapesAndFailures) {
  const std::string& out = loaded_->biome_output;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(out.rfind("   📦 test_biome/trees: 5 shapes\n", 0), 0u) << out;
  EXPECT_THAT(out, HasSubstr("\n   ⚠️  Failed to load test_biome/rocks: XML error"));
  EXPECT_THAT(out, ::testing::EndsWith("\n✅ Collision: Loaded 5 collision shapes across 2 biomes\n"));
  // Exactly three lines: one tileset, one failure and the total. The broken rocks file adds no
  // shapes and does not stop the load.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
  // A directory without tilesets still gets an entry and counts towards the "2 biomes" in the
  // total, yet has_biome_data answers false for it.
  EXPECT_EQ(manager().collision_data().count("test_biome_underground"), 1u);
  EXPECT_TRUE(manager().has_biome_data("test_biome"));
  EXPECT_FALSE(manager().has_biome_data("test_biome_underground"));  // directory without tilesets
  EXPECT_FALSE(manager().has_biome_data("elsewhere"));
}

TEST_F(CollisionManagerFixtures, BuildingLoadingReportsWallsAndFurniture) {
  EXPECT_EQ(loaded_->building_output,
            "   📦 building/brick_wall: 2 shapes\n"
            "✅ Collision: Loaded 2 building collision shapes\n"
            "   📦 furniture/scrap_battery: 1 shapes\n"
            "   📦 furniture/scrap_chest: 4 shapes\n"
            "✅ Collision: Loaded 5 furniture collision shapes\n");
  // 5 biome shapes, 2 building shapes and 5 furniture shapes.
  EXPECT_EQ(manager().shape_count(), 12u);
}

TEST_F(CollisionManagerFixtures, RectangleBecomesAPolygonTestedShrunk) {
  const ShapePolygon* drawn = manager().get_collision_polygon("test_biome", "trees", 1);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(*drawn, (ShapePolygon{{10, 100}, {50, 100}, {50, 120}, {10, 120}}));
  const PreparedShape* test = manager().get_test_shape("test_biome", "trees", 1);
  ASSERT_NE(test, nullptr);
  // The drawn rectangle is 40 x 20; taking 5 px from each side leaves 30 x 10.
  EXPECT_DOUBLE_EQ(test->bounds().max_x - test->bounds().min_x, 30.0);
  EXPECT_DOUBLE_EQ(test->bounds().max_y - test->bounds().min_y, 10.0);
}

TEST_F(CollisionManagerFixtures, FirstUsableObjectPerTile) {
  EXPECT_EQ(*manager().get_collision_polygon("test_biome", "trees", 2),
            (ShapePolygon{{20, 30}, {50, 30}, {50, 60}}));
  EXPECT_EQ(*manager().get_collision_polygon("test_biome", "trees", 3),
            (ShapePolygon{{0, 0}, {20, 0}, {20, 20}, {0, 20}}));
  // Having an image is not enough to get an outline; the lookup then gives a null pointer, so
  // callers must check before dereferencing.
  EXPECT_EQ(manager().get_collision_polygon("test_biome", "trees", 5), nullptr);  // image only
}

TEST_F(CollisionManagerFixtures, DimensionsOfEveryTileWithAnImage) {
  EXPECT_EQ(manager().get_dimensions("test_biome", "trees", 0), (ImageSize{128, 192}));
  // Tile 5 has no collision outline, but its image size is still recorded.
  EXPECT_EQ(manager().get_dimensions("test_biome", "trees", 5), (ImageSize{96, 160}));
  EXPECT_EQ(manager().get_dimensions("building", "brick_wall", 1), (ImageSize{32, 64}));
  EXPECT_FALSE(manager().get_dimensions("test_biome", "rocks", 0).has_value());  // file failed
  EXPECT_FALSE(manager().get_dimensions("test_biome", "trees", 9).has_value());
}

TEST_F(CollisionManagerFixtures, SliverFallsBackToTheDrawnShape) {
  const PreparedShape* test = manager().get_test_shape("test_biome", "trees", 4);
  ASSERT_NE(test, nullptr);
  EXPECT_TRUE(test->is_unshrunk());
  // The sliver is 8 px wide, so removing 5 px from both sides would leave nothing. The full 8 x 60
  // drawing is used instead of dropping the obstacle.
  EXPECT_DOUBLE_EQ(test->area(), 8.0 * 60.0);
  // Image point (64, 130) is the sliver's middle; with the tree at the origin and
  // the default sprite geometry that is world (0, -34).
  EXPECT_TRUE(manager().check_collision(0, -34, "test_biome", "trees", 0, 0, 4));
}

TEST(CollisionGeometry, TreeImagePointMapping) {
  // The numbers fit x = (100 - 100) + 64 = 64 and y = 192 - ((104 - 200) + 96) = 192. Image y
  // grows downwards, so a larger world y gives a smaller image y.
  const ShapePoint local = world_to_image(100, 104, 100, 200, 64, 96, 192);
  EXPECT_DOUBLE_EQ(local.x, 64.0);
  EXPECT_DOUBLE_EQ(local.y, 192.0);
}

TEST_F(CollisionManagerFixtures, CheckCollisionUsesTheImageCoordinateFlip) {
  // Tile 0's trunk is drawn over image x 44..84, y 172..212 (tested as 49..79 x 177..207);
  // the world point (100, 104) is its image point (64, 192).
  EXPECT_TRUE(manager().check_collision(100, 104, "test_biome", "trees", 100, 200, 0));
  // Image y 206 lies below the 192 px image, so a hit here shows that outlines are not clipped to
  // the image.
  EXPECT_TRUE(manager().check_collision(100, 104 - 14, "test_biome", "trees", 100, 200, 0));   // image y 206
  // Image y 176 is inside the drawn trunk but 1 px outside the tested one, so this fails if the
  // unshrunk outline is used. The next line does the same for x, with 80 against a limit of 79.
  EXPECT_FALSE(manager().check_collision(100, 104 + 16, "test_biome", "trees", 100, 200, 0));  // image y 176
  EXPECT_FALSE(manager().check_collision(100 + 16, 104, "test_biome", "trees", 100, 200, 0));  // image x 80
  EXPECT_TRUE(manager().check_collision(100 - 14, 104, "test_biome", "trees", 100, 200, 0));   // image x 50
}

TEST_F(CollisionManagerFixtures, BoundaryPointDoesNotCollide) {
  // Tile 1 is tested as image x 15..45, y 105..115. With the tree at the origin,
  // image (15, 110) is world (-49, -14).
  EXPECT_FALSE(manager().check_collision(-49, -14, "test_biome", "trees", 0, 0, 1));
  // Image x 15.1, just past the edge that the line above touches.
  EXPECT_TRUE(manager().check_collision(-48.9, -14, "test_biome", "trees", 0, 0, 1));
  // This is the far y edge, which the half-open even-odd rule would count as inside. The collision
  // check has to reject all edges alike.
  EXPECT_FALSE(manager().check_collision(-34, -19, "test_biome", "trees", 0, 0, 1));  // image (30, 115)
}

TEST_F(CollisionManagerFixtures, UnknownShapesNeverCollide) {
  EXPECT_FALSE(manager().check_collision(0, 0, "nowhere", "trees", 0, 0, 0));
  EXPECT_FALSE(manager().check_collision(0, 0, "test_biome", "crystals", 0, 0, 0));
  // The same point and position hit tile 0, so the unknown tile number alone decides the answer.
  EXPECT_FALSE(manager().check_collision(100, 104, "test_biome", "trees", 100, 200, 77));
  EXPECT_FALSE(manager().check_collision(100, 104, "test_biome", "rocks", 100, 200, 0));
}

TEST_F(CollisionManagerFixtures, FurnitureDirections) {
  const std::pair<const char*, int> chest[] = {{"S", 0}, {"N", 1}, {"E", 2}, {"W", 3}};
  for (const auto& [direction, tile] : chest) {
    EXPECT_EQ(manager().furniture_tile("scrap_chest", direction), tile) << direction;
  }
  EXPECT_FALSE(manager().furniture_tile("scrap_chest", "NE").has_value());
  // The battery has a collision shape but no directions. Such furniture is left out of the map
  // instead of getting an empty entry.
  EXPECT_EQ(manager().furniture_direction_map().count("scrap_battery"), 0u);
  EXPECT_EQ(manager().furniture_direction_map().count("no_tileset"), 0u);
  // A chest facing east at (200, 300): its tile 2 spans image x 16..48, y 8..56.
  EXPECT_TRUE(manager().check_collision(200, 300, "furniture", "scrap_chest", 200, 300, 2, 32, 32, 64));
  // The chest is tested as image x 21..43. This point maps to x = 14 + 32 = 46, inside the drawing
  // but outside the tested shape.
  EXPECT_FALSE(manager().check_collision(200 + 14, 300, "furniture", "scrap_chest", 200, 300, 2, 32, 32, 64));
}

TEST(CollisionManagerMissing, MissingDirectoriesAndFilesPrintTheirLines) {
  CollisionManager manager;
  ::testing::internal::CaptureStdout();
  manager.load_all_biomes("no/such/biomes");
  manager.load_building_assets("no/such/building");
  const int loaded = manager.load_tileset("b", "trees", "no/such/file.tsx");
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Comparing the whole output also proves that load_tileset prints nothing for a missing file; it
  // only returns 0.
  EXPECT_EQ(out,
            "⚠️  Collision: Biomes directory not found: no/such/biomes\n"
            "⚠️  Collision: Building assets directory not found: no/such/building\n");
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(manager.shape_count(), 0u);
}

TEST(CollisionManagerMissing, BrokenFurnitureTilesetGivesNoShapesAndNoDirections) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const auto base = std::filesystem::temp_directory_path() / ("mv_coll_" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "furniture" / "scrap_furnace");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the manager reads it. A named stream would have to be closed first.
  std::ofstream(base / "furniture" / "scrap_furnace" / "scrap_furnace.tsx")
      << R"(<tileset><tile id="0"><properties><property name="direction" value="S"/></properties>)"
      << R"(<objectgroup><object x="1" y="zz" width="4" height="4"/></objectgroup></tile></tileset>)";
  CollisionManager manager;
  ::testing::internal::CaptureStdout();
  manager.load_building_assets(base);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(
      out,
      HasSubstr("   ⚠️  Failed to load furniture/scrap_furnace: tile 0: attribute 'y' is not a number"));
  EXPECT_THAT(out, Not(HasSubstr("✅")));
  // The tile's direction "S" is valid and comes before the bad number, yet it must not survive: a
  // tileset that fails contributes nothing at all.
  EXPECT_TRUE(manager.furniture_direction_map().empty());
  EXPECT_EQ(manager.shape_count(), 0u);
  // The checks above are EXPECTs, which do not leave the test on failure, so this cleanup is still
  // reached.
  std::filesystem::remove_all(base);
}

TEST(CollisionManagerRaw, PointInPolygonOnRawOutlines) {
  // The manager is const although the raw test fills a cache, so queries change hidden state.
  const CollisionManager manager;
  const ShapePolygon square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(manager.point_in_polygon(5, 5, square));
  EXPECT_FALSE(manager.point_in_polygon(0, 5, square));
  // On raw outlines the edge at x = 10 is inside and the one at x = 0 is not, unlike
  // check_collision, which rejects both.
  EXPECT_TRUE(manager.point_in_polygon(10, 5, square));
  // Three queries on one outline share a single cache entry.
  EXPECT_EQ(manager.polygon_cache_size(), 1u);
}

}  // namespace
}  // namespace morevanth
