#include "client/view/harvest_progress.h"

#include <algorithm>
#include <cmath>

namespace morevanth {

namespace {

// How long past an entry the progress is carried on: a little more than the
// gap a server keeps between progress-only entries, so that a late one does
// not make the progress stall, but a harvest that ended unseen does not run on.
constexpr double CARRY_SECONDS = 0.4;
// A tool speeds a harvest up by at most this factor.
constexpr double MAX_SPEED_FACTOR = 16.0;
// The shortest gap between two entries that measures a rate.
constexpr double MIN_RATE_GAP_SECONDS = 0.1;

double clamp01(double v) {
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

}  // namespace

void note_harvest_progress(HarvestProgressTrack& track, double progress, double harvest_time, double t) {
  progress = clamp01(progress);
  const double base_rate = std::isfinite(harvest_time) && harvest_time > 0.0 ? 1.0 / harvest_time : 0.5;
  if (track.at < 0.0) {
    track = HarvestProgressTrack{progress, t, base_rate, progress};
    return;
  }
  if (progress == track.received) return;
  if (progress > track.received) {
    // The same cycle, further on: the rate between the two entries. Entries
    // that arrive bunched (a stalled connection catching up) say nothing of
    // the rate; measured over so short a gap it would run far ahead.
    const double dt = t - track.at;
    if (dt >= MIN_RATE_GAP_SECONDS)
      track.rate = std::clamp((progress - track.received) / dt, base_rate, base_rate * MAX_SPEED_FACTOR);
  } else {
    // A new cycle (the rate of the last one carries over: the same harvester
    // with the same tool), or a harvest taken over.
    track.shown = 0.0;
    if (!(track.rate > 0.0)) track.rate = base_rate;
  }
  track.received = progress;
  track.at = t;
}

double estimated_harvest_progress(HarvestProgressTrack& track, double now) {
  if (track.at < 0.0) return 0.0;
  const double carried = std::clamp(now - track.at, 0.0, CARRY_SECONDS);
  const double estimate = clamp01(track.received + track.rate * carried);
  track.shown = std::max({track.shown, estimate, track.received});
  return track.shown;
}

}  // namespace morevanth
