#include "client/components/terrain/terrain_composer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "client/components/terrain/biome_terrain_config.h"
#include "terrain_test_biome.h"

namespace morevanth {
namespace {

using namespace morevanth::testing;

std::filesystem::path temp_root(const char* name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("morevanth_terrain_" + std::string(name) + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return write_test_biome(dir);
}

const std::filesystem::path kShippedBiomes =
    std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets" / "biomes";

bool all_pixels(const gfx::Image& img, gfx::Color c) {
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (!(img.pixel(x, y) == c)) return false;
    }
  }
  return !img.empty();
}

TEST(TerrainComposer, ShippedBiomesComposeEveryTupleTheirTerrainsCanShow) {
  struct Case {
    const char* biome;
    std::size_t transitions, uniform_tuples;
  };
  // Surface biomes have three terrains (78 mixed tuples), caves two (14).
  const Case cases[] = {{"toxic_wasteland", 78, 3},
                        {"frozen_world", 78, 3},
                        {"toxic_wasteland_underground", 14, 2},
                        {"frozen_world_underground", 14, 2}};
  for (const Case& c : cases) {
    TerrainComposer composer(kShippedBiomes);
    ASSERT_TRUE(composer.load_biome(c.biome)) << c.biome;
    const ComposedTerrain t = composer.compose_all(42);
    EXPECT_EQ(t.transitions.size(), c.transitions) << c.biome;
    EXPECT_EQ(t.variants.size(), c.uniform_tuples) << c.biome;
    for (const auto& [tuple, list] : t.variants) EXPECT_EQ(list.size(), 15u) << c.biome;
    for (const auto& [tuple, image] : t.transitions) {
      EXPECT_EQ(image.width, 32);
      EXPECT_EQ(image.height, 32);
    }
  }
}

TEST(TerrainComposer, SameSeedSamePixelsAndTheSeedMatters) {
  TerrainComposer a(kShippedBiomes), b(kShippedBiomes), c(kShippedBiomes);
  ASSERT_TRUE(a.load_biome("toxic_wasteland"));
  ASSERT_TRUE(b.load_biome("toxic_wasteland"));
  ASSERT_TRUE(c.load_biome("toxic_wasteland"));
  const ComposedTerrain ta = a.compose_all(12345), tb = b.compose_all(12345), tc = c.compose_all(999);
  std::size_t differing = 0;
  for (const auto& [tuple, list] : ta.variants) {
    for (std::size_t v = 0; v < list.size(); ++v) {
      EXPECT_EQ(list[v].rgba, tb.variants.at(tuple)[v].rgba);
      differing += list[v].rgba != tc.variants.at(tuple)[v].rgba ? 1 : 0;
    }
  }
  EXPECT_GT(differing, 0u);
  // Forced-off variants are the plain solid image whatever the seed.
  const TerrainTuple land{1, 1, 1, 1};
  EXPECT_EQ(ta.variants.at(land)[7].rgba, tc.variants.at(land)[7].rgba);
}

TEST(TerrainComposer, PlainTileOfAFailedSolidImageIsItsOwnSideNotTheUpperOne) {
  const auto root = temp_root("solid");
  TerrainComposer composer(root / "assets" / "biomes");
  ASSERT_TRUE(composer.load_biome("test_biome"));
  // Terrain 1 is the lower side of its primary set and its solid image is
  // missing: its plain tile is the set's lower base tile (all blue), not the
  // upper one (all red) that corner matching would give.
  const auto land = composer.compose({1, 1, 1, 1}, OverlayForcing::kOff, 1);
  ASSERT_TRUE(land);
  EXPECT_TRUE(all_pixels(*land, kLowerBlue));
  const auto sand = composer.compose({2, 2, 2, 2}, OverlayForcing::kOff, 1);
  ASSERT_TRUE(sand);
  EXPECT_TRUE(all_pixels(*sand, kUpperSolid));
  // Transitions take the first set holding every corner value.
  const auto mixed = composer.compose({0, 1, 1, 1}, OverlayForcing::kNotForced, std::nullopt);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->pixel(2, 2), kLowerBlue);
  EXPECT_EQ(mixed->pixel(20, 2), kUpperRed);
  EXPECT_FALSE(composer.compose({0, 2, 2, 2}, OverlayForcing::kNotForced, std::nullopt));
  std::filesystem::remove_all(root);
}

