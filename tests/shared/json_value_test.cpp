/*
 * Converts values to JSON text and back, checking key order, kinds, replacements for what JSON
 * cannot express, and the refusal of malformed or too deeply nested input.
 */
#include "shared/json_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morevanth {
namespace {

TEST(JsonValue, RoundTripKeepsKindsAndKeyOrder) {
  Map inner{{"z", 1}, {"a", Array{Value(1.5), Value(nullptr), Value(true)}}};
  // The big number is the largest unsigned 64-bit integer; passing through a signed integer or a
  // double would change it.
  Map doc{{"zeta", "text"}, {"alpha", -7}, {"big", 18446744073709551615ull}, {"inner", inner}};
  const std::string text = value_to_json_text(Value(doc));
  EXPECT_EQ(text,
            R"({"zeta":"text","alpha":-7,"big":18446744073709551615,"inner":{"z":1,"a":[1.5,null,true]}})");
  auto back = value_from_json_text(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, Value(doc));
}

TEST(JsonValue, WritesWhatJsonCannotHold) {
  EXPECT_EQ(value_to_json_text(Value(Array{Value(std::nan("")), Value(INFINITY)})), "[null,null]");
  EXPECT_EQ(value_to_json_text(Value(Bytes{1, 255})), "[1,255]");
  // The lone byte 0xff is not valid UTF-8 and is written as U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(value_to_json_text(Value(std::string("a\xff"))), "\"a\xEF\xBF\xBD\"");
}

TEST(JsonValue, RejectsBrokenAndTooDeepText) {
  for (const char* text : {"", "{", "[1,]", "{\"a\":}", "nul", "[1] x"}) {
    EXPECT_FALSE(value_from_json_text(text).has_value()) << text;
  }
  // Sixty-four nested arrays are the deepest accepted; one more is refused, and so is extreme
  // depth.
  EXPECT_TRUE(value_from_json_text(std::string(64, '[') + std::string(64, ']')).has_value());
  EXPECT_FALSE(value_from_json_text(std::string(65, '[') + std::string(65, ']')).has_value());
  EXPECT_FALSE(value_from_json_text(std::string(100000, '[') + std::string(100000, ']')).has_value());
  EXPECT_EQ(*value_from_json_text("3"), Value(3));
}

}  // namespace
}  // namespace morevanth
