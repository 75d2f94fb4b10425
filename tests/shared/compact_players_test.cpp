/*
 * Packs player snapshots into the compact form, decodes the bytes with the ordinary Protocol
 * stream reader and restores the result, expecting the Map it began with. Two builders supply a
 * public and an own snapshot, one helper decodes and another compares. The last tests put decoded
 * players into whole messages, where restoring works in place and is given the receiver's id, 42
 * here.
 */
#include "shared/compact_players.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/protocol.h"

namespace morevanth {
namespace {

// A public player snapshot in the server's field order and kinds.
Map public_player(double x, double y) {
  return Map{{"id", 42},
             {"type", 0},
             {"x", x},
             {"y", y},
             {"vx", 0.0},
             {"vy", 0.0},
             {"layer_id", 0},
             {"username", "walker"},
             {"health", 100.0},
             {"max_health", 100.0},
             {"hunger", 87.25},
             {"thirst", 100.0},
             {"max_thirst", 100.0},
             {"radiation", 0},
             {"cold", 0},
             {"facing_direction", "south"},
             {"is_dead", false}};
}

// Adds the fields that only the receiver's own player carries, with a null harvesting_target. The
// coordinates and velocities have no exact 32-bit form, so the round trip exercises the
// comparison's tolerance.
Map own_player() {
  Map m = public_player(-1234.567, 98765.4321);
  m.set("vx", 141.42135623730951);
  m.set("vy", -141.42135623730951);
  m.set("harvesting_target", Value());
  m.set("harvest_progress", 0.0);
  m.set("move_ack", 1234);
  m.set("move_age_ms", 7);
  return m;
}

// EXPECT does not stop the test, so an empty stream or a first value that is no map yields an
// empty Map, and later checks fail instead of reading through a null pointer.
Map decode_one(const std::string& bytes) {
  auto values = Protocol::unpack_stream(bytes);
  EXPECT_EQ(values.size(), 1u);
  return values.empty() || values[0].as_map() == nullptr ? Map{} : *values[0].as_map();
}

// Same keys, same kinds; numbers equal within float precision.
void expect_same_snapshot(const Map& got, const Map& want) {
  // Equal sizes plus every wanted key being found rule out extra keys in the result. Key order is
  // not compared.
  EXPECT_EQ(got.size(), want.size());
  for (const auto& [key, value] : want) {
    const Value* g = got.find(key);
    ASSERT_NE(g, nullptr) << key;
    EXPECT_EQ(g->kind(), value.kind()) << key;
    if (value.kind() == Value::Kind::Float) {
      const double w = value.raw_float();
      // The relative part allows for 32-bit rounding: 98765.4321 may be off by about 0.0099, while
      // rounding to float moves it by at most about 0.0039. Below a magnitude of 10 the fixed 1e-6
      // takes over.
      EXPECT_NEAR(g->raw_float(), w, std::max(1e-6, std::fabs(w) * 1e-7)) << key;
    } else {
      EXPECT_EQ(*g, value) << key;
    }
  }
}

TEST(CompactPlayers, RestoredSnapshotsMatchTheFullForm) {
  for (const auto& [snapshot, own] :
       {std::pair{public_player(100.0, 200.0), false}, std::pair{public_player(-3.25, 5000.125), false},
        std::pair{own_player(), true}}) {
    std::string compact;
    pack_compact_player(compact, snapshot);
    EXPECT_LT(compact.size(), Protocol::pack(snapshot).size());
    Map restored = decode_one(compact);
    restore_compact_player(restored, own);
    expect_same_snapshot(restored, snapshot);
  }
}

TEST(CompactPlayers, DefaultsAreLeftOutAndPositionsAreFourBytes) {
  std::string compact;
  pack_compact_player(compact, public_player(1234.5678, 10.0));
  const Map m = decode_one(compact);
  for (const char* key : {"type", "vx", "vy", "layer_id", "health", "max_health", "thirst", "max_thirst",
                          "radiation", "cold", "facing_direction", "is_dead"}) {
    EXPECT_FALSE(m.contains(key)) << key;
  }
  for (const char* key : {"id", "x", "y", "username", "hunger"}) EXPECT_TRUE(m.contains(key)) << key;
  // x is a 32-bit float (tag 0xca), the integral y a small integer.
  const std::string x_entry = std::string("\xa1x\xca", 3);
  // 0xa1 heads a one-character string, so the three bytes are the key and the tag of its value.
  EXPECT_NE(compact.find(x_entry), std::string::npos);
  // Only decoded, not restored: 10.0 is still an integer here, and restoring has to turn it back
  // into a Float.
  EXPECT_EQ(m.find("y")->kind(), Value::Kind::Int);
}

TEST(CompactPlayers, FullFormAndOddValuesPassUnchanged) {
  // A snapshot in the full form (a server without the feature) is left alone.
  Map full = own_player();
  Map copy = full;
  restore_compact_player(copy, true);
  EXPECT_EQ(copy, full);
  // Values outside the float range or not finite keep their 64-bit form.
  Map odd = public_player(1e300, std::nan(""));
  odd.set("hunger", HUGE_VAL);
  std::string compact;
  pack_compact_player(compact, odd);
  Map back = decode_one(compact);
  restore_compact_player(back, false);
  // Compared exactly: the largest 32-bit float is about 3.4e38, so a trip through one would have
  // lost 1e300. NaN equals nothing, itself included, and so needs isnan.
  EXPECT_EQ(back.get_number("x"), 1e300);
  EXPECT_TRUE(std::isnan(back.get_number("y")));
  EXPECT_EQ(back.get_number("hunger"), HUGE_VAL);
}

TEST(CompactPlayers, MessageRestoresOnlyTheReceiversOwnHarvestFields) {
  std::string bytes;
  Map own = own_player();
  Map other = public_player(5.5, 6.5);
  // public_player gives every snapshot id 42; without another id this player would count as the
  // receiver too.
  other.set("id", 7);
  std::string a, b;
  pack_compact_player(a, own);
  pack_compact_player(b, other);
  Map message{{"type", "players_update"},
              {"players", Array{Value(decode_one(a)), Value(decode_one(b)), Value("junk")}},
              {"players_seq", 5}};
  restore_compact_players_update(message, 42);
  const Array& players = *message.get_array("players");
  expect_same_snapshot(*players[0].as_map(), own);
  expect_same_snapshot(*players[1].as_map(), other);
  EXPECT_FALSE(players[1].as_map()->contains("harvesting_target"));
  EXPECT_EQ(players[2], Value("junk"));
  // A message without a players list is left as it is.
  Map empty{{"type", "players_update"}};
  restore_compact_players_update(empty, 42);
  EXPECT_EQ(empty.size(), 1u);
}

}  // namespace
}  // namespace morevanth

namespace morevanth {
namespace {

TEST(CompactPlayers, StateDeltaRestoresPlayersAndLeavesOtherKinds) {
  std::string own;
  pack_compact_player(own, own_player());
  // Unlike a packed player, whose type 0 is left out, this entry carries type 5. It also lacks
  // fields such as vx and layer_id, so the equality check below fails if player defaults are
  // filled in.
  const Map node{{"id", 900}, {"type", 5}, {"x", 10.0}, {"y", 20.0}, {"health", 30.0}};
  Map message{{"type", "state_delta"},
              {"upsert", Array{Value(decode_one(own)), Value(node)}},
              {"remove", Array{Value(3)}},
              {"game_time", 400.0},
              {"state_seq", 9}};
  restore_compact_state_delta(message, 42);
  const Array& upsert = *message.get_array("upsert");
  expect_same_snapshot(*upsert[0].as_map(), own_player());
  EXPECT_EQ(*upsert[1].as_map(), node);
}

}  // namespace
}  // namespace morevanth
