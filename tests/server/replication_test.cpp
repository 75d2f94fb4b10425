/*
 * Checks two things replication depends on: digests that change only when a quantised field does,
 * and the cleaning of movement input. The signature tests build entity maps that differ in one
 * field and compare digests of one-entry lists, where equal means nothing worth sending has
 * changed. The movement tests cover the parsing of raw fields and the limit on the resulting
 * velocity, each called on its own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "server/net/move_input.h"
#include "server/replication/signatures.h"

namespace morevanth {
namespace {

Map resource(double progress) {
  return Map{{"id", 7},
             {"type", 5},
             {"x", 100},
             {"y", 200.4},
             {"being_harvested", true},
             {"harvester_id", 3},
             {"harvest_progress", progress},
             {"health", 80.0}};
}

// 0.331 and 0.334 both become 33 percent and 0.336 becomes 34, so only the last one alters the
// digest.
TEST(Signatures, ResourceProgressIsQuantisedToPercent) {
  const Map a = resource(0.331);
  const Map b = resource(0.334);
  const Map c = resource(0.336);
  EXPECT_EQ(state_signature({&a}), state_signature({&b}));
  EXPECT_NE(state_signature({&a}), state_signature({&c}));
}

TEST(Signatures, PositionsRoundHalfToEvenAndFacingCounts) {
  Map p1{
      {"id", 1}, {"type", 0}, {"x", 10.5}, {"y", 0.0}, {"vx", 0}, {"vy", 0}, {"facing_direction", "south"}};
  Map p2 = p1;
  p2.set("x", 10.4);  // 10.5 and 10.4 both quantise to 10
  EXPECT_EQ(state_signature({&p1}), state_signature({&p2}));
  // The tie at 11.5 goes up to the even 12 just as the tie at 10.5 goes down to 10; rounding
  // halves upward would have given 11 for p1.
  p2.set("x", 11.5);  // 12
  EXPECT_NE(state_signature({&p1}), state_signature({&p2}));
  Map p3 = p1;
  p3.set("facing_direction", "north");
  EXPECT_NE(players_signature({&p1}), players_signature({&p3}));
  // Vitals are not part of the digest.
  Map p4 = p1;
  p4.set("health", 3);
  EXPECT_EQ(players_signature({&p1}), players_signature({&p4}));
}

TEST(Signatures, UnconvertibleEntriesContributeNothing) {
  Map good{{"id", 1}, {"type", 3}, {"x", 1.0}, {"y", 2.0}};
  Map bad{{"id", "nope"}, {"type", 3}, {"x", 1.0}, {"y", 2.0}};
  Map huge{{"id", 5}, {"type", 3}, {"x", 1e12}, {"y", 2.0}};
  // One text id or one coordinate too large to quantise drops that entry alone; the good entry
  // still counts.
  EXPECT_EQ(state_signature({&good}), state_signature({&good, &bad, &huge}));
  EXPECT_EQ(quantize(nullptr), 0);
  Value nan(std::nan(""));
  EXPECT_EQ(quantize(&nan), 0);
}

TEST(MoveInput, DiagonalRuleAndSpeedCap) {
  struct Case {
    double vx, vy, ex, ey;
  };
  // Each component of a 200 px/s diagonal, about 141.42.
  const double d = 200.0 * 0.70710678118654752440;
  // The cap keeps the direction: (200, 150) is 250 long, so both parts are scaled by 0.8 to (160,
  // 120). (150, 100) is about 180 long and passes untouched.
  const Case cases[] = {
      {200, -200, d, -d},    // full-speed diagonal brought to full speed along it
      {200, 150, 160, 120},  // longer than 200: scaled down to 200
      {150, 100, 150, 100},  // slower input kept as sent
      {201, 0, 201, 0},      // within 1% tolerance
      {6000, 0, 200, 0},     // 100 px per tick is no longer possible
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto [vx, vy] = normalize_move_velocity(c.vx, c.vy);
    EXPECT_NEAR(vx, c.ex, 1e-9) << c.vx << "," << c.vy;
    EXPECT_NEAR(vy, c.ey, 1e-9) << c.vx << "," << c.vy;
  }
}

TEST(MoveInput, NonFiniteOrWrongTypedVelocityIsDropped) {
  EXPECT_FALSE(parse_move_fields(Map{{"vx", std::nan("")}}).has_value());
  EXPECT_FALSE(parse_move_fields(Map{{"vy", HUGE_VAL}}).has_value());
  EXPECT_FALSE(parse_move_fields(Map{{"vx", "fast"}}).has_value());
  // A nil vy and a text move_seq fall back to 0, whereas a text vx above refuses the whole
  // message.
  auto ok = parse_move_fields(Map{{"vx", 10}, {"vy", nullptr}, {"move_seq", "x"}});
  ASSERT_TRUE(ok.has_value());
  EXPECT_DOUBLE_EQ(ok->vx, 10.0);
  EXPECT_DOUBLE_EQ(ok->vy, 0.0);
  EXPECT_EQ(ok->move_seq, 0);
}

}  // namespace
}  // namespace morevanth
