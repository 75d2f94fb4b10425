/*
 * Checks how client settings are found, parsed and turned into key bindings. The search test
 * passes a map as the environment, so its result does not depend on the machine's variables. The
 * file tests share a fixture that puts real files at three candidate paths in a scratch folder and
 * collects the log lines. The keybind tests feed JSON text straight to parse_settings and pass the
 * result on to get_keybind, with a small function supplying the codes of named keys.
 */
#include "client/services/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/services/capped_file.h"
#include "tests/client_services/recorded_lines.h"
#include "tests/client_services/scratch_dir.h"

namespace morevanth {
namespace {

using testing::ScratchDir;

using Lines = testing::RecordedLines;

TEST(SettingsSearch, Order) {
  struct Case {
    const char* name;
    EnvironmentMap env;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"xdg",
       {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}},
       {"/root/morevanth_settings.json", "/cwd/morevanth_settings.json", "/cfg/morevanth/settings.json"}},
      {"home",
       {{"HOME", "/home/u"}},
       {"/root/morevanth_settings.json", "/cwd/morevanth_settings.json",
        "/home/u/.config/morevanth/settings.json"}},
      {"empty xdg",
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
       {"/root/morevanth_settings.json", "/cwd/morevanth_settings.json",
        "/home/u/.config/morevanth/settings.json"}},
      {"relative xdg",
       {{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/home/u"}},
       {"/root/morevanth_settings.json", "/cwd/morevanth_settings.json",
        "/home/u/.config/morevanth/settings.json"}},
      {"neither", {}, {"/root/morevanth_settings.json", "/cwd/morevanth_settings.json"}},
  };
  for (const Case& c : cases) {
    const auto paths = settings_search_paths("/root", "/cwd", map_environment(c.env));
    std::vector<std::string> texts;
    for (const auto& p : paths) texts.push_back(p.string());
    EXPECT_EQ(texts, c.expected) << c.name;
  }
}

// The framework builds a new fixture for each test, so every test starts with an empty folder and
// an empty log.
class SettingsFiles : public ::testing::Test {
 protected:
  // Highest priority first, in the order the search test expects. None of the files exists until a
  // test writes it.
  std::vector<std::filesystem::path> paths() const {
    return {dir_.path() / "root" / "morevanth_settings.json", dir_.path() / "cwd" / "morevanth_settings.json",
            dir_.path() / "xdg" / "morevanth" / "settings.json"};
  }
  ScratchDir dir_;
  Lines log_;
};

TEST_F(SettingsFiles, FirstParsableFileWins) {
  // The root file is missing, so this second candidate wins. Its value is trimmed to "cs" and the
  // unknown key "extra" does no harm.
  dir_.write("cwd/morevanth_settings.json", R"({"language": " cs ", "extra": [1, 2]})");
  dir_.write("xdg/morevanth/settings.json", R"({"language": "de"})");
  ClientSettings settings = load_settings(paths(), log_.sink());
  EXPECT_EQ(settings.language, std::optional<std::string>("cs"));
  EXPECT_EQ(settings.source, paths()[1]);
  EXPECT_TRUE(log_.lines.empty());

  // The second load must read the disk again and let the new root file outrank the one found
  // before.
  dir_.write("root/morevanth_settings.json", R"({"language": "en"})");
  settings = load_settings(paths(), log_.sink());
  EXPECT_EQ(settings.language, std::optional<std::string>("en"));
  EXPECT_EQ(settings.source, paths()[0]);
}

TEST_F(SettingsFiles, NoFileGivesDefaults) {
  const ClientSettings settings = load_settings(paths(), log_.sink());
  EXPECT_FALSE(settings.language.has_value());
  // The settings hold only configured keys. Defaults such as "E" are filled in later by
  // get_keybinds.
  EXPECT_TRUE(settings.keybinds.empty());
  EXPECT_TRUE(settings.source.empty());
  EXPECT_TRUE(log_.lines.empty());
  EXPECT_EQ(get_keybinds(settings).at("interact"), "E");
}

TEST_F(SettingsFiles, BadFilesAreSkippedWithOneLineEach) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Seventy nested objects with matching braces are well-formed JSON, so only the depth can get
  // this text rejected.
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "{\"a\":";
  deep += "1";
  for (int i = 0; i < 70; ++i) deep += "}";
  // "array" and "text" are valid JSON without an object at the top. In "oversized" the padding
  // alone is MAX_CLIENT_FILE_BYTES long, so the rest pushes the file over the limit; if it were
  // parsed anyway, the language would be "cs" and not "de".
  const std::vector<Case> cases = {
      {"malformed", "{\"language\": \"cs\""},
      {"array", "[\"cs\"]"},
      {"text", "\"cs\""},
      {"empty", ""},
      {"too deep", deep},
      {"invalid utf-8", "{\"language\": \"\xff\xfe\"}"},
      {"oversized", "{\"language\": \"cs\", \"pad\": \"" + std::string(MAX_CLIENT_FILE_BYTES, ' ') + "\"}"},
  };
  // The cwd file stays missing: reaching "de" means the search went past both the bad file and the
  // gap, and the gap must not add a log line.
  dir_.write("xdg/morevanth/settings.json", R"({"language": "de"})");
  for (const Case& c : cases) {
    log_.lines.clear();
    dir_.write("root/morevanth_settings.json", c.text);
    const ClientSettings settings = load_settings(paths(), log_.sink());
    EXPECT_EQ(settings.language, std::optional<std::string>("de")) << c.name;
    // This has to stop the test on a mismatch, because the next check indexes lines[0].
    ASSERT_EQ(log_.lines.size(), 1u) << c.name;
    EXPECT_NE(log_.lines[0].find("root/morevanth_settings.json"), std::string::npos) << c.name;
  }
}

TEST_F(SettingsFiles, ADirectoryInPlaceOfTheFileIsAbsent) {
  // Creates a folder bearing the settings file's own name. Unlike a bad file, it is passed over
  // without a log line.
  std::filesystem::create_directories(paths()[0]);
  dir_.write("cwd/morevanth_settings.json", R"({"language": "cs"})");
  EXPECT_EQ(load_settings(paths(), log_.sink()).language, std::optional<std::string>("cs"));
  EXPECT_TRUE(log_.lines.empty());
}

// An unusable value costs only itself: the blank language is unset, and the empty, numeric and
// null keybinds take their defaults while "f" is kept as written. "jump" has no default and is
// dropped.
TEST(SettingsParse, LanguageAndKeybindValues) {
  const std::optional<ClientSettings> s = parse_settings(R"({
    "language": "   ",
    "keybinds": {"inventory": "", "knowledge": 7, "interact": "f", "crafting": null, "jump": "SPACE"}
  })");
  ASSERT_TRUE(s.has_value());
  EXPECT_FALSE(s->language.has_value());
  const auto keybinds = get_keybinds(*s);
  const std::map<std::string, std::string, std::less<>> expected = {
      {"inventory", "Q"}, {"knowledge", "I"}, {"interact", "f"}, {"crafting", "C"}};
  EXPECT_EQ(keybinds, expected);
  EXPECT_FALSE(parse_settings(R"({"language": 5})")->language.has_value());
  EXPECT_FALSE(parse_settings(R"({"keybinds": "f"})")->keybinds.size());
}

