/*
 * Checks how the directory containing "assets" is found by walking up from a start directory, and
 * how relative paths are resolved against it. The fixture builds a small tree under the system
 * temp directory, with assets at the top and a chain of nested directories below it. The final
 * test uses the real location of the test program instead of that tree.
 */
#include "shared/runtime_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace morevanth {
namespace {

namespace fs = std::filesystem;

class RuntimeRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name is part of the path, so tests of this fixture can run in parallel processes
    // without deleting each other's tree.
    base_ =
        fs::temp_directory_path() /
        ("morevanth_root_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an aborted earlier run may have left, such as a file named assets, which would
    // change the search.
    fs::remove_all(base_);
    fs::create_directories(base_ / "assets");
    // Exactly five levels below base_, the farthest start from which assets is still found; the
    // extra f makes six.
    deep_ = base_ / "a" / "b" / "c" / "d" / "e";
    fs::create_directories(deep_ / "f");
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
  fs::path deep_;
};

// The start directory itself is checked first and does not count as an ancestor.
TEST_F(RuntimeRoot, SearchesAtMostFiveAncestors) {
  EXPECT_EQ(find_runtime_root(base_), base_);
  EXPECT_EQ(find_runtime_root(base_ / "a"), base_);
  EXPECT_EQ(find_runtime_root(deep_), base_);              // five levels up
  EXPECT_EQ(find_runtime_root(deep_ / "f"), deep_ / "f");  // six: not found, start returned
}

TEST_F(RuntimeRoot, AFileNamedAssetsDoesNotCount) {
  {
    std::FILE* f = std::fopen((deep_ / "assets").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  EXPECT_EQ(find_runtime_root(deep_), base_);  // the file at e is skipped
}

TEST_F(RuntimeRoot, ResolvesRelativePathsAgainstTheRoot) {
  EXPECT_EQ(resolve_runtime_path("/etc/hostname", base_), "/etc/hostname");
  EXPECT_EQ(resolve_runtime_path("assets/recipes/crafting.json", base_),
            (base_ / "assets/recipes/crafting.json").string());
  // The path is normalised even though x does not exist under the root.
  EXPECT_EQ(resolve_runtime_path("x/../assets/./y.png", base_), (base_ / "assets/y.png").string());
  EXPECT_EQ(resolve_runtime_path("/abs/unchanged"), "/abs/unchanged");
  const std::string resolved = resolve_runtime_path("assets/z");
  // Without a root argument the result depends on where the program runs, so just its being
  // absolute is checked.
  EXPECT_TRUE(fs::path(resolved).is_absolute()) << resolved;
}

TEST(RuntimeRootOfThisProgram, FindsTheSourceTreeAssets) {
  const fs::path source = fs::weakly_canonical(MOREVANTH_SOURCE_DIR);
  const fs::path exe_dir = fs::weakly_canonical(executable_dir());
  const auto rel = exe_dir.lexically_relative(source);
  // A relative path that starts with ".." leaves the source tree. For sources in /s, a program in
  // /s/build gives "build" and counts as inside, while one in /t gives "../t".
  const bool inside = !rel.empty() && *rel.begin() != "..";
  if (!inside || !fs::is_directory(source / "assets")) GTEST_SKIP() << "build tree outside the sources";
  EXPECT_EQ(fs::weakly_canonical(get_runtime_root()), source);
}

}  // namespace
}  // namespace morevanth
