/*
 * Feeds patterns to format_named with one shared parameter map and compares either the filled text
 * or the refusal. The table of cases runs through a single parameterized test, in which an empty
 * optional means that the whole pattern must be refused. Separate tests then push width and
 * precision past their caps, and check that text taken from a parameter is copied out without
 * being parsed again.
 */
#include "client/services/text_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace morevanth {
namespace {

struct FormatCase {
  const char* name;
  std::string pattern;
  std::optional<std::string> expected;  // nothing: the text cannot be filled
};

// The value types matter more than the names: text, whole numbers, a real, a bool, a null, and
// 2^64 - 1, which does not fit a signed 64-bit integer. There is no "name" key, and the
// missing-parameter case relies on that.
const Map kParams{{"item", "Wood"},
                  {"qty", 3},
                  {"hp", 5},
                  {"ratio", 0.375},
                  {"neg", -7},
                  {"flag", true},
                  {"nothing", nullptr},
                  {"big", Value(18446744073709551615ull)},
                  {"word", "ab"}};

class FormatNamed : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNamed, FillsOrRefuses) {
  const FormatCase& c = GetParam();
  // Comparing the optionals directly covers both outcomes: a refusal where text was expected fails
  // here just as wrong text does.
  EXPECT_EQ(format_named(c.pattern, kParams), c.expected) << c.name << ": " << c.pattern;
}

// Filled cases come first, refusals after them. Padding is counted in characters, not bytes: the
// two-byte UTF-8 fill appears twice to bring "ab" to width 4. A whole number accepts a real type
// (5 gives "5.0"), but a real does not accept an integer type.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatNamed,
    ::testing::Values(FormatCase{"plain", "no placeholders", std::string("no placeholders")},
                      FormatCase{"two names", "Crafted: {item} x{qty}", std::string("Crafted: Wood x3")},
                      FormatCase{"doubled braces", "{{item}} is {item}", std::string("{item} is Wood")},
                      FormatCase{"closing doubled", "a }} b", std::string("a } b")},
                      FormatCase{"right align", "[{qty:>4}]", std::string("[   3]")},
                      FormatCase{"fill and centre", "[{word:*^6}]", std::string("[**ab**]")},
                      FormatCase{"utf-8 fill", "[{word:\xC2\xB7<4}]", std::string("[ab\xC2\xB7\xC2\xB7]")},
                      FormatCase{"real precision", "{ratio:.1f}", std::string("0.4")},
                      FormatCase{"whole number as real", "{hp:.1f}", std::string("5.0")},
                      FormatCase{"zero padding", "{neg:04d}", std::string("-007")},
                      FormatCase{"sign", "{qty:+d}", std::string("+3")},
                      FormatCase{"hex", "{qty:#x}", std::string("0x3")},
                      FormatCase{"string precision cuts", "{item:.2}", std::string("Wo")},
                      FormatCase{"bool", "{flag}", std::string("true")},
                      FormatCase{"nil is empty", "[{nothing}]", std::string("[]")},
                      FormatCase{"unsigned above int64", "{big}", std::string("18446744073709551615")},
                      FormatCase{"missing parameter", "Hello {name}", std::nullopt},
                      FormatCase{"positional field", "{} and {0}", std::nullopt},
                      FormatCase{"lone opening brace", "{", std::nullopt},
                      FormatCase{"unclosed placeholder", "x {item", std::nullopt},
                      FormatCase{"lone closing brace", "x } y", std::nullopt},
                      FormatCase{"nested field", "{item:{qty}}", std::nullopt},
                      FormatCase{"attribute access", "{item.upper}", std::nullopt},
                      FormatCase{"conversion", "{item!r}", std::nullopt},
                      FormatCase{"integer type on text", "{item:d}", std::nullopt},
                      FormatCase{"real type on text", "{item:.2f}", std::nullopt},
                      FormatCase{"integer type on real", "{ratio:d}", std::nullopt},
                      FormatCase{"unknown type", "{qty:q}", std::nullopt},
                      FormatCase{"grouping unsupported", "{qty:,}", std::nullopt},
                      FormatCase{"dot without digits", "{ratio:.f}", std::nullopt},
                      FormatCase{"brace as fill", "{qty:{>3}", std::nullopt}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
      // GoogleTest allows only letters, digits and underscores in these names and needs them
      // unique, so "right align" becomes right_align. Two case names that differ only in
      // punctuation would clash.
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(FormatNamedCaps, HugeWidthsAndPrecisionsAreCapped) {
  const std::optional<std::string> wide = format_named("{qty:>999999999}", kParams);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->size(), static_cast<std::size_t>(MAX_FORMAT_WIDTH));
  // The cap limits the padding and leaves the value whole, so the digit still ends the text.
  EXPECT_EQ(wide->back(), '3');

  // This precision is too large even for a 64-bit integer, so the parser has to cap it rather than
  // overflow or refuse the pattern.
  const std::optional<std::string> digits = format_named("{ratio:.99999999999999999999f}", kParams);
  ASSERT_TRUE(digits.has_value());
  EXPECT_EQ(digits->size(), std::string("0.").size() + MAX_FORMAT_PRECISION);

  // Many capped fields still give a bounded text.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "{word:>1000000}";
  const std::optional<std::string> filled = format_named(many, kParams);
  ASSERT_TRUE(filled.has_value());
  EXPECT_EQ(filled->size(), 100u * MAX_FORMAT_WIDTH);
}

TEST(FormatNamedValues, ParameterValuesAreNeverPatterns) {
  // The value holds a huge width, doubled braces and a lone brace. A second pass over the filled
  // text would pad it, halve the braces or refuse it.
  const Map hostile{{"name", "{x:>999999999} {{ { }"}};
  EXPECT_EQ(format_named("Hi {name}!", hostile), std::optional<std::string>("Hi {x:>999999999} {{ { }!"));
}

}  // namespace
}  // namespace morevanth
