// The simulator's rules and the conversion of request arguments.
#include "client/network/net_sim.h"

#include <gtest/gtest.h>

#include <map>

#include "client/network/wire_values.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;

// Takes the six parameters one at a time, so active() cannot miss a field without a failing round.
TEST(NetSim, ActiveWhenAnyParameterIsAboveZero) {
  EXPECT_FALSE(NetSimConfig{}.active());
  for (int i = 0; i < 6; ++i) {
    NetSimConfig c;
    // Pointers to the fields let one loop body set each in turn. c is new in each round, so the
    // other five keep their defaults while field i is changed.
    double* fields[] = {&c.in_ms, &c.in_jitter_ms, &c.out_ms, &c.out_jitter_ms, &c.drop_in_p, &c.drop_out_p};
    *fields[i] = 0.5;
    EXPECT_TRUE(c.active()) << i;
    *fields[i] = -1.0;
    // A negative value counts as switched off, the same as zero.
    EXPECT_FALSE(c.active()) << i;
  }
}

TEST(NetSim, EnvironmentOverridesOnlyWhatItSetsToANumber) {
  // The values cover the parsing cases: a plain number, a leading blank that is accepted (" 7.5"),
  // a word, and "nan", which is refused although strtod-style parsing would take it.
  // MOREVANTH_NET_SIM_IN_JITTER_MS is left out on purpose to test an unset name.
  const std::map<std::string, std::string> env{{"MOREVANTH_NET_SIM_IN_MS", "120"},
                                               {"MOREVANTH_NET_SIM_OUT_JITTER_MS", " 7.5"},
                                               {"MOREVANTH_NET_SIM_DROP_IN_P", "0.25"},
                                               {"MOREVANTH_NET_SIM_DROP_OUT_P", "lots"},
                                               {"MOREVANTH_NET_SIM_OUT_MS", "nan"}};
  // The six base values all differ, so a field that keeps its base value can be told from one
  // filled from a neighbour: in_jitter_ms must stay 2 and out_ms must stay 3.
  NetSimConfig base{1, 2, 3, 4, 0.1, 0.2};
  // The lookup is passed in as a function, so the test leaves the real process environment alone.
  // A null pointer means that the name is not set.
  const NetSimConfig c = net_sim_with_env(base, [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(c.in_ms, 120.0);
  EXPECT_EQ(c.in_jitter_ms, 2.0);
  EXPECT_EQ(c.out_ms, 3.0);
  EXPECT_EQ(c.out_jitter_ms, 7.5);
  EXPECT_EQ(c.drop_in_p, 0.25);
  EXPECT_EQ(c.drop_out_p, 0.2);
}

TEST(NetSim, BannerLine) {
  // Delays are printed as whole milliseconds (80.4 becomes 80) and probabilities with two decimals
  // (1 becomes 1.00).
  EXPECT_EQ(net_sim_banner(NetSimConfig{80.4, 20, 60, 0, 0.05, 1}),
            "🧪 NetSim enabled: in=80±20ms out=60±0ms drop_in=0.05 drop_out=1.00");
}

TEST(NetSim, DropsFollowTheProbabilityAndSparePingPongAndWelcome) {
  const Map chat{{"type", "chat"}};
  struct Case {
    double p;
    int expected_min, expected_max;  // drops of 1000 chat messages
  };
  // Probabilities outside 0 to 1 act like the nearest end: -1.0 drops nothing and 1.5 drops
  // everything. For 0.3 about 300 of 1000 are expected with a standard deviation near 14.5, so 230
  // to 370 leaves almost five deviations on either side.
  for (const Case& c : {Case{0.0, 0, 0}, Case{-1.0, 0, 0}, Case{1.0, 1000, 1000}, Case{1.5, 1000, 1000},
                        Case{0.3, 230, 370}}) {
    NetSim sim(NetSimConfig{0, 0, 0, 0, c.p, c.p}, 42);
    int in = 0, out = 0;
    for (int i = 0; i < 1000; ++i) {
      in += sim.drop_incoming(chat) ? 1 : 0;
      out += sim.drop_outgoing(chat) ? 1 : 0;
    }
    EXPECT_GE(in, c.expected_min) << c.p;
    EXPECT_LE(in, c.expected_max) << c.p;
    EXPECT_GE(out, c.expected_min) << c.p;
    EXPECT_LE(out, c.expected_max) << c.p;
  }
  // At probability 1 a chat message is certain to be dropped, so a false answer here can only come
  // from the message type.
  NetSim always(NetSimConfig{0, 0, 0, 0, 1.0, 1.0}, 1);
  for (const char* type : {"ping", "pong", "welcome"}) {
    EXPECT_FALSE(always.drop_incoming(Map{{"type", type}})) << type;
    EXPECT_FALSE(always.drop_outgoing(Map{{"type", type}})) << type;
  }
}

TEST(NetSim, DelayIsBasePlusJitterAndNeverNegative) {
  // Incoming is 5±50, which would run from -45 to 55 and is cut to 0 to 55. Outgoing is 100±10, so
  // 90 to 110, and never gets near the cut.
  NetSim sim(NetSimConfig{5, 50, 100, 10, 0, 0}, 7);
  bool saw_zero = false;
  for (int i = 0; i < 2000; ++i) {
    const auto in = sim.incoming_delay();
    EXPECT_GE(in.count(), 0);
    EXPECT_LE(in.count(), 55);
    saw_zero = saw_zero || in.count() == 0;
    const auto out = sim.outgoing_delay();
    EXPECT_GE(out.count(), 90);
    EXPECT_LE(out.count(), 110);
  }
  EXPECT_TRUE(saw_zero);  // base 5 minus up to 50 is clamped at 0
}

TEST(NetSim, HeldMessagesLeaveByReleaseTimeThenArrival) {
  DelayedMessages held;
  const auto t0 = DelayedMessages::Clock::now();
  // Release times and arrival order disagree here: 2 and 4 are due at 10 ms, 1 and 3 at 30 ms.
  // Equal times must keep the order of the push calls, which gives 2, 4, 1, 3.
  held.push(t0 + 30ms, Map{{"n", 1}});
  held.push(t0 + 10ms, Map{{"n", 2}});
  held.push(t0 + 30ms, Map{{"n", 3}});
  held.push(t0 + 10ms, Map{{"n", 4}});
  EXPECT_EQ(held.next_release(), t0 + 10ms);
  EXPECT_TRUE(held.take_due(t0 + 5ms).empty());
  // A message is due at exactly its release time, not only after it. Those due later stay held for
  // the next call.
  auto first = held.take_due(t0 + 10ms);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].get_int("n"), 2);
  EXPECT_EQ(first[1].get_int("n"), 4);
  auto rest = held.take_due(t0 + 1s);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].get_int("n"), 1);
  EXPECT_EQ(rest[1].get_int("n"), 3);
  EXPECT_TRUE(held.empty());
}