TEST(TerrainComposer, DecorationsNeverUseTheOpaqueBaseTilesAndFollowTheirRotations) {
  const auto root = temp_root("overlay");
  TerrainComposer composer(root / "assets" / "biomes");
  ASSERT_TRUE(composer.load_biome("test_biome"));
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    // The only lower decoration puts a green block at the top-left, unrotated
    // for water; the base tile 0 would turn the whole tile blue.
    const auto water = composer.compose({0, 0, 0, 0}, OverlayForcing::kOn, seed);
    ASSERT_TRUE(water);
    EXPECT_EQ(water->pixel(0, 0), kLowerDecoration) << seed;
    EXPECT_EQ(water->pixel(31, 31), kLowerSolid) << seed;
    // Sand turns its decoration 90 degrees counter-clockwise: the block moves
    // from the top-left to the bottom-left.
    const auto sand = composer.compose({2, 2, 2, 2}, OverlayForcing::kOn, seed);
    ASSERT_TRUE(sand);
    EXPECT_EQ(sand->pixel(0, 31), kUpperDecoration) << seed;
    EXPECT_EQ(sand->pixel(0, 0), kUpperSolid) << seed;
  }
  // Not forced: about half of the tiles get the decoration (coverage 0.5), the
  // same ones for the same seeds.
  int decorated = 0;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    const auto a = composer.compose({0, 0, 0, 0}, OverlayForcing::kNotForced, seed);
    const auto b = composer.compose({0, 0, 0, 0}, OverlayForcing::kNotForced, seed);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->rgba, b->rgba);
    decorated += a->pixel(0, 0) == kLowerDecoration ? 1 : 0;
  }
  EXPECT_GT(decorated, 60);
  EXPECT_LT(decorated, 140);
  std::filesystem::remove_all(root);
}

TEST(TerrainComposer, MissingConfigurationOrTilesetComposesNothing) {
  const auto root = temp_root("missing");
  TerrainComposer composer(root / "assets" / "biomes");
  EXPECT_FALSE(composer.load_biome("no_such_biome"));
  EXPECT_FALSE(composer.load_biome("../test_biome"));
  EXPECT_FALSE(composer.compose({0, 0, 1, 1}, OverlayForcing::kNotForced, std::nullopt));
  std::filesystem::remove(root / "assets" / "biomes" / "test_biome" / "water_land" / "metadata.json");
  ASSERT_TRUE(composer.load_biome("test_biome"));
  EXPECT_FALSE(composer.compose({0, 0, 1, 1}, OverlayForcing::kNotForced, std::nullopt));
  // The other set still serves its own terrains.
  EXPECT_TRUE(composer.compose({1, 2, 1, 2}, OverlayForcing::kNotForced, std::nullopt));
  std::filesystem::remove_all(root);
}

TEST(BiomeTerrainConfig, RotationSwitchAndUnsafeNames) {
  const auto config = parse_biome_terrain_config(R"({"terrain_layers": [
    {"id": 0, "tileset": "a", "rendering": {"random_rotation": false}},
    {"id": 0, "tileset": "b", "primary": true, "rendering": {"random_rotation": true}},
    {"id": 1, "tileset": "../up", "rendering": {"random_rotation": false, "file": "/etc/passwd"}},
    {"id": 2, "tileset": "c"},
    7
  ]})");
  ASSERT_TRUE(config);
  ASSERT_EQ(config->layers.size(), 4u);
  EXPECT_TRUE(terrain_random_rotation_enabled(&*config, 0));   // the primary entry decides
  EXPECT_FALSE(terrain_random_rotation_enabled(&*config, 1));  // the first entry decides
  EXPECT_TRUE(terrain_random_rotation_enabled(&*config, 2));   // missing means on
  EXPECT_TRUE(terrain_random_rotation_enabled(&*config, 9));
  EXPECT_TRUE(terrain_random_rotation_enabled(nullptr, 0));
  EXPECT_EQ(config->layers[2].tileset, "");
  EXPECT_EQ(config->layers[2].rendering.file, "");
  EXPECT_FALSE(parse_biome_terrain_config("[1]"));
}

}  // namespace
}  // namespace morevanth
