// The text report of a benchmark run, from the frame times it recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/services/perf_csv.h"

namespace morevanth {

struct BenchmarkFacts {
  std::string renderer;  // the graphics driver's renderer name; empty gives "Unknown"
  double peak_memory_mb = 0.0;
  PerfCounts counts;
};

// Figures derived from frame times (seconds). Every division by zero gives 0.0.
struct BenchmarkFigures {
  std::size_t frames = 0;
  double total_s = 0.0;
  double avg_fps = 0.0;
  double avg_frame_ms = 0.0;
  double low_1_percent_fps = 0.0;  // 1 / mean of the slowest max(1, n / 100) frames
  double min_fps = 0.0;            // 1 / longest frame
  double max_frame_ms = 0.0;
};

BenchmarkFigures compute_benchmark_figures(const std::vector<double>& frame_times);

// The update step of every benchmark frame: wall-clock and CPU time (ms).
struct UpdateStepFigures {
  std::size_t updates = 0;
  double avg_wall_ms = 0.0;
  double max_wall_ms = 0.0;
  double avg_cpu_ms = 0.0;
  double max_cpu_ms = 0.0;
  // The slowest of each part of the update (wall clock): applying the server's
  // messages, managing chunks (requests and picture builds), the components.
  double max_messages_ms = 0.0;
  double max_chunks_ms = 0.0;
  double max_components_ms = 0.0;
};
// From seconds per update; the two lists may differ in length (each is summed alone).
UpdateStepFigures compute_update_step_figures(const std::vector<double>& wall_s,
                                              const std::vector<double>& cpu_s);

// How quickly the player's movement answered changes of the held movement keys.
struct InputResponseFigures {
  int answered_same_frame = 0;  // the update of the frame that saw the change moved differently
  int answered_later = 0;
  int max_frames_late = 0;
  int unanswered = 0;  // no change of movement (a wall, a blocked move) within the limit
};

// What a benchmark measured beside the frame times: printed after the report,
// whose sixteen lines stay as they are.
struct BenchmarkExtras {
  UpdateStepFigures update;
  // Created between the start and the end of the run.
  std::uint64_t textures_created = 0;
  std::uint64_t texture_allocations = 0;
  std::uint64_t glyphs_rasterised = 0;
  InputResponseFigures input;
  // The component whose single update took longest during the run; empty when unknown.
  std::string slowest_component;
  double slowest_component_ms = 0.0;
};
std::string format_benchmark_extras(const BenchmarkExtras& extras);

// "No frames recorded." without frames; otherwise the framed report, beginning
// and ending with an empty line.
std::string format_benchmark_report(const std::vector<double>& frame_times, const BenchmarkFacts& facts);

}  // namespace morevanth
