// A digest put together from per-entry parts equals the digest of the list.
#include <gtest/gtest.h>

#include "server/replication/signatures.h"

namespace morevanth {
namespace {

TEST(SignatureParts, PartsDigestEqualsListDigest) {
  const std::vector<Map> maps = {
      Map{{"id", 1},
          {"type", 0},
          {"x", 10.4},
          {"y", -3.5},
          {"vx", 200.0},
          {"vy", 0.0},
          {"facing_direction", "east"}},
      Map{{"id", 7},
          {"type", 5},
          {"x", 64},
          {"y", 32},
          {"being_harvested", true},
          {"harvester_id", 1},
          {"harvest_progress", 0.456},
          {"health", 80}},
      Map{{"id", "not an id"}, {"type", 3}, {"x", 1.0}},  // left out of the digest
      Map{{"id", 9}, {"type", 3}, {"x", 2.5}, {"y", 3.5}},
  };
  // The lists hold pointers into maps, which therefore has to outlive them and stay unchanged.
  std::vector<const Map*> list;
  for (const Map& m : maps) list.push_back(&m);
  std::vector<std::string> state_parts, player_parts;
  for (const Map& m : maps) {
    state_parts.push_back(state_signature_entry(m));
    player_parts.push_back(players_signature_entry(m));
  }
  // An entry that cannot be converted yields an empty part, so joining the parts leaves it out
  // just as the list digest does.
  EXPECT_TRUE(state_parts[2].empty());
  // Pointers are taken only once both part vectors are full, since a growing vector moves its
  // strings and would leave earlier pointers dangling.
  std::vector<const std::string*> s, p;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    s.push_back(&state_parts[i]);
    p.push_back(&player_parts[i]);
  }
  EXPECT_EQ(signature_of(s), state_signature(list));
  EXPECT_EQ(signature_of(p), players_signature(list));
  // The two digests cover different fields, so one cannot stand in for the other.
  EXPECT_NE(state_signature(list), players_signature(list));
  // A changed quantised field changes the digest.
  Map moved = maps[0];
  // x goes from 10.4, quantised to 10, to 12. Only the list is pointed at the changed copy; p
  // still refers to the part made from the old map.
  moved.set("x", 12.0);
  list[0] = &moved;
  EXPECT_NE(players_signature(list), signature_of(p));
}

}  // namespace
}  // namespace morevanth
