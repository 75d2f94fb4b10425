// Pacing of entries in a state_delta stream: for players, what players_update
// carries or what drifts every step waits for the period; for resource nodes,
// the harvest progress does. Any other change goes at once.
#include "server/replication/entry_pacing.h"

#include <gtest/gtest.h>

#include "shared/protocol.h"

namespace morevanth {
namespace {

using Clock = EntryPacing::Clock;

// The entry that the player cases start from. Their values differ from the ones here, as an
// unchanged field would test nothing.
Map own_snapshot() {
  return Map{{"id", 7},
             {"type", 0},
             {"x", 10.0},
             {"y", 20.0},
             {"vx", 0.0},
             {"vy", 0.0},
             {"layer_id", 0},
             {"username", "ann"},
             {"health", 100.0},
             {"hunger", 90.0},
             {"thirst", 80.0},
             {"harvesting_target", Value()},
             {"harvest_progress", 0.0},
             {"facing_direction", "south"},
             {"is_dead", false},
             {"move_ack", 3},
             {"move_age_ms", 12}};
}

// choose() hands back one of the pointers it was given, and the tests compare pointers, not bytes.
// Each call here makes a new object, so two encodings of equal content can still be told apart.
std::shared_ptr<const std::string> encoded(const Map& m) {
  return std::make_shared<const std::string>(Protocol::pack(m));
}

// One changed field, and whether the change must go within the period or wait for its end.
struct Case {
  const char* field;
  Value value;
  bool at_once;
};

// Each case changes one field of `before`: 0.1 s later the change goes at
// once or waits; once the period is over, every change has gone.
void expect_pacing(const Map& before, std::string (*steady)(const Map&), double period,
                   const std::vector<Case>& cases) {
  // The period is a floating-point number of seconds and must be cast to the clock's own unit
  // before it can be added to a time point.
  const auto period_later =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
  for (const Case& c : cases) {
    // A new object for each case, so the send time of one case cannot delay or release the next.
    EntryPacing pacing;
    const Clock::time_point t0 = Clock::now();
    const auto held = encoded(before);
    // With nothing held the entry goes out, and the period starts at t0.
    ASSERT_EQ(pacing.choose(steady(before), held, nullptr, t0, period), held);
    Map after = before;
    after.set(c.field, c.value);
    const auto current = encoded(after);
    // 100 ms lies inside both periods in use, 1 s for players and 0.25 s for nodes.
    const auto soon =
        pacing.choose(steady(after), current, held, t0 + std::chrono::milliseconds(100), period);
    // Waiting shows as getting the held pointer back instead of the new one.
    EXPECT_EQ(soon, c.at_once ? current : held) << c.field;
    // Passes on what the step before chose, as a running stream would. A waiting change has to go
    // exactly at the end of the period, not only after it.
    const auto later = pacing.choose(steady(after), current, soon, t0 + period_later, period);
    EXPECT_EQ(later, current) << c.field;
  }
}

TEST(EntryPacing, FirstEntryGoesAndUnchangedBytesKeepTheHeldOne) {
  EntryPacing pacing;
  const Clock::time_point t0 = Clock::now();
  const Map own = own_snapshot();
  const auto first = encoded(own);
  EXPECT_EQ(pacing.choose(player_entry_steady_part(own), first, nullptr, t0, 1.0), first)
      << "nothing held yet";
  // The bytes are equal but the object is new; getting the first pointer back tells the caller
  // that there is nothing to send.
  EXPECT_EQ(pacing.choose(player_entry_steady_part(own), encoded(own), first,
                          t0 + std::chrono::milliseconds(50), 1.0),
            first);
}

TEST(EntryPacing, PacedFieldsWaitForThePeriodOthersGoAtOnce) {
  // A field waits when the steady part leaves it out, and goes at once when the steady part
  // changes with it. So health waits while max_health does not. "cold" and "radiation" are missing
  // from the snapshot, which shows that a newly added key can wait too.
  const std::vector<Case> cases{{"x", 11.0, false},
                                {"y", 19.5, false},
                                {"vx", 200.0, false},
                                {"vy", -141.4, false},
                                {"facing_direction", "east", false},
                                {"move_ack", 4, false},
                                {"move_age_ms", 30, false},
                                {"hunger", 89.9, false},
                                {"thirst", 79.9, false},
                                {"harvest_progress", 0.4, false},
                                {"health", 95.0, false},
                                {"cold", 4, false},
                                {"layer_id", 1, true},
                                {"is_dead", true, true},
                                {"harvesting_target", 55, true},
                                {"radiation", 3, false},
                                {"max_health", 120.0, true},
                                {"username", "bea", true}};
  expect_pacing(own_snapshot(), player_entry_steady_part, 1.0, cases);
}

TEST(EntryPacing, ThePeriodCountsFromTheLastEntrySent) {
  EntryPacing pacing;
  const Clock::time_point t0 = Clock::now();
  Map own = own_snapshot();
  auto held = encoded(own);
  pacing.choose(player_entry_steady_part(own), held, nullptr, t0, 1.0);
  // Standing still for 3 s: nothing changes, nothing is sent, the clock runs on.
  EXPECT_EQ(pacing.choose(player_entry_steady_part(own), held, held, t0 + std::chrono::seconds(3), 1.0),
            held);
  own.set("x", 50.0);
  auto moved = encoded(own);
  // Only 0.1 s after the last call but 3.1 s after the last entry sent. If the call that changed
  // nothing had restarted the period, this move would wait.
  EXPECT_EQ(
      pacing.choose(player_entry_steady_part(own), moved, held, t0 + std::chrono::milliseconds(3100), 1.0),
      moved)
      << "a second has passed since the last entry sent";
  own.set("x", 60.0);
  // The move at 3.1 s started a new period, so this one is held back although it is 3.2 s after
  // the first entry.
  EXPECT_EQ(pacing.choose(player_entry_steady_part(own), encoded(own), moved,
                          t0 + std::chrono::milliseconds(3200), 1.0),
            moved)
      << "sent 0.1 s ago: waits";
}

// A node in the middle of being harvested, so that progress can change while the harvester and the
// other fields stay the same.
Map node_snapshot() {
  return Map{{"id", 40},
             {"type", 5},
             {"x", 300.0},
             {"y", 200.0},
             {"vx", 0.0},
             {"vy", 0.0},
             {"layer_id", 0},
             {"resource_type", "tree"},
             {"health", 3.0},
             {"max_health", 3.0},
             {"being_harvested", true},
             {"harvest_progress", 0.1},
             {"harvest_time", 2.0},
             {"harvester_id", 7}};
}

TEST(EntryPacing, ANodesProgressWaitsForItsGapEverythingElseGoesAtOnce) {
  // Only progress waits here. Health goes at once, unlike a player's, and the harvester is tried
  // both as another id and as none.
  const std::vector<Case> cases{{"harvest_progress", 0.2, false},
                                {"being_harvested", false, true},
                                {"harvester_id", 8, true},
                                {"harvester_id", Value(), true},
                                {"health", 2.0, true},
                                {"variant_id", 2, true}};
  expect_pacing(node_snapshot(), resource_entry_steady_part, 0.25, cases);
}

}  // namespace
}  // namespace morevanth
