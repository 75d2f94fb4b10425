#include "shared/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morevanth {
namespace {

TEST(Utf8Text, DecodingIsLenientAndRoundTrips) {
  struct Case {
    std::string name;
    std::string bytes;
    std::u32string code_points;
  };
  const std::vector<Case> cases = {
      {"ascii", "abc", U"abc"},
      {"czech", "Šrot ž", U"Šrot ž"},
      {"four bytes", "\xF0\x9F\x94\x8C", U"\U0001F50C"},
      {"lone continuation",
       "a\x80"
       "b",
       U"a\uFFFDb"},
      {"cut short at the end", "a\xC5", U"a\uFFFD"},
      {"overlong slash", "\xC0\xAF", U"\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_decode(c.bytes), c.code_points);
    EXPECT_EQ(utf8_length(c.bytes), c.code_points.size());
  }
  EXPECT_EQ(utf8_encode(U"Úžasný 🔌"), "Úžasný 🔌");
}

TEST(Utf8Text, EditingNeverSplitsACharacter) {
  std::string s = "Žluť";
  utf8_pop_back(s);
  EXPECT_EQ(s, "Žlu");
  s = "a\xC5";  // a broken tail goes byte by byte
  utf8_pop_back(s);
  EXPECT_EQ(s, "a");
  std::string empty;
  utf8_pop_back(empty);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(utf8_prefix("ŠŠŠŠ", 2), "ŠŠ");
  EXPECT_EQ(utf8_prefix("ab", 5), "ab");
}

TEST(Utf8Text, LowerCaseCoversCzechAndLatin) {
  EXPECT_EQ(utf8_lower("ŠROTOVÁ ŽELEZNÁ ÚTĚCHA ČŘĎŤŇŮÝÍÉ"), "šrotová železná útěcha čřďťňůýíé");
  EXPECT_EQ(utf8_lower("ÄÖÜ ÀÇ Ÿ İ ŁĹŹ × ß"), "äöü àç ÿ i łĺź × ß");
  EXPECT_EQ(utf8_lower("Wood 42"), "wood 42");
}

}  // namespace
}  // namespace morevanth
