/*
 * Checks that an asset cache loads a file once per normalised path, remembers failures, and
 * reports its counters as text. The tests drive a real cache over a scratch directory, with a
 * loader that reads text files instead of decoding images. Loader calls and log lines are recorded
 * beside the cache, so a test can tell an answer from memory from a new load. The counters are
 * then compared with the requests the test made.
 */
#include "client/services/asset_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/client_services/scratch_dir.h"

namespace morevanth {
namespace {

using testing::ScratchDir;

struct FakeImage {
  std::string contents;
};

// A cache whose loader reads text files and counts its calls per path.
struct Rig {
  ScratchDir dir;
  std::map<std::string, int> loader_calls;
  std::vector<std::string> lines;
  // Declared last because its initialiser uses dir, and its two lambdas write to loader_calls and
  // lines through this. Those members must exist before the cache and outlive it.
  AssetCache<FakeImage> cache{"texture",
                              [this](const std::string& path) -> AssetCache<FakeImage>::LoadResult {
                                // Counted before the existence check, so a failed attempt counts
                                // as a call too.
                                ++loader_calls[path];
                                // A null asset marks the failure; the text beside it ends up in
                                // the log line after the path.
                                if (!std::filesystem::exists(path)) return {nullptr, "No such file"};
                                return {std::make_shared<FakeImage>(FakeImage{testing::read_text(path)}), ""};
                              },
                              dir.path(), [this](std::string_view line) { lines.emplace_back(line); }};
};

// Relative paths are joined to the root, and "." and ".." steps and doubled slashes are folded
// away. An absolute path ignores the root, and an empty path stays empty instead of turning into
// the root.
TEST(AssetPath, Normalisation) {
  const std::filesystem::path root = "/game";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"assets/a.png", "/game/assets/a.png"},
      {"assets/x/../a.png", "/game/assets/a.png"},
      {"./assets//a.png", "/game/assets/a.png"},
      {"/abs/./b/../c.png", "/abs/c.png"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize_asset_path(input, root), expected) << input;
  // A relative root is made absolute against the working directory.
  EXPECT_TRUE(std::filesystem::path(normalize_asset_path("a.png", "rel")).is_absolute());
}

TEST(AssetCache, OneLoadPerNormalisedPath) {
  Rig rig;
  rig.dir.write("assets/a.png", "A");
  const auto first = rig.cache.get("assets/a.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->contents, "A");
  // Comparing the pointers shows that the same object came back, not just equal contents.
  EXPECT_EQ(rig.cache.get("assets/sub/../a.png"), first);
  EXPECT_EQ(rig.cache.get((rig.dir.path() / "assets/a.png").string()), first);
  EXPECT_EQ(rig.loader_calls.size(), 1u);
  EXPECT_EQ(rig.loader_calls.begin()->second, 1);
  EXPECT_TRUE(rig.cache.contains("assets/./a.png"));

  // A forced reload reads the file again and replaces the entry.
  rig.dir.write("assets/a.png", "B");
  const auto reloaded = rig.cache.get("assets/a.png", true);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->contents, "B");
  EXPECT_EQ(first->contents, "A");  // holders of the old asset keep it
  // Two loads are the first get and the forced one; two hits are the other spellings of the path.
  // Neither contains() nor the forced reload counts as a hit.
  const AssetCacheStats stats = rig.cache.stats();
  EXPECT_EQ(stats.cached, 1u);
  EXPECT_EQ(stats.loads, 2u);
  EXPECT_EQ(stats.hits, 2u);
  EXPECT_EQ(stats.failures, 0u);
  EXPECT_TRUE(rig.lines.empty());
}

// Of 100 requests the first runs the loader and fails, and the other 99 are answered from the
// remembered failure, so there is one log line and not one per frame.
TEST(AssetCache, AFailedLoadIsRememberedNotRetried) {
  Rig rig;
  for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(rig.cache.get("assets/missing.png"), nullptr);
  // The loader and the log line both get the normalised absolute path, not the text the caller
  // passed.
  const std::string key = (rig.dir.path() / "assets/missing.png").string();
  EXPECT_EQ(rig.loader_calls[key], 1);
  ASSERT_EQ(rig.lines.size(), 1u);
  EXPECT_EQ(rig.lines[0], "❌ Failed to load texture " + key + ": No such file");
  EXPECT_TRUE(rig.cache.has_failed("assets/missing.png"));
  EXPECT_FALSE(rig.cache.contains("assets/missing.png"));

  AssetCacheStats stats = rig.cache.stats();
  EXPECT_EQ(stats.failures, 1u);
  EXPECT_EQ(stats.failure_hits, 99u);
  EXPECT_EQ(stats.failed_paths, 1u);
  EXPECT_EQ(stats.cached, 0u);

  // The file appears: a forced reload tries again and succeeds; so does a cleared cache.
  rig.dir.write("assets/missing.png", "now here");
  // Without the force flag the remembered failure would still answer, even though the file now
  // exists.
  ASSERT_NE(rig.cache.get("assets/missing.png", true), nullptr);
  EXPECT_FALSE(rig.cache.has_failed("assets/missing.png"));
  rig.cache.clear();
  EXPECT_FALSE(rig.cache.contains("assets/missing.png"));
  ASSERT_NE(rig.cache.get("assets/missing.png"), nullptr);
  // Three calls: the failure, the forced reload, and the load after clear(). The loads counter
  // below says 2 because it leaves out the failed one.
  EXPECT_EQ(rig.loader_calls[key], 3);
  stats = rig.cache.stats();
  EXPECT_EQ(stats.loads, 2u);  // counters survive clear()
  EXPECT_EQ(stats.failures, 1u);
}

TEST(AssetCache, OptionalAssetsAreSkippedSilently) {
  Rig rig;
  rig.dir.write("sounds/there.ogg", "S");
  // An absent file never reaches the loader here, so it leaves no failure and no log line.
  EXPECT_EQ(rig.cache.get_if_present("sounds/absent.ogg"), nullptr);
  EXPECT_EQ(rig.cache.get_if_present("sounds/absent.ogg"), nullptr);
  EXPECT_NE(rig.cache.get_if_present("sounds/there.ogg"), nullptr);
  EXPECT_TRUE(rig.lines.empty());
  EXPECT_EQ(rig.loader_calls.size(), 1u);  // only the present file was opened
  EXPECT_EQ(rig.cache.stats().failures, 0u);
}

TEST(AssetCache, StatsText) {
  AssetCacheStats none;
  EXPECT_EQ(format_asset_cache_stats("Textures", none),
            "   Textures:\n      Cached: 0\n      Total loads: 0\n      Cache hits: 0");
  // The hit rate is hits over hits plus loads: 9 / (9 + 3) = 75%. Failed requests stay out of it.
  // The rate and failure lines are left out above, where there is nothing to report.
  AssetCacheStats some{
      .cached = 3, .loads = 3, .hits = 9, .failures = 2, .failure_hits = 40, .failed_paths = 2};
  EXPECT_EQ(format_asset_cache_stats("Sounds", some),
            "   Sounds:\n      Cached: 3\n      Total loads: 3\n      Cache hits: 9\n      Hit rate: 75.0%\n"
            "      Failed loads: 2 (2 paths remembered, 40 repeated requests)");
  Rig rig;
  rig.dir.write("a.png", "A");
  rig.cache.get("a.png");
  rig.cache.get("a.png");
  EXPECT_NE(rig.cache.stats_text("Textures").find("Hit rate: 50.0%"), std::string::npos);
}

}  // namespace
}  // namespace morevanth
