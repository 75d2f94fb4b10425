// The biome object loader on the shipped art and on small broken folders: the
// table the interaction rules pick from (size, horizon, alpha) and the lines a
// missing or broken file leaves.
#include "client/components/objects/biome_object_art.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_components/temp_asset_dir.h"

namespace morevanth {
namespace {

// Built from a path fixed at compile time, so the shipped art is found whatever folder the test is
// started in.
const std::filesystem::path kBiomes = std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets" / "biomes";

struct Loaded {
  BiomeObjectArt art;
  std::vector<std::string> lines;
};

// Runs the loader with a fresh image cache, so no picture or remembered failure passes from one
// call to the next. The cache and the loader share one log, which puts both kinds of message in
// lines in the order they came. The log refers to the local result, and nothing here keeps it
// after the return.
Loaded load(const std::filesystem::path& biomes, const std::string& biome,
            const std::vector<std::string>& types) {
  Loaded out;
  LogSink log = [&out](std::string_view line) { out.lines.emplace_back(line); };
  AssetCache<gfx::Image> images(
      "image",
      [](const std::string& path) {
        std::string error;
        auto image = gfx::load_image(path, &error);
        // A null image together with the error text is how this load function tells the cache
        // about a failure.
        if (!image) return AssetCache<gfx::Image>::LoadResult{nullptr, error};
        return AssetCache<gfx::Image>::LoadResult{std::make_shared<gfx::Image>(std::move(*image)), {}};
      },
      biomes, log);
  out.art = load_biome_object_art(biomes, biome, types, images, log);
  return out;
}

// Both texts must be in the same line. With b left out the second search matches at once, since an
// empty text is found in every string, so a alone decides.
bool has_line_with(const std::vector<std::string>& lines, const std::string& a, const std::string& b = {}) {
  for (const std::string& l : lines) {
    if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
  }
  return false;
}

TEST(BiomeObjectArtTest, ShippedToxicTreeHasItsSizeHorizonAndAlpha) {
  const Loaded loaded = load(kBiomes, "toxic_wasteland", biome_resource_types(kBiomes, "toxic_wasteland"));
  ResourceArtTable table;
  fill_resource_art(loaded.art, table);
  const ResourceArtInfo* tree = table.find("tree", 1);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->width, 192);
  EXPECT_EQ(tree->height, 192);
  ASSERT_TRUE(tree->horizon);
  EXPECT_DOUBLE_EQ(tree->horizon->x, 95.0);
  EXPECT_DOUBLE_EQ(tree->horizon->y, 174.0);
  // The alpha is the picture's, rows from the top: the corner is clear, and
  // every visible pixel of the file is visible in the table.
  const auto image = gfx::load_image((kBiomes / "toxic_wasteland/objects/trees/tree_01.png").string());
  ASSERT_TRUE(image);
  // One entry for each pixel, 192 * 192 = 36864, so the table can answer for every position of the
  // picture.
  ASSERT_EQ(tree->alpha.size(), 192u * 192u);
  EXPECT_FALSE(tree->visible_pixel(0, 0));
  int visible = 0;
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 192; ++x) {
      // Alpha must be above 10 to count as visible: 10 is still clear and 11 is visible. Faint
      // edge pixels therefore can't be picked.
      ASSERT_EQ(tree->visible_pixel(x, y), image->pixel(x, y).a > 10) << x << "," << y;
      visible += tree->visible_pixel(x, y) ? 1 : 0;
    }
  }
  // Keeps the comparison above from passing on an empty picture, where table and file would agree
  // that nothing is visible.
  EXPECT_GT(visible, 1000);
  // Plural folder names find the same entry; the biome's crystals are loaded too.
  EXPECT_EQ(table.find("trees", 1), tree);
  // Variants are numbered from 1, like the file names, not from 0.
  for (int v = 1; v <= 10; ++v) EXPECT_NE(table.find("toxic_crystal", v), nullptr) << v;
  EXPECT_EQ(table.find("ice_crystal", 1), nullptr);
  EXPECT_TRUE(has_line_with(loaded.lines, "Loaded 10 trees sprites", "toxic_wasteland"));
}

