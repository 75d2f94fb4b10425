// The text report of a benchmark run, from the frame times it recorded.
#pragma once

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

// "No frames recorded." without frames; otherwise the framed report, beginning
// and ending with an empty line.
std::string format_benchmark_report(const std::vector<double>& frame_times, const BenchmarkFacts& facts);

}  // namespace morevanth
