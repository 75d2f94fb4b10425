#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "server/entities/biome_loot.h"
#include "server/entities/resource_node.h"

namespace morevanth {
namespace {

const std::string kLootRoot = std::string(MOREVANTH_TEST_DATA_DIR) + "/entities";

std::map<std::string, std::int64_t> as_map(const DropList& drops) {
  std::map<std::string, std::int64_t> out;
  for (const auto& [id, qty] : drops) out[id] += qty;
  return out;
}

TEST(BiomeLoot, RollsBaseAndBonusDropsSkippingMalformedEntries) {
  BiomeLoot loot(kLootRoot);
  std::mt19937 rng(1);
  ResourceNode tree(0, 0, "tree", std::nullopt, "test_biome");
  // Every quantity in the fixture is fixed, so the roll is fully determined:
  // max below min counts as min, max defaults to min, chance >= 1 always drops,
  // chance 0 (also by default) never does.
  const DropList drops = tree.get_drops(loot, rng);
  const DropList want{{"resource_wood", 2},
                      {"resource_fiber", 1},
                      {"resource_resin", 4},
                      {"resource_seed", 1},
                      {"resource_apple", 2}};
  EXPECT_EQ(drops, want);
}

TEST(BiomeLoot, FallsBackToBuiltInDropsWhenEveryRollIsEmpty) {
  BiomeLoot loot(kLootRoot);
  std::mt19937 rng(7);
  ResourceNode tree(0, 0, "tree", std::nullopt, "zero_biome");
  for (int i = 0; i < 20; ++i) {
    const auto drops = as_map(tree.get_drops(loot, rng));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_GE(drops.at("resource_wood"), 5);
    EXPECT_LE(drops.at("resource_wood"), 10);
  }
}

TEST(BiomeLoot, NoTableMeansBuiltInDrops) {
  BiomeLoot loot(kLootRoot);
  std::mt19937 rng(3);
  struct Case {
    const char* type;
    std::optional<std::string> biome;
  };
  // No biome, a biome without a file, a type the file lacks, and a table that is not a map.
  for (const Case& c : {Case{"rock", std::nullopt}, Case{"rock", "no_such_biome"},
                        Case{"coal_ore", "test_biome"}, Case{"rock", "test_biome"}}) {
    ResourceNode node(0, 0, c.type, std::nullopt, c.biome);
    const auto drops = node.get_drops(loot, rng);
    ASSERT_FALSE(drops.empty()) << c.type;
    for (const auto& [id, qty] : drops) {
      EXPECT_EQ(id, node.drops[0].item_id);
      EXPECT_GE(qty, node.drops[0].min);
      EXPECT_LE(qty, node.drops[0].max);
    }
  }
}

TEST(BiomeLoot, UnknownResourceTypeDropsScrap) {
  BiomeLoot loot(kLootRoot);
  std::mt19937 rng(11);
  ResourceNode heap(0, 0, "mystery_heap");
  for (int i = 0; i < 20; ++i) {
    const auto drops = as_map(heap.get_drops(loot, rng));
    // The five scrap drops with a minimum of 1 always come.
    for (const char* id : {"resource_rusty_sheet_metal", "resource_rusty_rod", "resource_fasteners",
                           "resource_old_wire", "resource_circuits"}) {
      EXPECT_GE(drops.count(id), 1u) << id;
    }
    for (const auto& [id, qty] : drops) {
      const auto it = std::find_if(heap.drops.begin(), heap.drops.end(),
                                   [&](const DropRange& d) { return d.item_id == id; });
      ASSERT_NE(it, heap.drops.end()) << id;
      EXPECT_GE(qty, 1);
      EXPECT_LE(qty, it->max);
    }
  }
}

TEST(BiomeLoot, BrokenFilesWarnOnceAndMeanNoTables) {
  for (const char* biome : {"broken_biome", "array_biome"}) {
    BiomeLoot loot(kLootRoot);
    testing::internal::CaptureStdout();
    EXPECT_EQ(loot.find_table(biome, "tree"), nullptr);
    EXPECT_EQ(loot.find_table(biome, "tree"), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string prefix =
        "⚠️ Failed to load biome loot table " + kLootRoot + "/assets/biomes/" + biome + "/loot.json: ";
    EXPECT_EQ(out.find(prefix), 0u) << out;
    EXPECT_EQ(out.find(prefix, 1), std::string::npos) << "warned twice: " << out;
    EXPECT_EQ(loot.files_read(), 1);
  }
}

TEST(BiomeLoot, EveryUnreadableTextRaisesTheSameKindOfError) {
  // A number beyond the range of a double is refused by the JSON reader with an
  // error of its own kind; callers see one kind for every unreadable text.
  for (const char* text : {R"({"resources":{"tree":{"base_drops":[{"item":"a","min":2e370}]}}})",
                           R"({"resources":)", "[1]"}) {
    EXPECT_THROW(parse_loot_tables(text), std::runtime_error) << text;
  }
}

TEST(BiomeLoot, EachBiomeFileIsReadOncePerRunAndMissingFilesAreSilent) {
  BiomeLoot loot(kLootRoot);
  testing::internal::CaptureStdout();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(loot.find_table("test_biome", "tree"), nullptr);
    EXPECT_EQ(loot.find_table("test_biome", "coal_ore"), nullptr);
    EXPECT_EQ(loot.find_table("no_such_biome", "tree"), nullptr);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(loot.files_read(), 1);
}

TEST(BiomeLoot, BiomeIdsThatLeaveTheBiomeFolderAreNeverRead) {
  BiomeLoot loot(kLootRoot);
  // The first two would reach an existing loot file if they were used as paths.
  for (const char* id : {"../biomes/test_biome", "test_biome/../test_biome", "/etc", ".."}) {
    EXPECT_EQ(loot.find_table(id, "tree"), nullptr) << id;
  }
  EXPECT_EQ(loot.files_read(), 0);
}

TEST(RollDrops, BonusChanceBetweenZeroAndOneDropsSometimes) {
  LootTable table;
  table.base_drops.push_back({"resource_wood", 1, 1, 0.0});
  table.bonus_drops.push_back({"resource_seed", 1, 1, 0.5});
  std::mt19937 rng(5);
  int seeds = 0;
  const int rolls = 2000;
  for (int i = 0; i < rolls; ++i) seeds += as_map(roll_drops(&table, {}, rng)).count("resource_seed");
  // A fair coin lands within 800..1200 of 2000 throws far beyond any realistic doubt.
  EXPECT_GT(seeds, 800);
  EXPECT_LT(seeds, 1200);
}

TEST(RollDrops, QuantitiesCoverTheWholeRange) {
  const std::array<DropRange, 1> builtin{{{"resource_stone", 0, 3}}};
  std::mt19937 rng(9);
  std::map<std::int64_t, int> seen;
  int empty = 0;
  for (int i = 0; i < 400; ++i) {
    const DropList drops = roll_drops(nullptr, builtin, rng);
    if (drops.empty()) ++empty;  // a 0 is left out, not appended
    for (const auto& [id, qty] : drops) ++seen[qty];
  }
  EXPECT_GT(empty, 0);
  EXPECT_EQ(seen.size(), 3u);  // 1, 2 and 3
  EXPECT_EQ(seen.begin()->first, 1);
  EXPECT_EQ(seen.rbegin()->first, 3);
}

}  // namespace
}  // namespace morevanth
