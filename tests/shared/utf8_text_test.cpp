/*
 * Checks two ways of reading UTF-8 against tables of byte strings: a lenient decode that puts
 * U+FFFD where bytes are broken, and a strict read at one position that answers length 0 there.
 * The later tests cover cutting text at character borders and lower-casing. Table rows run under
 * their own names, so a failure tells which bytes caused it.
 */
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
  // A broken sequence gives one U+FFFD even when it spans several bytes: ED A0 80 decodes to a
  // single replacement. The "a\x80" literal is split because a hex escape would otherwise take the
  // b as another digit.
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
    // The length counts decoded code points, replacements included, so "a\xC5" has length 2.
    EXPECT_EQ(utf8_length(c.bytes), c.code_points.size());
  }
  EXPECT_EQ(utf8_encode(U"Úžasný 🔌"), "Úžasný 🔌");
}

// The strict reading that checks of names, chat and server texts use: a
// sequence is whole and valid, or none starts there.
TEST(Utf8Text, ASequenceIsWholeAndValidOrNone) {
  struct Case {
    std::string name;
    std::string bytes;
    std::size_t at;
    std::size_t length;
    char32_t code_point;
  };
  // Length 0 is the sign of failure, not the code point: a written-out U+FFFD is valid and reports
  // 3 bytes.
  const std::vector<Case> cases = {
      {"ascii", "a", 0, 1, U'a'},
      {"two bytes", "\xC5\xA0", 0, 2, U'\u0160'},
      {"three bytes", "x\xE2\x82\xAC", 1, 3, U'\u20AC'},
      {"four bytes", "\xF0\x9F\x94\x8C", 0, 4, U'\U0001F50C'},
      {"a replacement character written out", "\xEF\xBF\xBD", 0, 3, U'\uFFFD'},
      {"lone continuation", "\x80", 0, 0, 0},
      {"no lead byte starts with 11111", "\xF8\x88\x80\x80\x80", 0, 0, 0},
      {"cut short by the end", "\xE2\x82", 0, 0, 0},
      {"bad continuation", "\xE2\x28\xA1", 0, 0, 0},
      {"overlong", "\xC0\x80", 0, 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 0},
      {"past the end of the text", "a", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char32_t cp = 0;
    EXPECT_EQ(utf8_sequence_at(c.bytes, c.at, cp), c.length);
    if (c.length != 0) {
      EXPECT_EQ(cp, c.code_point);
    }
  }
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
  // The limit counts characters, not bytes: two Š keep four bytes.
  EXPECT_EQ(utf8_prefix("ŠŠŠŠ", 2), "ŠŠ");
  EXPECT_EQ(utf8_prefix("ab", 5), "ab");
}

TEST(Utf8Text, LowerCaseCoversCzechAndLatin) {
  EXPECT_EQ(utf8_lower("ŠROTOVÁ ŽELEZNÁ ÚTĚCHA ČŘĎŤŇŮÝÍÉ"), "šrotová železná útěcha čřďťňůýíé");
  // A plain offset of 32 would not do here: it would turn × (U+00D7) into ÷, and Ÿ (U+0178) has
  // its lower case at U+00FF.
  EXPECT_EQ(utf8_lower("ÄÖÜ ÀÇ Ÿ İ ŁĹŹ × ß"), "äöü àç ÿ i łĺź × ß");
  EXPECT_EQ(utf8_lower("Wood 42"), "wood 42");
}

}  // namespace
}  // namespace morevanth