TEST(WireValues, ConversionTable) {
  struct Case {
    Value in;
    std::optional<std::int64_t> as_int;
    std::optional<double> as_float;
    std::optional<std::string> as_text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Each row holds the input and then the expected integer, float and text. A fraction is cut
  // toward zero (-3.9 gives -3), but the string "2.5" is no integer. A bool converts to an integer
  // only, and a whole number has a text form while a double has none.
  const Case cases[] = {
      {Value(12), 12, 12.0, "12"},
      {Value(-3.9), -3, -3.9, std::nullopt},
      {Value(" 42 "), 42, 42.0, " 42 "},
      {Value("4x"), std::nullopt, std::nullopt, "4x"},
      {Value("2.5"), std::nullopt, 2.5, "2.5"},
      {Value(true), 1, std::nullopt, std::nullopt},
      {Value(inf), std::nullopt, std::nullopt, std::nullopt},
      {Value(std::nan("")), std::nullopt, std::nullopt, std::nullopt},
      {Value(), std::nullopt, std::nullopt, std::nullopt},
      {Value(Array{}), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wire_int(c.in), c.as_int) << to_debug_string(c.in);
    EXPECT_EQ(wire_float(c.in), c.as_float) << to_debug_string(c.in);
    EXPECT_EQ(wire_text(c.in), c.as_text) << to_debug_string(c.in);
  }
}

}  // namespace
}  // namespace morevanth
