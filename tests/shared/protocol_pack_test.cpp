/*
 * Pins the exact bytes that Protocol::pack writes, comparing them as hex text with known
 * encodings. One table covers single values around the points where the integer form changes, and
 * another covers the lengths where str, bin, array and map headers grow. The remaining tests send
 * a message through pack and unpack_stream and back, and check that the named message constants
 * produce the same bytes as plain literals.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "shared/messages.h"
#include "shared/protocol.h"

namespace morevanth {
namespace {

// Writes two lowercase digits per byte, high half first, so 0xcc gives "cc".
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Reading as unsigned char keeps c >> 4 between 0 and 15; a negative char would index before the
  // digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

struct PackCase {
  Value value;
  std::string expected_hex;
};

// An integer must take the shortest form that holds it, and negative ones are two's complement in
// that width. 127 fits in one byte but 128 becomes cc 80; -33 is d0 df because 256 - 33 = 223 =
// 0xdf. A 32-bit float is widened to the 64-bit form.
TEST(ProtocolPack, SmallestFormsAndFloat64) {
  const std::vector<PackCase> cases = {
      {Value(0), "00"},
      {Value(127), "7f"},
      {Value(128), "cc80"},
      {Value(255), "ccff"},
      {Value(256), "cd0100"},
      {Value(65535), "cdffff"},
      {Value(65536), "ce00010000"},
      {Value(4294967295LL), "ceffffffff"},
      {Value(4294967296LL), "cf0000000100000000"},
      {Value(std::numeric_limits<std::uint64_t>::max()), "cfffffffffffffffff"},
      {Value(-1), "ff"},
      {Value(-32), "e0"},
      {Value(-33), "d0df"},
      {Value(-128), "d080"},
      {Value(-129), "d1ff7f"},
      {Value(-32768), "d18000"},
      {Value(-32769), "d2ffff7fff"},
      {Value(static_cast<long long>(INT32_MIN)), "d280000000"},
      {Value(static_cast<long long>(INT32_MIN) - 1), "d3ffffffff7fffffff"},
      {Value(std::numeric_limits<std::int64_t>::min()), "d38000000000000000"},
      // A float stays a float even when it holds an integral value.
      {Value(3.0), "cb4008000000000000"},
      {Value(1.5), "cb3ff8000000000000"},
      {Value(-0.0), "cb8000000000000000"},
      {Value(1.5f), "cb3ff8000000000000"},
      {Value(), "c0"},
      {Value(true), "c3"},
      {Value(false), "c2"},
      {Value(""), "a0"},
      {Value("abc"), "a3616263"},
      {Value(Bytes{1, 2}), "c4020102"},
      {Value(Array{}), "90"},
      {Value(Array{1, "a"}), "9201a161"},
      {Value(Map{}), "80"},
      {Value(Map{{"type", "ping"}}), "81a474797065a470696e67"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hex(Protocol::pack(c.value)), c.expected_hex) << to_debug_string(c.value);
}

// Tests both sides of each length where the header changes. A str keeps a one-byte header up to 31
// and an array or map up to 15, while bin has no one-byte form. Arrays and maps also lack an 8-bit
// length, so 16 elements go straight to dc 00 10.
TEST(ProtocolPack, LengthBoundariesSwitchForms) {
  struct Case {
    std::size_t n;
    // Hex text, two characters per byte, which is why the checks below halve its size to get the
    // header length.
    std::string str_prefix, bin_prefix, array_prefix, map_prefix;
  };
  const std::vector<Case> cases = {
      {15, "af", "c40f", "9f", "8f"},
      {16, "b0", "c410", "dc0010", "de0010"},
      {31, "bf", "c41f", "dc001f", "de001f"},
      {32, "d920", "c420", "dc0020", "de0020"},
      {255, "d9ff", "c4ff", "dc00ff", "de00ff"},
      {256, "da0100", "c50100", "dc0100", "de0100"},
      {65535, "daffff", "c5ffff", "dcffff", "deffff"},
      {65536, "db00010000", "c600010000", "dd00010000", "df00010000"},
  };
  for (const auto& c : cases) {
    const std::string s(c.n, 'x');
    Array a(c.n, Value(0));
    Map m;
    // Decimal indices give n distinct keys, so the map really holds n entries.
    for (std::size_t i = 0; i < c.n; ++i) m.append(std::to_string(i), Value(0));
    const std::string ps = Protocol::pack(Value(s));
    const std::string pb = Protocol::pack(Value(Bytes(c.n, 7)));
    const std::string pa = Protocol::pack(Value(a));
    const std::string pm = Protocol::pack(m);
    EXPECT_EQ(hex(ps.substr(0, c.str_prefix.size() / 2)), c.str_prefix) << c.n;
    // Header plus text and nothing more: 2 + 255 bytes at n = 255, but 3 + 256 at n = 256.
    EXPECT_EQ(ps.size(), c.str_prefix.size() / 2 + c.n);
    EXPECT_EQ(hex(pb.substr(0, c.bin_prefix.size() / 2)), c.bin_prefix) << c.n;
    EXPECT_EQ(hex(pa.substr(0, c.array_prefix.size() / 2)), c.array_prefix) << c.n;
    EXPECT_EQ(hex(pm.substr(0, c.map_prefix.size() / 2)), c.map_prefix) << c.n;
  }
}

TEST(ProtocolPack, RoundTripKeepsKindsAndOrder) {
  const Map message{
      {"type", "state_update"},
      {"game_time", 360.0},
      {"state_seq", 18446744073709551615ull},
      {"entities", Array{Map{{"id", 7}, {"x", 3.0}, {"y", -0.5}, {"harvesting_target", nullptr}},
                         Map{{"id", -40000}, {"blob", Bytes{0, 255, 0}}, {"is_dead", false}}}},
      {"empty", Array{}},
      {"unicode", "drill 🚀 ž"},
  };
  const std::string bytes = Protocol::pack(message);
  // Set to an error first, so the None below must come from the call.
  DecodeError error = DecodeError::Malformed;
  auto values = Protocol::unpack_stream(bytes, &error);
  EXPECT_EQ(error, DecodeError::None);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], Value(message)) << to_debug_string(values[0]);
  // 360.0 is a whole number, so a packer that shortened it to an integer would change its kind
  // here.
  EXPECT_EQ(values[0].as_map()->find("game_time")->kind(), Value::Kind::Float);
  EXPECT_EQ(values[0].as_map()->entries().front().first, "type");
  // Packing the decoded value must give the same bytes, which also covers key order and number
  // kinds in the nested maps.
  EXPECT_EQ(Protocol::pack(values[0]), bytes);
}

TEST(MessageCatalogue, NamesKeyMapLiteralsAndLookups) {
  Map m{{field::TYPE, msg::CHUNK_REQUEST}, {field::LAYER_ID, 1}};
  // set puts a new key after the existing ones. The byte comparison below depends on that, since
  // the literal map lists chunks last.
  m.set(field::CHUNKS, Array{"-3,7"});
  EXPECT_EQ(Protocol::pack(m),
            Protocol::pack(Map{{"type", "chunk_request"}, {"layer_id", 1}, {"chunks", Array{"-3,7"}}}));
  EXPECT_EQ(m.get_str(field::TYPE), msg::CHUNK_REQUEST);
  EXPECT_EQ(m.get_int(field::LAYER_ID), 1);
}

}  // namespace
}  // namespace morevanth
