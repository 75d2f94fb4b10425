/*
 * Checks which optional features a login map is read as asking for. Unknown names, entries of
 * other types and entries past the first 32 are passed over without spoiling the known ones, and a
 * login of the wrong shape simply asks for nothing. The last test feeds the names this build
 * announces back through the same reading.
 */
#include "shared/wire_features.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

// Takes any value, not just an array, so the cases can also put text or a map under "features".
Value login_with(Value features) {
  return Value(Map{{"username", "Ann"}, {"features", std::move(features)}});
}

TEST(WireFeatures, WhatALoginAsksForAndWhatIsIgnored) {
  struct Case {
    const char* name;
    Value login;
    WireFeatures expected;
  };
  Array many(10000, Value("x"));
  // Here the known name sits at index 10,000; many_then_known has one at index 0, so position
  // decides, not the length of the list.
  many.push_back(Value("state_delta"));  // past the entries looked at
  Array many_then_known{Value("compact_players")};
  many_then_known.insert(many_then_known.end(), many.begin(), many.end());
  // Guards against prefix matching: the name must be equal in full.
  const std::string long_name = "state_delta" + std::string(100, ' ');
  const Case cases[] = {
      {"no features", Value(Map{{"username", "Ann"}}), {}},
      {"both", login_with(Array{Value("state_delta"), Value("compact_players")}), {true, true}},
      {"unknown names ignored",
       login_with(Array{Value("future_thing"), Value("state_delta")}),
       {true, false}},
      {"not a list", login_with(Value("state_delta")), {}},
      {"a map", login_with(Map{{"state_delta", true}}), {}},
      {"entries of other types",
       login_with(Array{Value(1), Value(), Value(Array{Value("state_delta")}), Value("compact_players")}),
       {false, true}},
      {"name with trailing bytes", login_with(Array{Value(long_name)}), {}},
      {"case matters", login_with(Array{Value("STATE_DELTA")}), {}},
      {"10,000 names: only the first 32 count", login_with(many), {}},
      {"a known name among the first 32", login_with(many_then_known), {false, true}},
      {"login not a map", Value(Array{Value("state_delta")}), {}},
      {"nil login", Value(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(login_features(c.login), c.expected) << c.name;
}

TEST(WireFeatures, ThisBuildAnnouncesWhatItParses) {
  Array names;
  // An announced name that login_features did not know would leave its flag false and fail the
  // comparison below.
  for (const std::string& n : supported_wire_features()) names.emplace_back(n);
  EXPECT_EQ(login_features(login_with(names)), (WireFeatures{true, true}));
}

}  // namespace
}  // namespace morevanth
