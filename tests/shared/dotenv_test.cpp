/*
 * Follows .env text from parsing to its effect on an environment. The plain tests check the
 * parser's entries and problem messages and how the file's path is derived. The fixture tests
 * write a real file and load it into a map or into the process environment, where values already
 * present win and the return value counts the variables added.
 */
#include "shared/dotenv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace morevanth {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Gives each test its own directory, named by process id and test name, so that parallel runs do
// not share a .env file.
class DotenvFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("mv_dotenv_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path write(const std::string& text) {
    const auto path = dir_ / ".env";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path dir_;
};

TEST(Dotenv, ParsesNameValueLines) {
  // The cases cover a carriage return before the newline, a hash kept inside quotes but starting a
  // note outside them, a split at the first equals sign only, and a last line without a newline.
  const DotenvContents c = parse_dotenv(
      "# comment\n"
      "WORLD_SEED=ash dunes\r\n"
      "\n"
      "  STATE_UPDATE_RATE = 30  \n"
      "export MOREVANTH_ADMINS=alice,bob\n"
      "QUOTED=\"a # b\"\n"
      "SINGLE='x=y'\n"
      "TRAILING=value # note\n"
      "EMPTY=\n"
      "EQUALS=a=b");
  EXPECT_EQ(c.entries, (Entries{{"WORLD_SEED", "ash dunes"},
                                {"STATE_UPDATE_RATE", "30"},
                                {"MOREVANTH_ADMINS", "alice,bob"},
                                {"QUOTED", "a # b"},
                                {"SINGLE", "x=y"},
                                {"TRAILING", "value"},
                                {"EMPTY", ""},
                                {"EQUALS", "a=b"}}));
  EXPECT_TRUE(c.problems.empty());
}

TEST(Dotenv, ReportsAndSkipsBadLines) {
  // The explicit length 7 keeps the NUL and the "b" after it; built from the bare literal, the
  // string would end at "a".
  const DotenvContents c =
      parse_dotenv("GOOD=1\njust words\n1BAD=2\nBAD-NAME=3\n=4\n" + std::string("NUL=a\0b", 7) + "\nLAST=5");
  EXPECT_EQ(c.entries, (Entries{{"GOOD", "1"}, {"LAST", "5"}}));
  ASSERT_EQ(c.problems.size(), 5u);
  EXPECT_EQ(c.problems[0], "line 2 ignored: no NAME=value");
  EXPECT_EQ(c.problems[1], "line 3 ignored: '1BAD' is not a variable name");
  EXPECT_EQ(c.problems[4], "line 6 ignored: value contains a NUL byte");
}

TEST(Dotenv, FileNextToTheProgramsParentDirectory) {
  EXPECT_EQ(dotenv_path_for_program("/srv/morevanth/build/server"),
            std::filesystem::path("/srv/morevanth/.env"));
  const auto self = current_program_path("ignored");
  EXPECT_TRUE(self.is_absolute());
  // Ties the test to the name of its executable: renaming the test program breaks this check.
  EXPECT_EQ(self.filename(), "test_shared");
}

TEST_F(DotenvFile, ExistingValuesWinAndTheFirstLineOfANameCounts) {
  const auto path = write("WORLD_SEED=from_file\nSTATE_UPDATE_RATE=30\nSTATE_UPDATE_RATE=45\n");
  EnvironmentMap env{{"WORLD_SEED", "from_env"}};
  // Only STATE_UPDATE_RATE is added: WORLD_SEED is already set, and the second rate line finds the
  // first one's 30 in place.
  EXPECT_EQ(load_dotenv(path, env), 1);
  EXPECT_EQ(env.at("WORLD_SEED"), "from_env");
  EXPECT_EQ(env.at("STATE_UPDATE_RATE"), "30");
}

TEST_F(DotenvFile, SetVariablesAreEmptyToo) {
  // A variable set to an empty text is defined: the file does not replace it.
  const auto path = write("WORLD_SEED=from_file\n");
  EnvironmentMap env{{"WORLD_SEED", ""}};
  EXPECT_EQ(load_dotenv(path, env), 0);
  EXPECT_EQ(env.at("WORLD_SEED"), "");
}

TEST_F(DotenvFile, MissingFileChangesNothingAndPrintsNothing) {
  EnvironmentMap env;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(load_dotenv(dir_ / "absent.env", env), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(env.empty());
}

TEST_F(DotenvFile, BadLinesAndOversizedFilesAreReported) {
  auto path = write("OK=1\nnonsense\n");
  EnvironmentMap env;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(load_dotenv(path, env), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "⚠️  " + path.string() + ": line 2 ignored: no NAME=value\n");

  // One byte past the limit. The file still begins with the valid line OK=1, so an empty result
  // shows that the whole file was passed over.
  std::filesystem::resize_file(path, MAX_DOTENV_BYTES + 1);
  // Without this, OK from the first load would remain, and a count of 0 could merely mean that it
  // was already set.
  env.clear();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(load_dotenv(path, env), 0);
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              ::testing::HasSubstr("⚠️  Ignoring " + path.string()));
  EXPECT_TRUE(env.empty());
}

TEST_F(DotenvFile, ProcessEnvironmentKeepsItsOwnValues) {
  // Names private to this test, removed again at the end.
  const std::string pid = std::to_string(::getpid());
  const std::string kept = "MOREVANTH_TEST_KEPT_" + pid;
  const std::string added = "MOREVANTH_TEST_ADDED_" + pid;
  ASSERT_EQ(::setenv(kept.c_str(), "mine", 1), 0);
  const auto path = write(kept + "=file\n" + added + "=file\n");
  // With no map given, the process environment itself is changed, which is why both names are
  // unset afterwards.
  EXPECT_EQ(load_dotenv(path), 1);
  EXPECT_STREQ(std::getenv(kept.c_str()), "mine");
  EXPECT_STREQ(std::getenv(added.c_str()), "file");
  ::unsetenv(kept.c_str());
  ::unsetenv(added.c_str());
}

}  // namespace
}  // namespace morevanth
