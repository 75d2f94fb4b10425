/*
 * Collects step durations and reduces them to a summary per interval, and names the phases and
 * streams for output. record_tick appends to a buffer that take_interval summarises and empties,
 * while the total tick count runs on across intervals. The finished summary is also kept, so
 * last_interval can be read repeatedly without disturbing the interval in progress.
 */
#include "server/game/server_metrics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace morevanth {

// These strings end up as metric label values, so renaming one starts a new time series. With no
// default case, compilers can warn when a new enumerator lacks a name.
std::string_view step_phase_name(StepPhase phase) {
  switch (phase) {
    case StepPhase::Movement:
      return "movement";
    case StepPhase::Entities:
      return "entities";
    case StepPhase::Collision:
      return "collision";
    case StepPhase::Harvest:
      return "harvest";
    case StepPhase::Environment:
      return "environment";
    case StepPhase::Drilling:
      return "drilling";
    case StepPhase::Smelting:
      return "smelting";
    case StepPhase::Holes:
      return "holes";
    case StepPhase::ChunkLoading:
      return "chunk_loading";
    case StepPhase::PlayersUpdate:
      return "players_update";
    case StepPhase::StateUpdate:
      return "state_update";
    case StepPhase::InventoryFlush:
      return "inventory_flush";
    case StepPhase::Count:
      break;
  }
  return "unknown";
}

std::string_view stream_name(Stream stream) {
  switch (stream) {
    case Stream::StateUpdate:
      return "state_update";
    case Stream::PlayersUpdate:
      return "players_update";
    case Stream::TimeUpdate:
      return "time_update";
    case Stream::InventoryUpdate:
      return "inventory_update";
    case Stream::ChunkData:
      return "chunk_data";
    case Stream::Other:
      return "other";
    case Stream::Count:
      break;
  }
  return "unknown";
}

void ServerMetrics::record_tick(double seconds) {
  // Bounded: an interval that is never taken keeps only its newest ticks.
  if (tick_ms_.size() >= 100000) tick_ms_.erase(tick_ms_.begin(), tick_ms_.begin() + 50000);
  // Takes seconds but stores milliseconds: 0.016 becomes 16.
  tick_ms_.push_back(seconds * 1000.0);
  ++total_ticks_;
}

TickSummary ServerMetrics::take_interval() {
  TickSummary s;
  s.ticks = tick_ms_.size();
  // Without ticks the summary stays all zero; this check also keeps the division and sorted.back()
  // off an empty vector.
  if (!tick_ms_.empty()) {
    s.mean_ms = std::accumulate(tick_ms_.begin(), tick_ms_.end(), 0.0) / static_cast<double>(tick_ms_.size());
    std::vector<double> sorted = tick_ms_;
    std::sort(sorted.begin(), sorted.end());
    // Nearest-rank percentile, with the 1-based rank turned into an index: 150 ticks give
    // ceil(148.5) = 149, index 148; 10 ticks give rank 10, index 9, which is the maximum.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
    s.p99_ms = sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
    s.max_ms = sorted.back();
  }
  tick_ms_.clear();
  last_interval_ = s;
  return s;
}

}  // namespace morevanth