// The window layer's names for keys other than letters and digits (SDL's codes for these).
std::optional<std::int32_t> fake_key_lookup(std::string_view name) {
  // Only upper-case names match, so "tab" in the file gives 9 only if the name is upper-cased
  // before the lookup.
  if (name == "TAB") return 9;
  if (name == "SPACE") return 32;
  if (name == "F5") return 0x4000003E;
  if (name == "NONE") return 0;  // the framework's "unknown key"
  return std::nullopt;
}

TEST(Keybinds, NamesToCodesAndLabels) {
  struct Case {
    const char* configured;  // the interact key's text in the file; nullptr: not a text
    std::int32_t code;
    std::string label;
  };
  // Code and label are settled separately. "F" gives the lower-case code 'f' with the label "F";
  // "BOGUS" falls back to code 'e' but keeps its own label; a blank or non-text value takes both
  // from the default.
  const std::vector<Case> cases = {
      {"f", 'f', "F"},
      {"F", 'f', "F"},
      {" r ", 'r', "R"},
      {"5", '5', "5"},
      {"3", '3', "3"},
      {"tab", 9, "TAB"},
      {"f5", 0x4000003E, "F5"},
      {"BOGUS", 'e', "BOGUS"},
      {"none", 'e', "NONE"},
      {"  ", 'e', "E"},
      {"\xC5\xA1", 'e', "\xC5\xA1"},
      {nullptr, 'e', "E"},
  };
  for (const Case& c : cases) {
    // A null entry becomes the bare number 5, whereas the configured "5" is quoted and means the
    // digit key.
    const std::string value = c.configured ? "\"" + std::string(c.configured) + "\"" : "5";
    const std::optional<ClientSettings> s = parse_settings(R"({"keybinds": {"interact": )" + value + "}}");
    ASSERT_TRUE(s.has_value());
    const Keybind key = get_keybind("interact", *s, fake_key_lookup);
    EXPECT_EQ(key.code, c.code) << (c.configured ? c.configured : "5");
    EXPECT_EQ(key.label, c.label) << (c.configured ? c.configured : "5");
  }
}

TEST(Keybinds, DefaultsAndUnknownActions) {
  const ClientSettings none;
  const std::vector<std::pair<std::string, std::int32_t>> defaults = {
      {"inventory", 'q'}, {"knowledge", 'i'}, {"interact", 'e'}, {"crafting", 'c'}};
  for (const auto& [action, code] : defaults) {
    const Keybind key = get_keybind(action, none);
    EXPECT_EQ(key.code, code) << action;
    // Turns the lower-case code into its capital: 'q' is 113, and 113 - 97 + 65 is 81, 'Q'.
    EXPECT_EQ(key.label, std::string(1, static_cast<char>(code - 'a' + 'A'))) << action;
  }
  const Keybind unknown = get_keybind("jump", none, fake_key_lookup);
  // An action with no default yields code 0 and an empty label, even with a lookup at hand.
  EXPECT_EQ(unknown.code, 0);
  EXPECT_EQ(unknown.label, "");
  // A name without a lookup function is no key.
  const Keybind tab = get_keybind("interact", *parse_settings(R"({"keybinds": {"interact": "tab"}})"));
  EXPECT_EQ(tab.code, 'e');
  EXPECT_EQ(tab.label, "TAB");
  // An over-long name is not a key name: the default stays.
  const std::string long_name(MAX_KEY_NAME_BYTES + 1, 'k');
  const Keybind too_long =
      get_keybind("interact", *parse_settings(R"({"keybinds": {"interact": ")" + long_name + "\"}}"));
  EXPECT_EQ(too_long.code, 'e');
  // Unlike "tab" above, the rejected name does not survive as the label either.
  EXPECT_EQ(too_long.label, "E");
}

}  // namespace
}  // namespace morevanth
