/*
 * Checks a dynamically typed value and its ordered map: typed reads with fallbacks, key order
 * under replacement, and integers beyond the signed 64-bit range.
 */
#include "shared/value.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

TEST(Value, TypedReadsNeverThrowAndFallBack) {
  Map m{{"i", 3}, {"f", 2.5}, {"s", "text"}, {"b", true}, {"n", nullptr}};
  EXPECT_EQ(m.get_int("i"), 3);
  EXPECT_EQ(m.get_int("f", -1), -1);  // a float is not an integer
  // Widening goes one way: the integer 3 reads as 3.0, while 2.5 read as an integer gives the
  // fallback.
  EXPECT_DOUBLE_EQ(m.get_number("i"), 3.0);
  EXPECT_DOUBLE_EQ(m.get_number("s", 7.0), 7.0);
  EXPECT_EQ(m.get_str("i", "dflt"), "dflt");
  EXPECT_EQ(m.get_str("s"), "text");
  EXPECT_TRUE(m.get_bool("b"));
  EXPECT_EQ(m.get_map("s"), nullptr);
  EXPECT_EQ(m.get_int("missing", 9), 9);
}

TEST(Value, MapKeepsInsertionOrderAndReplacesInPlace) {
  Map m;
  m.set("5", 1);
  m.set("2", 2);
  m.set("5", 3);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.entries()[0].first, "5");
  EXPECT_EQ(m.entries()[0].second, Value(3));
  m.append("2", 9);  // decoded duplicate: the later entry wins
  EXPECT_EQ(m.get_int("2"), 9);
  // One erase must leave no "2" behind, so the older value 2 cannot resurface once the later 9 is
  // gone.
  EXPECT_TRUE(m.erase("2"));
  EXPECT_FALSE(m.contains("2"));
}

TEST(Value, LargeUnsignedStaysExact) {
  Value big(18446744073709551615ull);
  EXPECT_EQ(big.kind(), Value::Kind::UInt);
  EXPECT_FALSE(big.as_int().has_value());
  EXPECT_EQ(big.as_uint().value(), 18446744073709551615ull);
  // The kind follows the size of the number, not its C++ type: an unsigned 5 fits the signed range
  // and becomes Int.
  EXPECT_EQ(Value(5ull).kind(), Value::Kind::Int);
  EXPECT_EQ(to_debug_string(Value(Map{{"a", Array{1, "x", nullptr}}})), "{\"a\":[1,\"x\",null]}");
}

}  // namespace
}  // namespace morevanth