TEST(BiomeObjectArtTest, TypesOfABiomeDependOnItsFolders) {
  EXPECT_EQ(biome_resource_types(kBiomes, "toxic_wasteland"),
            (std::vector<std::string>{"tree", "rock", "scrap_pile", "toxic_crystal"}));
  // Surface biomes share tree, rock and scrap_pile and differ in their crystal. Underground ones
  // list ores, and a biome without a folder gives an empty list instead of an error.
  EXPECT_EQ(biome_resource_types(kBiomes, "frozen_world"),
            (std::vector<std::string>{"tree", "rock", "scrap_pile", "ice_crystal"}));
  EXPECT_EQ(biome_resource_types(kBiomes, "frozen_world_underground"),
            (std::vector<std::string>{"iron_ore", "copper_ore", "coal_ore"}));
  EXPECT_TRUE(biome_resource_types(kBiomes, "nowhere_underground").empty());

  // Coal lies in the underground biome with a tileset of horizon points only.
  const Loaded coal = load(kBiomes, "toxic_wasteland_underground", {"coal_ore"});
  ASSERT_EQ(coal.art.size(), 10u);
  EXPECT_EQ(coal.art.begin()->second.info.width, 48);
}

TEST(BiomeObjectArtTest, FolderNamesOfResourceTypes) {
  EXPECT_EQ(resource_object_folder("tree")->folder, "trees");
  EXPECT_EQ(resource_object_folder("tree")->prefix, "tree");
  EXPECT_EQ(resource_object_folder("coal_ore")->prefix, "coal_ore");
  // A plural name serves as its own folder, and dropping the final s gives the file prefix.
  // "mushroom" has no s to drop and gets no result, and a bare "s" would leave an empty prefix.
  EXPECT_EQ(resource_object_folder("mushrooms")->prefix, "mushroom");
  EXPECT_FALSE(resource_object_folder("mushroom"));
  EXPECT_FALSE(resource_object_folder("s"));
}

TEST(BiomeObjectArtTest, MissingAndBrokenFilesAreReportedAndLeftOut) {
  testing::TempAssetDir dir;
  const gfx::Image rock(10, 6, gfx::Color{1, 2, 3, 255});
  dir.write_png("test_biome/objects/rocks/rock_01.png", rock);
  dir.write_text("test_biome/objects/rocks/rock_02.png", "not a picture");
  dir.write_png("test_biome/objects/rocks/rock_03.png", rock);
  // The markup stops in the middle of an element. A tileset that can't be read costs the rocks
  // their horizon points, not their pictures.
  dir.write_text("test_biome/objects/rocks/rocks.tsx", "<tileset><tile id=\"1\"><objectgroup>");
  const Loaded loaded = load(dir.root(), "test_biome", {"rock", "tree", "mushroom"});

  // The two readable pictures, without horizons (the tileset is broken).
  ASSERT_EQ(loaded.art.size(), 2u);
  const auto first = loaded.art.find({"rock", 1});
  ASSERT_NE(first, loaded.art.end());
  EXPECT_EQ(first->second.info.width, 10);
  EXPECT_EQ(first->second.info.height, 6);
  EXPECT_FALSE(first->second.info.horizon);
  // A broken file leaves a gap and the later variants keep their numbers. Moving rock_03 up to 2
  // would make the table disagree with the file names.
  EXPECT_TRUE(loaded.art.contains({"rock", 3}));
  EXPECT_FALSE(loaded.art.contains({"rock", 2}));

  EXPECT_TRUE(has_line_with(loaded.lines, "Failed to load", "rock_02.png"));
  EXPECT_TRUE(has_line_with(loaded.lines, "Missing rock_04.png", "test_biome"));
  EXPECT_TRUE(has_line_with(loaded.lines, "Tileset of biome test_biome not read"));
  EXPECT_TRUE(has_line_with(loaded.lines, "Objects directory not found for biome test_biome"));
  // Each type in the list fails in its own way: rock has bad files, tree has no folder and
  // mushroom has no folder name. None of them stops the others from being handled.
  EXPECT_TRUE(has_line_with(loaded.lines, "Unknown resource type: mushroom"));
}

}  // namespace
}  // namespace morevanth
