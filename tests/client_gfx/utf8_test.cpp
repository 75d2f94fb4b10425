// UTF-8 decoding for text layout, headless.
#include "client/gfx/utf8.h"

#include <gtest/gtest.h>

namespace morevanth::gfx {
namespace {

TEST(Utf8Test, DecodeTable) {
  constexpr char32_t R = kReplacementChar;
  struct Case {
    std::string bytes;
    std::u32string expected;
  };
  const Case cases[] = {
      {"", U""},
      {"abc", U"abc"},
      {"Žluťoučký", U"Žluťoučký"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xC0\xAF", std::u32string{R}},          // overlong '/'
      {"\xED\xA0\x80", std::u32string{R}},      // surrogate
      {"\xF4\x90\x80\x80", std::u32string{R}},  // above U+10FFFF
      {"\xFF"
       "a",
       std::u32string{R, U'a'}},  // invalid lead byte
      {"\xC5"
       "a",
       std::u32string{R, U'a'}},               // cut sequence keeps the next character
      {"a\xE2\x82", std::u32string{U'a', R}},  // truncated at the end
      {"\x80\x80", std::u32string{R, R}},      // stray continuation bytes
      {std::string("a\0b", 3), std::u32string{U'a', 0, U'b'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_utf8(c.bytes), c.expected) << c.bytes;
  }
}

}  // namespace
}  // namespace morevanth::gfx
