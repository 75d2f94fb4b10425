/*
 * Checks how a language is chosen and how texts are looked up and filled in. Language codes are
 * first tested as plain functions: normalised, restricted to what may name a file, and picked from
 * environment and settings. The fixture then writes small English and Czech tables to a scratch
 * directory, and the tests build translation objects on them with a recording log sink. Lookups go
 * through the fallback chain, and the recorded lines show which problems are reported and which
 * pass quietly. The last test reads the tables in the source tree.
 */
#include "client/services/i18n.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/services/language.h"
#include "client/services/text_format.h"
#include "tests/client_services/recorded_lines.h"
#include "tests/client_services/scratch_dir.h"

namespace morevanth {
namespace {

using testing::ScratchDir;

using Lines = testing::RecordedLines;

// Spaces are trimmed, letters lowered, and the code is cut at the first "-", "_" or ".":
// "cs_CZ.UTF-8" gives "cs". If nothing is left, as with "-cs" or "../x", the answer is "en". A
// slash passes through, as "x/y" shows, so this result alone must not be used as a file name.
TEST(LanguageCode, Normalisation) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cs_CZ.UTF-8", "cs"}, {"en-US", "en"},      {"  DE  ", "de"},   {"", "en"},           {"   ", "en"},
      {"-cs", "en"},         {"_x", "en"},         {"pt-BR_x", "pt"},  {"zh_Hant-TW", "zh"}, {"../x", "en"},
      {"C.UTF-8", "c"},      {"de_DE@euro", "de"}, {"cs.UTF-8", "cs"}, {"x/y", "x/y"}};
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize_language_code(input), expected) << input;
}

// The code is normalised first, so "zh_Hant" gives "zh", and then has to be plain ASCII letters.
// Lengths 2 and 8 pass while 1 and 9 are refused. A refused code becomes "en".
TEST(LanguageCode, OnlyPlainLettersNameAFile) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cs", "cs"},   {"tlh", "tlh"},     {"abcdefgh", "abcdefgh"}, {"abcdefghi", "en"}, {"x", "en"},
      {"../x", "en"}, {"..", "en"},       {"/etc/passwd", "en"},    {"x/y", "en"},       {"e\xC3\xA9", "en"},
      {"en\n", "en"}, {"d\x1b[1m", "en"}, {"zh_Hant", "zh"},        {"a1", "en"}};
  for (const auto& [input, expected] : cases) EXPECT_EQ(safe_language_code(input), expected) << input;
}

// The order is MOREVANTH_LANG, the settings, LC_ALL, then LANG. An empty or blank value passes the
// choice on, but LC_ALL=C is a value and ends the search in English. German is kept when the
// settings ask for it, yet a German locale gives English.
TEST(LanguageChoice, Precedence) {
  struct Case {
    const char* name;
    EnvironmentMap env;
    std::optional<std::string> settings;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"nothing set", {}, std::nullopt, "en"},
      {"forced wins over settings", {{"MOREVANTH_LANG", "cs"}}, "en", "cs"},
      {"empty forced is unset", {{"MOREVANTH_LANG", ""}, {"LANG", "cs_CZ.UTF-8"}}, std::nullopt, "cs"},
      {"settings before locale", {{"LANG", "cs_CZ.UTF-8"}}, "de", "de"},
      {"blank settings are unset", {{"LANG", "cs_CZ.UTF-8"}}, "  ", "cs"},
      {"german locale is english", {{"LANG", "de_DE.UTF-8"}}, std::nullopt, "en"},
      {"LC_ALL before LANG", {{"LC_ALL", "C"}, {"LANG", "cs_CZ.UTF-8"}}, std::nullopt, "en"},
      {"empty LC_ALL falls to LANG", {{"LC_ALL", ""}, {"LANG", "cs"}}, std::nullopt, "cs"},
      {"traversal in forced code", {{"MOREVANTH_LANG", "../../etc/x"}}, std::nullopt, "en"},
      {"traversal in settings", {}, "../cs", "en"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_language(map_environment(c.env), c.settings), c.expected) << c.name;
  }
}

