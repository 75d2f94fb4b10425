// The server's metrics as Prometheus text exposition (format 0.0.4), built from
// a plain copy of the values so that rendering needs no server state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/game/server_metrics.h"

namespace morevanth {

struct MetricsSnapshot {
  TickSummary last_interval;  // ticks of the last finished statistics interval
  std::uint64_t ticks_total = 0;
  std::array<double, static_cast<std::size_t>(StepPhase::Count)> phase_seconds{};
  std::array<std::uint64_t, static_cast<std::size_t>(Stream::Count)> bytes_sent{};
  std::size_t players = 0;
  std::size_t entities = 0;
  std::size_t loaded_chunks = 0;
  std::size_t generating_chunks = 0;
  double autosave_duration_seconds = 0.0;  // of the last save; 0 before the first
  std::uint64_t autosaves_total = 0;
};

// Copies what `metrics` holds; the counts come from the caller.
MetricsSnapshot snapshot_metrics(const ServerMetrics& metrics);

std::string render_prometheus(const MetricsSnapshot& snapshot);

}  // namespace morevanth
