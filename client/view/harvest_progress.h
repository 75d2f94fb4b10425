// The progress of a resource node another player is harvesting, carried on
// between the node's entries. A server may send a node's progress alone only a
// few times a second; the harvest hits the view plays follow the progress, so
// they keep their rhythm only if the progress moves on in between.
#pragma once

namespace morevanth {

struct HarvestProgressTrack {
  double received = 0.0;  // the progress of the newest entry
  double at = -1.0;       // when it was applied (monotonic seconds); < 0: none yet
  double rate = 0.0;      // progress per second, as last measured (0: unknown)
  double shown = 0.0;     // the highest estimate given out in this harvest cycle
};

// Takes the node's entry as applied at `t`. `harvest_time` (seconds for a
// whole cycle without a tool) gives the rate until two entries measure it.
void note_harvest_progress(HarvestProgressTrack& track, double progress, double harvest_time, double t);

// The progress at `now`: the newest entry carried on at the measured rate, for
// at most a short while past it, never above 1 and never below what was given
// out before in the same cycle (a hit is not played twice).
double estimated_harvest_progress(HarvestProgressTrack& track, double now);

}  // namespace morevanth