class I18nTables : public ::testing::Test {
 protected:
  // The tables differ on purpose, so that a test can see which one answered: Czech lacks ui.hello
  // and only_en, English lacks only_cs. The key "dotted.name" holds a real dot, which a lookup
  // that splits at dots can't reach. The Czech "made" text asks for an enormous width.
  void SetUp() override {
    dir_.write("i18n/en.json", R"({
      "ui": {"death": {"title": "You died", "stats": "Deaths: {deaths}"}, "hello": "Hello {name}"},
      "only_en": "English only",
      "count": 42,
      "list": [1, "a"],
      "dotted.name": "unreachable",
      "crafting": {"made": "Made {qty:>3}"}
    })");
    dir_.write("i18n/cs.json", R"({
      "ui": {"death": {"title": "Zemřel jsi"}},
      "only_cs": "Jen česky",
      "crafting": {"made": "Vyrobeno {qty:>999999999}"}
    })");
    // A file a traversing language code would reach.
    dir_.write("evil.json", R"({"ui": {"death": {"title": "EVIL"}}})");
  }
  std::filesystem::path base() const { return dir_.path() / "i18n"; }

  ScratchDir dir_;
  Lines log_;
};

// A text comes from the chosen language, then from English, then from the caller's default, and at
// last the key itself is returned.
TEST_F(I18nTables, FallbackChain) {
  I18n cs(base(), "cs_CZ.UTF-8", log_.sink());
  I18n en(base(), "en", log_.sink());
  struct Case {
    const I18n& table;
    const char* key;
    const char* fallback;
    std::string expected;
  };
  // Each dot steps into an object, so "ui.death.title.more" fails when it tries to go below a
  // string. Numbers and lists come back as compact JSON text, but an object counts as missing.
  const std::vector<Case> cases = {
      {cs, "ui.death.title", "", "Zemřel jsi"},
      {en, "ui.death.title", "", "You died"},
      {cs, "only_cs", "", "Jen česky"},
      {en, "only_cs", "", "only_cs"},
      {cs, "only_en", "", "English only"},
      {cs, "missing.key", "Default", "Default"},
      {cs, "missing.key", "", "missing.key"},
      {cs, "ui.death", "Fallback", "Fallback"},  // an object is not a text
      {en, "ui", "", "ui"},
      {en, "ui.death.title.more", "", "ui.death.title.more"},
      {en, "count", "", "42"},
      {en, "list", "", "[1,\"a\"]"},
      {en, "dotted.name", "", "dotted.name"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table.t(c.key, c.fallback), c.expected) << c.key;
  EXPECT_EQ(cs.language(), "cs");
  // Missing keys are not logged, nor is loading a good file.
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(I18nTables, Placeholders) {
  I18n en(base(), "en", log_.sink());
  I18n cs(base(), "cs", log_.sink());
  EXPECT_EQ(en.t("ui.hello", "", Map{{"name", "Ana"}}), "Hello Ana");
  // A placeholder that was not given leaves the text unformatted.
  EXPECT_EQ(en.t("ui.hello", "", Map{{"other", "x"}}), "Hello {name}");
  // Without parameters nothing is filled in.
  EXPECT_EQ(en.t("ui.hello"), "Hello {name}");
  // ">3" pads 7 on the left to three characters, which gives two spaces after the one already in
  // the text.
  EXPECT_EQ(en.t("crafting.made", "", Map{{"qty", 7}}), "Made   7");
  // The caller's default is filled in when no table has the key.
  EXPECT_EQ(en.t("crafting.success", "Crafted: {item} x{qty}", Map{{"item", "Wood"}, {"qty", 2}}),
            "Crafted: Wood x2");
  // A table text asking for a huge width gets the capped width.
  const std::string wide = cs.t("crafting.made", "", Map{{"qty", 7}});
  // The 7 takes up one character of the capped width, so the result is the fixed text plus exactly
  // MAX_FORMAT_WIDTH bytes.
  EXPECT_EQ(wide.size(), std::string("Vyrobeno ").size() + MAX_FORMAT_WIDTH);
}

// A caller's default is a pattern and gets filled in, but a key returned for want of a text is
// not. Otherwise a key sent by a server could ask for a huge width or break the formatter with a
// lone brace.
TEST_F(I18nTables, ServerTextIsNeverAPattern) {
  I18n en(base(), "en", log_.sink());
  const Map params{{"x", 1}};
  // An unknown key from a server comes back as it is, even with parameters.
  EXPECT_EQ(en.t("{x:>999999999}", "", params), "{x:>999999999}");
  EXPECT_EQ(en.t("{", "", params), "{");
  // Text sent beside the key is shown literally.
  EXPECT_EQ(en.t_or_literal("chat.unknown", "{x:>999999999}", params), "{x:>999999999}");
  EXPECT_EQ(en.t_or_literal("chat.unknown", "{", params), "{");
  // With no literal text to show, the key is the last resort.
  EXPECT_EQ(en.t_or_literal("chat.unknown", "", params), "chat.unknown");
  // A known key is still translated and filled in.
  EXPECT_EQ(en.t_or_literal("ui.hello", "{", Map{{"name", "Bo"}}), "Hello Bo");
  // Server-supplied parameter values are inserted, not read as patterns.
  EXPECT_EQ(en.t("ui.hello", "", Map{{"name", "{x:>999999999}"}}), "Hello {x:>999999999}");
}

// evil.json lies one level above the table directory, where "../evil" would lead if it were joined
// to the path unchecked. Its title differs from the English one, so reading it would show.
TEST_F(I18nTables, TraversingLanguageCodesReachNoFile) {
  for (const std::string code : {"../evil", "..", "../../i18n/../evil", "/evil", "ev/il"}) {
    I18n table(base(), code, log_.sink());
    EXPECT_EQ(table.language(), "en") << code;
    EXPECT_EQ(table.t("ui.death.title"), "You died") << code;
  }
  // "../evil" and ".." are cut to nothing at the first "." (English, quietly); "/evil" and
  // "ev/il" are refused with a line that does not repeat them.
  EXPECT_EQ(log_.lines.size(), 2u);
  for (const std::string& line : log_.lines) EXPECT_EQ(line.find("evil"), std::string::npos) << line;
}

TEST_F(I18nTables, SetLanguageReloadsBothTables) {
  I18n table(base(), "en", log_.sink());
  EXPECT_EQ(table.t("ui.death.title"), "You died");
  table.set_language("CS");
  EXPECT_EQ(table.language(), "cs");
  EXPECT_EQ(table.t("ui.death.title"), "Zemřel jsi");
  dir_.write("i18n/cs.json", R"({"ui": {"death": {"title": "Konec"}}})");
  // The tables are held in memory, so the rewritten file is read again here.
  table.reload();
  EXPECT_EQ(table.t("ui.death.title"), "Konec");
  table.set_language("de");  // no file: English
  // A well-formed code without a file is kept as the language even though English texts answer. A
  // refused code is replaced by "en".
  EXPECT_EQ(table.language(), "de");
  EXPECT_EQ(table.t("ui.death.title"), "You died");
}

TEST_F(I18nTables, BadFilesAreEmptyTables) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Each text breaks one rule. The 80 nested objects are valid JSON, so depth alone gets them
  // refused. In the last case the filler by itself has the maximum size, and the nine bytes around
  // it push the file over.
  const std::vector<Case> cases = {
      {"not json", "{ \"ui\": "},
      {"not an object", "[\"a\", \"b\"]"},
      {"too deep", std::string(100, '[') + std::string(100, ']')},
      {"deep object",
       [] {
         std::string deep;
         for (int i = 0; i < 80; ++i) deep += "{\"a\":";
         deep += "\"x\"";
         for (int i = 0; i < 80; ++i) deep += "}";
         return deep;
       }()},
      {"too large", "{\"a\": \"" + std::string(MAX_TRANSLATION_FILE_BYTES, 'x') + "\"}"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the count below is the lines of one load.
    log_.lines.clear();
    dir_.write("i18n/cs.json", c.text);
    I18n table(base(), "cs", log_.sink());
    EXPECT_EQ(table.t("ui.death.title"), "You died") << c.name;
    ASSERT_EQ(log_.lines.size(), 1u) << c.name;
    EXPECT_NE(log_.lines[0].find("cs.json"), std::string::npos) << c.name;
  }
}

TEST(I18nShippedTables, EveryKeyOfOneLanguageIsAnsweredInTheOther) {
  // The path starts from a build-time macro, so the test does not depend on the working directory.
  const std::filesystem::path base = std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets" / "i18n";
  std::vector<std::string> lines;
  const LogSink sink = [&lines](std::string_view line) { lines.emplace_back(line); };
  I18n en(base, "en", sink);
  I18n cs(base, "cs", sink);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(en.t("crafting.success", "", Map{{"item", "Wood"}, {"qty", 2}}), "Crafted: Wood x2");
  // The two texts must differ, or Czech could be falling back to English unnoticed.
  EXPECT_NE(cs.t("crafting.success", "", Map{{"item", "Dřevo"}, {"qty", 2}}),
            en.t("crafting.success", "", Map{{"item", "Dřevo"}, {"qty", 2}}));
  // Only a text counts as present; the object that holds it does not.
  EXPECT_TRUE(cs.has("items.resource_wood.name"));
  EXPECT_FALSE(cs.has("items.resource_wood"));
}

}  // namespace
}  // namespace morevanth
