// What the server measures about itself: tick durations, time per step phase,
// bytes written per stream, autosave duration. Read by the statistics report and
// by the metrics endpoint. Loop thread only, except the atomic byte counters.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morevanth {

enum class StepPhase : std::size_t {
  Movement,
  Entities,
  Collision,
  Harvest,
  Environment,
  Drilling,
  Smelting,
  Holes,
  ChunkLoading,
  PlayersUpdate,
  StateUpdate,
  InventoryFlush,
  Count
};
std::string_view step_phase_name(StepPhase phase);

enum class Stream : std::size_t {
  StateUpdate,
  PlayersUpdate,
  TimeUpdate,
  InventoryUpdate,
  ChunkData,
  Other,
  Count
};
std::string_view stream_name(Stream stream);

struct TickSummary {
  std::size_t ticks = 0;
  double mean_ms = 0.0;
  double p99_ms = 0.0;
  double max_ms = 0.0;
};

class ServerMetrics {
 public:
  void record_tick(double seconds);
  void record_phase(StepPhase phase, double seconds) {
    phase_seconds_[static_cast<std::size_t>(phase)] += seconds;
  }
  void record_bytes(Stream stream, std::size_t bytes) {
    bytes_[static_cast<std::size_t>(stream)].fetch_add(bytes, std::memory_order_relaxed);
  }
  void record_autosave(double seconds) {
    last_autosave_seconds_ = seconds;
    ++autosaves_;
  }

  // Summary of the ticks since the last call, which starts a new interval.
  TickSummary take_interval();
  // The summary of the last finished interval (for scrapes between reports).
  const TickSummary& last_interval() const { return last_interval_; }
  double phase_seconds(StepPhase phase) const { return phase_seconds_[static_cast<std::size_t>(phase)]; }
  std::uint64_t bytes(Stream stream) const { return bytes_[static_cast<std::size_t>(stream)].load(); }
  double last_autosave_seconds() const { return last_autosave_seconds_; }
  std::uint64_t autosaves() const { return autosaves_; }
  std::uint64_t total_ticks() const { return total_ticks_; }

 private:
  std::vector<double> tick_ms_;
  TickSummary last_interval_;
  std::array<double, static_cast<std::size_t>(StepPhase::Count)> phase_seconds_{};
  std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Stream::Count)> bytes_{};
  double last_autosave_seconds_ = 0.0;
  std::uint64_t autosaves_ = 0;
  std::uint64_t total_ticks_ = 0;
};

}  // namespace morevanth
