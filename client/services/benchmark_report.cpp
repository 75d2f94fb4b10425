/*
 * Reduces recorded times in seconds to averages, extremes and rates, and lays them out as text.
 * format_benchmark_report derives its frame figures itself through compute_benchmark_figures,
 * while format_benchmark_extras prints a structure that is already filled. The functions share no
 * state, so they can be called in any order.
 */
#include "client/services/benchmark_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <numeric>

namespace morevanth {
namespace {

double inverse_or_zero(double seconds) {
  return seconds > 0.0 ? 1.0 / seconds : 0.0;
}

}  // namespace

BenchmarkFigures compute_benchmark_figures(const std::vector<double>& frame_times) {
  BenchmarkFigures f;
  f.frames = frame_times.size();
  // The maximum and the nth element below need at least one frame, so an empty list leaves here
  // with all figures at zero.
  if (f.frames == 0) return f;
  f.total_s = std::accumulate(frame_times.begin(), frame_times.end(), 0.0);
  const auto n = static_cast<double>(f.frames);
  // Frames over total time, not the mean of the single rates: frames of 0.01 s and 0.03 s give 2 /
  // 0.04 = 50 FPS, where averaging 100 and 33.3 would give 66.7.
  f.avg_fps = f.total_s > 0.0 ? n / f.total_s : 0.0;
  f.avg_frame_ms = f.total_s / n * 1000.0;
  const double longest = *std::max_element(frame_times.begin(), frame_times.end());
  f.min_fps = inverse_or_zero(longest);
  f.max_frame_ms = longest * 1000.0;
  // Integer division: 250 frames give 2 slow ones. Fewer than 100 would give 0 and a division by
  // zero later, hence the minimum of 1.
  const std::size_t slow_count = std::max<std::size_t>(1, f.frames / 100);
  std::vector<double> sorted = frame_times;
  // With std::greater the longest times move to the front. Afterwards the first slow_count places
  // hold the slowest frames in no particular order, which is enough for a sum and cheaper than a
  // full sort.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(slow_count - 1), sorted.end(),
                   std::greater<>());
  const double slow_sum =
      std::accumulate(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(slow_count), 0.0);
  // The mean is taken over times and then inverted: slow frames of 0.04 s and 0.06 s average 0.05
  // s, which gives 20 FPS.
  f.low_1_percent_fps = inverse_or_zero(slow_sum / static_cast<double>(slow_count));
  return f;
}

// The update count comes from wall_s alone. The maxima for messages, chunks and components cannot
// be derived from these lists and keep their initial 0.0.
UpdateStepFigures compute_update_step_figures(const std::vector<double>& wall_s,
                                              const std::vector<double>& cpu_s) {
  UpdateStepFigures f;
  f.updates = wall_s.size();
  const auto avg_ms = [](const std::vector<double>& v) {
    return v.empty() ? 0.0
                     : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size()) * 1000.0;
  };
  const auto max_ms = [](const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()) * 1000.0;
  };
  f.avg_wall_ms = avg_ms(wall_s);
  f.max_wall_ms = max_ms(wall_s);
  f.avg_cpu_ms = avg_ms(cpu_s);
  f.max_cpu_ms = max_ms(cpu_s);
  return f;
}

std::string format_benchmark_extras(const BenchmarkExtras& e) {
  const InputResponseFigures& in = e.input;
  // Arguments match the placeholders by position, so a new figure has to be inserted at the same
  // place in both. The text ends without a line break.
  return fmt::format(
      "  Update step:  avg {:.2f}ms, max {:.2f}ms (CPU avg {:.2f}ms, max {:.2f}ms; {} updates)\n"
      "  Update max:   messages {:.2f}ms, chunks {:.2f}ms, components {:.2f}ms{}\n"
      "  Created:      {} textures ({} allocations), {} glyphs rasterised\n"
      "  Input:        {} key changes moved in their own frame, {} later (at most {} frames), {} not at all",
      e.update.avg_wall_ms, e.update.max_wall_ms, e.update.avg_cpu_ms, e.update.max_cpu_ms, e.update.updates,
      e.update.max_messages_ms, e.update.max_chunks_ms, e.update.max_components_ms,
      e.slowest_component.empty()
          ? std::string()
          : fmt::format(" (slowest {} {:.2f}ms)", e.slowest_component, e.slowest_component_ms),
      e.textures_created, e.texture_allocations, e.glyphs_rasterised, in.answered_same_frame,
      in.answered_later, in.max_frames_late, in.unanswered);
}

std::string format_benchmark_report(const std::vector<double>& frame_times, const BenchmarkFacts& facts) {
  if (frame_times.empty()) return "No frames recorded.";
  const BenchmarkFigures f = compute_benchmark_figures(frame_times);
  const std::string equals(60, '=');
  const std::string dashes(60, '-');
  const PerfCounts& c = facts.counts;
  // The empty first and last entries become a leading and a trailing line break once the lines are
  // joined.
  const std::vector<std::string> lines = {
      "",
      equals,
      "  MOREVANTH BENCHMARK REPORT",
      equals,
      fmt::format("  Duration:     {:.1f}s ({} frames)", f.total_s, f.frames),
      "  GPU:          " + (facts.renderer.empty() ? std::string("Unknown") : facts.renderer),
      fmt::format("  Avg FPS:      {:.1f}", f.avg_fps),
      fmt::format("  1% Low FPS:   {:.1f}", f.low_1_percent_fps),
      fmt::format("  Min FPS:      {:.1f}", f.min_fps),
      fmt::format("  Avg Frame:    {:.2f}ms", f.avg_frame_ms),
      fmt::format("  Max Frame:    {:.2f}ms", f.max_frame_ms),
      fmt::format("  Peak Memory:  {:.0f} MB", facts.peak_memory_mb),
      dashes,
      fmt::format("  Sprites:      terrain={} resources={} entities={}", c.terrain_sprites,
                  c.resource_sprites, c.entity_sprites),
      fmt::format("  Entities:     {} visible / {} total", c.visible_entities, c.total_entities),
      fmt::format("  Chunks:       {} loaded, {} rendered", c.loaded_chunks, c.rendered_chunks),
      equals,
      "",
  };
  std::string report;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) report += '\n';
    report += lines[i];
  }
  return report;
}

}  // namespace morevanth
