/*
 * Checks how settings are read from text: switch words, integers and reals, then the lookups that
 * supply such text from a map or from the process. Parsers and lookups return an optional, so
 * unusable or absent input stays distinct from a real value. The last test covers the diagnostic
 * categories, whose fixed defaults count only while the master switch is on.
 */
#include "shared/environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "server/config/diagnostics.h"

namespace morevanth {
namespace {

TEST(Switches, OnlyTheFourWordsTrimmedAndLowerCasedAreOn) {
  for (const char* on : {"1", "true", "yes", "on", "TRUE", " Yes ", "\tOn\n", "tRuE"}) {
    EXPECT_TRUE(is_switch_on(on)) << '"' << on << '"';
  }
  for (const char* off : {"", "0", "false", "no", "off", "2", "y", "enabled", "o n", "1.0", "truee"}) {
    EXPECT_FALSE(is_switch_on(off)) << '"' << off << '"';
  }
  // An unset variable counts as off, the same as an unknown word.
  EXPECT_FALSE(switch_enabled(std::nullopt));
  EXPECT_TRUE(switch_enabled(std::string(" ON ")));
}

TEST(NumberTexts, Integers) {
  // Whole numbers too large for 64 bits are clamped to the nearest limit, while text that is not
  // entirely an integer, such as "12ab" or "3.5", gives no value.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"0", 0},
      {"42", 42},
      {" 7 ", 7},
      {"+8", 8},
      {"-3", -3},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"x", std::nullopt},
      {"3.5", std::nullopt},
      {"1e3", std::nullopt},
      {"12ab", std::nullopt},
      {"+-1", std::nullopt},
      {"99999999999999999999999", std::numeric_limits<std::int64_t>::max()},
      {"-99999999999999999999999", std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(parse_integer_text(text), expected) << '"' << text << '"';
}

TEST(NumberTexts, Reals) {
  // Overflow becomes an infinity with the sign of the text. Hexadecimal is refused, although the C
  // library's strtod would read "0x10" as 16.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"10", 10.0},           {" 12.5 ", 12.5},      {"+1e1", 10.0},
      {"-3", -3.0},           {".5", 0.5},           {"inf", HUGE_VAL},
      {"1e999", HUGE_VAL},    {"-1e999", -HUGE_VAL}, {"", std::nullopt},
      {"abc", std::nullopt},  {"1,5", std::nullopt}, {"--1", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_real_text(text), expected) << '"' << text << '"';
  // Kept out of the table because NaN never compares equal to itself.
  const auto nan = parse_real_text("nan");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(EnvironmentSources, MapAndProcess) {
  const EnvironmentMap variables{{"A", "1"}, {"EMPTY", ""}};
  const EnvironmentLookup lookup = map_environment(variables);
  EXPECT_EQ(lookup("A"), "1");
  // A variable set to empty text is found and returned as such; only a missing name gives nullopt.
  EXPECT_EQ(lookup("EMPTY"), "");
  EXPECT_EQ(lookup("MISSING"), std::nullopt);
  // PATH is set in any environment the tests run in.
  EXPECT_TRUE(process_environment()("PATH").has_value());
  EXPECT_FALSE(process_environment()("MOREVANTH_SURELY_NOT_SET_4711").has_value());
}

TEST(Diagnostics, FixedCategoriesBehindTheMasterSwitch) {
  using C = DiagnosticCategory;
  const std::pair<C, bool> defaults[] = {{C::Init, true},    {C::Chunks, false}, {C::Network, false},
                                         {C::Players, true}, {C::Stats, false},  {C::Saves, true},
                                         {C::Harvest, false}};
  DiagnosticSwitches master_off;
  master_off.DEBUG = false;
  for (const auto& [category, on] : defaults) {
    EXPECT_EQ(diagnostic_enabled(category), on) << static_cast<int>(category);
    // With DEBUG off, even the categories that default to on, such as Init, report false.
    EXPECT_FALSE(diagnostic_enabled(category, master_off));
  }
}

}  // namespace
}  // namespace morevanth
