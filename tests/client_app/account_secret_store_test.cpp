/*
 * Tests where the client keeps its account secrets and how it reads and extends that file. The
 * cases follow the path of a secret: choosing the configuration directory, turning an address into
 * a key, generating a value, then loading or creating the entry. The file tests work in their own
 * temporary directories and inspect the permission bits and text on disk as well as the returned
 * result.
 */
#include "client/app/account_secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>

#include "support/server_process.h"

namespace morevanth {
namespace {

unsigned file_mode(const std::filesystem::path& p) {
  struct stat info {};
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  EXPECT_EQ(::stat(p.c_str(), &info), 0);
  // The mask drops the file type bits, so a regular file with mode 0100600 compares equal to 0600.
  return info.st_mode & 0777;
}

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AccountSecret, ConfigDirFollowsXdgThenHome) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::optional<std::string> expected;
  };
  // XDG counts only if it is an absolute path; unset, empty or relative, it gives way to HOME. A
  // HOME that is not absolute leaves no directory at all.
  const std::vector<Case> cases = {
      {"/x/cfg", "/home/u", "/x/cfg/morevanth"},    {std::nullopt, "/home/u", "/home/u/.config/morevanth"},
      {"", "/home/u", "/home/u/.config/morevanth"}, {"relative/cfg", "/home/u", "/home/u/.config/morevanth"},
      {std::nullopt, std::nullopt, std::nullopt},   {std::nullopt, "not/absolute", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto dir = user_config_dir(c.xdg, c.home);
    if (c.expected) {
      ASSERT_TRUE(dir);
      EXPECT_EQ(dir->string(), *c.expected);
    } else {
      EXPECT_FALSE(dir);
    }
  }
}

TEST(AccountSecret, AddressKeysAreOneSafeWord) {
  EXPECT_EQ(account_address_key("LocalHost", 5555), "localhost:5555");
  // The brackets keep the colons of an IPv6 address apart from the one before the port.
  EXPECT_EQ(account_address_key("::1", 6000), "[::1]:6000");
  // A space separates key and secret in the file and a newline ends the entry, so both must be
  // encoded. Dots may stay, since the slashes around them are encoded.
  EXPECT_EQ(account_address_key("a b\n/../x", 1), "a%20b%0A%2F..%2Fx:1");
  // Unlike a host name, a path keeps its capitals, as paths may differ by case alone.
  EXPECT_EQ(account_local_world_key("/home/Ada/my game/"), "local:%2Fhome%2FAda%2Fmy%20game%2F");
  EXPECT_NE(account_local_world_key("/a"), account_local_world_key("/b"));
}

TEST(AccountSecret, NewSecretsAre64HexDigitsAndDiffer) {
  const std::string a = new_account_secret();
  const std::string b = new_account_secret();
  // regex_match has to cover the whole string, so extra characters before or after the 64 digits
  // fail too.
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{64}")));
  EXPECT_NE(a, b);
}

TEST(AccountSecret, OneSecretPerAddressKeptInAPrivateFile) {
  testing::TempDir dir;
  // Neither cfg nor morevanth exists yet, so the first call has to create the directories as well
  // as the file.
  const auto file = dir.path() / "cfg" / "morevanth" / std::string(ACCOUNT_SECRETS_FILE);
  const AccountSecretResult first = load_or_create_account_secret(file, "localhost:5555");
  ASSERT_TRUE(first.secret) << first.error;
  EXPECT_TRUE(first.created);
  EXPECT_EQ(file_mode(file), 0600u);
  EXPECT_EQ(file_mode(file.parent_path()), 0700u);

  const AccountSecretResult again = load_or_create_account_secret(file, "localhost:5555");
  ASSERT_TRUE(again.secret);
  EXPECT_FALSE(again.created);
  EXPECT_EQ(*again.secret, *first.secret);

  const AccountSecretResult other = load_or_create_account_secret(file, "localhost:6000");
  ASSERT_TRUE(other.secret);
  EXPECT_TRUE(other.created);
  EXPECT_NE(*other.secret, *first.secret);
  // Both entries are read again to show that adding the second left the first unchanged.
  EXPECT_EQ(*load_or_create_account_secret(file, "localhost:5555").secret, *first.secret);
  EXPECT_EQ(*load_or_create_account_secret(file, "localhost:6000").secret, *other.secret);
}

TEST(AccountSecret, WideModeIsNarrowedAndForeignLinesAreLeftAlone) {
  testing::TempDir dir;
  const auto file = dir.path() / "secrets.txt";
  const std::string good(64, 'a');
  {
    // The stream lives in its own block, so the text is flushed and the file closed before it is
    // loaded.
    std::ofstream out(file);
    out << "# kept by hand\n"
        << "garbage line without secret\n"
        << "short:1 abcd\n"
        << "known:1 " << good << "\n"
        << "nonl:2 " << std::string(64, 'b');  // no final newline
  }
  ::chmod(file.c_str(), 0644);
  const auto known = load_or_create_account_secret(file, "known:1");
  ASSERT_TRUE(known.secret) << known.error;
  EXPECT_EQ(*known.secret, good);
  // Looking up an existing secret is enough to narrow the mode from 0644.
  EXPECT_EQ(file_mode(file), 0600u);

  const auto nonl = load_or_create_account_secret(file, "nonl:2");
  EXPECT_EQ(*nonl.secret, std::string(64, 'b'));
  // A malformed secret is not used: a new one is appended on a line of its own.
  const auto shortened = load_or_create_account_secret(file, "short:1");
  ASSERT_TRUE(shortened.secret);
  EXPECT_TRUE(shortened.created);
  const std::string text = read_all(file);
  // rfind with position 0 can match only at the start, so this checks that the file still begins
  // with the handwritten lines.
  EXPECT_EQ(text.rfind("# kept by hand\ngarbage line without secret\nshort:1 abcd\n", 0), 0u);
  // The leading newline proves that the new entry was not glued to the unterminated last line.
  EXPECT_NE(text.find("\nshort:1 " + *shortened.secret + "\n"), std::string::npos);
}

TEST(AccountSecret, RefusesWhatIsNotARegularFile) {
  testing::TempDir dir;
  const auto target = dir.path() / "elsewhere";
  std::ofstream(target) << "x";
  const auto link = dir.path() / "secrets.txt";
  std::filesystem::create_symlink(target, link);
  // The link leads to a regular file and is still refused: the path itself must be one.
  const auto linked = load_or_create_account_secret(link, "a:1");
  EXPECT_FALSE(linked.secret);
  EXPECT_FALSE(linked.error.empty());
  std::filesystem::create_directory(dir.path() / "adir");
  EXPECT_FALSE(load_or_create_account_secret(dir.path() / "adir", "a:1").secret);
}

}  // namespace
}  // namespace morevanth
