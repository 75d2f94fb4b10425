// A remote harvest's progress carried on between sparse entries.
#include "client/view/harvest_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "view_fixture.h"

namespace morevanth::testing {
namespace {

TEST(HarvestProgress, CarriesOnAtTheMeasuredRateForAShortWhileAndNeverBackwards) {
  HarvestProgressTrack track;
  // A 2 s harvest: without a second entry the rate is a whole cycle in 2 s.
  note_harvest_progress(track, 0.1, 2.0, 10.0);
  EXPECT_NEAR(estimated_harvest_progress(track, 10.1), 0.15, 1e-9);
  // A tool makes it three times as fast: two entries measure that.
  note_harvest_progress(track, 0.4, 2.0, 10.2);
  EXPECT_NEAR(track.rate, 1.5, 1e-9);
  EXPECT_NEAR(estimated_harvest_progress(track, 10.3), 0.55, 1e-9);
  // An entry bunched right behind it (a stalled connection catching up) keeps
  // the measured rate: over 10 ms it would measure 15 per second.
  note_harvest_progress(track, 0.55, 2.0, 10.21);
  EXPECT_NEAR(track.rate, 1.5, 1e-9);
  // Carried on for 0.4 s past an entry at most: a harvest that ended unseen stops.
  EXPECT_NEAR(estimated_harvest_progress(track, 15.0), 1.0, 1e-9);
  note_harvest_progress(track, 0.6, 2.0, 15.0);
  EXPECT_NEAR(estimated_harvest_progress(track, 15.0), 1.0, 1e-9) << "what was shown is not taken back";
  // A new cycle starts from its own entry and keeps the measured rate.
  note_harvest_progress(track, 0.05, 2.0, 16.0);
  EXPECT_NEAR(estimated_harvest_progress(track, 16.1), 0.05 + track.rate * 0.1, 1e-9);
}

TEST(HarvestProgress, BadNumbersStayWithinACycle) {
  struct Case {
    double progress;
    double harvest_time;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case c : {Case{nan, 2.0}, Case{inf, 2.0}, Case{-5.0, 2.0}, Case{0.2, nan}, Case{0.2, -1.0},
                       Case{0.2, 0.0}, Case{0.2, inf}}) {
    HarvestProgressTrack track;
    note_harvest_progress(track, c.progress, c.harvest_time, 1.0);
    for (double t : {1.0, 1.2, 3.0}) {
      const double p = estimated_harvest_progress(track, t);
      EXPECT_TRUE(p >= 0.0 && p <= 1.0) << c.progress << " " << c.harvest_time << " at " << t;
    }
  }
}

// A server sends a node's progress alone four times a second: the hits the
// view plays for another player's harvest still come at their rhythm (a 3 s
// harvest, a hit every 0.7 s), each within a frame or two of its moment.
TEST(HarvestProgress, RemoteHitsKeepTheirRhythmBetweenSparseEntries) {
  ViewFixture f;
  f.apply(welcome());
  const double start = f.mono;
  auto entry = [&](double progress) {
    Map r = resource(300, 50, 0);
    r.set("harvest_time", 3.0);
    r.set("being_harvested", true);
    r.set("harvester_id", 8);
    r.set("harvest_progress", progress);
    return state_update(Array{player(7, 0, 0), player(8, 40, 0), r});
  };
  std::vector<double> hits;
  std::size_t played = 0;
  double next_entry = start;
  for (int frame = 0; frame <= 150; ++frame) {
    f.mono = start + frame / 60.0;
    if (f.mono >= next_entry - 1e-9) {
      f.apply(entry(0.1 + (f.mono - start) / 3.0));
      next_entry += 0.25;
    } else {
      f.view.drain_network_messages();
    }
    const std::size_t now_played = f.effects.count("play_harvest_sound");
    if (now_played > played) hits.push_back(f.mono - start);
    played = now_played;
  }
  // Progress 0.1 at the start: steps at 0.7 s of harvest, i.e. at 0.4, 1.1, 1.8 and 2.5 s.
  ASSERT_EQ(hits.size(), 5u);
  EXPECT_NEAR(hits[0], 0.0, 1e-9);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_GE(hits[k], 0.7 * k - 0.3 - 1e-9) << k;
    EXPECT_LE(hits[k], 0.7 * k - 0.3 + 2.0 / 60.0) << k;
  }
}

}  // namespace
}  // namespace morevanth::testing
