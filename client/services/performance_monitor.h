// Measures the client's frame loop: frame rate and its worst frames, the time
// spent in update, drawing and the parts of the interface, the counts the draw
// pass reports and the process's memory. It draws nothing: the overlay reads
// snapshot(). On request it writes one CSV row per second to a log file; in
// benchmark mode it records every frame for a fixed time and produces a report.
//
// The clock, the memory probe and the log lines are injected, so tests drive it
// with a fake clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/services/benchmark_report.h"
#include "client/services/log_sink.h"
#include "client/services/perf_csv.h"
#include "client/services/rolling_window.h"

namespace morevanth {

inline constexpr std::size_t PERF_FRAME_WINDOW = 300;
inline constexpr std::size_t PERF_SAMPLE_WINDOW = 60;
inline constexpr double PERF_LOG_INTERVAL_S = 1.0;
inline constexpr double PERF_MEMORY_INTERVAL_S = 1.0;
inline constexpr std::string_view DEFAULT_PERF_LOG_PATH = "logs/perf_log.csv";

class PerformanceMonitor {
 public:
  using Clock = std::function<double()>;                              // monotonic seconds
  using MemoryProbe = std::function<std::optional<std::uint64_t>()>;  // resident bytes

  struct Options {
    Clock clock;         // steady clock when empty
    MemoryProbe memory;  // /proc/self/statm when empty
    LogSink log;         // console when empty
    Clock cpu_clock;     // CPU seconds of the calling thread; the thread's CPU clock when empty
  };

  PerformanceMonitor();
  explicit PerformanceMonitor(Options options);
  ~PerformanceMonitor();
  PerformanceMonitor(const PerformanceMonitor&) = delete;
  PerformanceMonitor& operator=(const PerformanceMonitor&) = delete;

  // At the start of every drawn frame.
  void start_frame();
  void start_draw();
  void end_draw();
  void start_update();
  void end_update();

  // One sample (seconds) into the matching window.
  void record_sprite_draw(double seconds);
  void record_ground_draw(double seconds);
  void record_texture_load(double seconds);
  void record_chunk_process(double seconds);
  void record_network(double seconds);

  // The last values (seconds) of the update's parts; not averaged.
  void record_update_breakdown(double network_drain_s, double chunk_build_s, double entity_interp_s);
  // The frame's update parts (seconds): the last values as above (the
  // components' time in no column), and their maxima while a benchmark runs.
  void record_update_parts(double messages_s, double chunks_s, double components_s);
  // One sample (seconds) into each interface window.
  void record_ui_breakdown(const UiBreakdown& seconds);
  void record_counts(const PerfCounts& counts);
  // Whether the draw pass should report counts (only while logging or benchmarking).
  bool wants_counts() const { return is_logging() || benchmark_active_; }

  // Truncates or creates the file (and its folder) and starts logging. Answers
  // whether the log is open.
  bool start_perf_log(const std::filesystem::path& path = DEFAULT_PERF_LOG_PATH);
  void stop_perf_log();
  // The F3 key: starts the log when closed, stops it when open. Answers whether it is open now.
  bool toggle_perf_log(const std::filesystem::path& path = DEFAULT_PERF_LOG_PATH);
  bool is_logging() const { return log_file_ != nullptr; }

  // Records every frame for `seconds`; also starts the CSV log when it is not open.
  void start_benchmark(double seconds);
  bool benchmark_active() const { return benchmark_active_; }
  // Nothing while inactive or before the duration has passed; then ends the
  // benchmark and answers its report.
  std::optional<std::string> check_benchmark();
  // The report of the frames recorded so far.
  std::string benchmark_report() const;
  // The update steps (start_update to end_update) of the current or last benchmark.
  UpdateStepFigures benchmark_update_figures() const;

  // The graphics driver's renderer name for the report.
  void set_renderer_name(std::string name) { renderer_ = std::move(name); }

  // Every derived value now.
  PerfSnapshot snapshot() const;
  double fps() const { return fps_; }
  double fps_1_low() const { return fps_1_low_; }
  double frame_ms() const { return frame_ms_; }
  double memory_mb() const { return memory_mb_; }

 private:
  double now() const { return clock_(); }
  void sample_memory(double now_s);
  void update_frame_figures();
  void write_csv_row(double now_s);

  Clock clock_;
  Clock cpu_clock_;
  MemoryProbe memory_probe_;
  LogSink log_;

  RollingWindow frame_times_{PERF_FRAME_WINDOW};
  RollingWindow draw_times_{PERF_SAMPLE_WINDOW};
  RollingWindow update_times_{PERF_SAMPLE_WINDOW};
  RollingWindow sprite_times_{PERF_SAMPLE_WINDOW};
  RollingWindow ground_times_{PERF_SAMPLE_WINDOW};
  RollingWindow texture_times_{PERF_SAMPLE_WINDOW};
  RollingWindow chunk_process_times_{PERF_SAMPLE_WINDOW};
  RollingWindow network_times_{PERF_SAMPLE_WINDOW};
  struct UiWindows {
    RollingWindow gui{PERF_SAMPLE_WINDOW}, hud_batch{PERF_SAMPLE_WINDOW}, shadows{PERF_SAMPLE_WINDOW},
        vitals{PERF_SAMPLE_WINDOW}, chat{PERF_SAMPLE_WINDOW}, inventory{PERF_SAMPLE_WINDOW},
        overlay{PERF_SAMPLE_WINDOW}, minimap{PERF_SAMPLE_WINDOW}, total{PERF_SAMPLE_WINDOW};
  } ui_;
  std::vector<double> scratch_;  // reused for the slowest-frames selection

  std::optional<double> last_frame_start_;
  std::optional<double> draw_start_;
  std::optional<double> update_start_;
  double update_cpu_start_ = 0.0;
  double fps_ = 60.0;
  double frame_ms_ = 16.7;
  double fps_1_low_ = 60.0;
  double net_drain_s_ = 0.0;
  double chunk_build_s_ = 0.0;
  double entity_interp_s_ = 0.0;
  PerfCounts counts_;

  double memory_mb_ = 0.0;
  std::optional<double> last_memory_sample_;

  std::FILE* log_file_ = nullptr;
  std::filesystem::path log_path_;
  double last_row_time_ = 0.0;

  bool benchmark_active_ = false;
  double benchmark_start_ = 0.0;
  double benchmark_duration_ = 0.0;
  std::vector<double> benchmark_frames_;
  std::vector<double> benchmark_update_wall_;
  std::vector<double> benchmark_update_cpu_;
  double benchmark_max_messages_s_ = 0.0;
  double benchmark_max_chunks_s_ = 0.0;
  double benchmark_max_components_s_ = 0.0;
  double peak_memory_mb_ = 0.0;
  std::string renderer_;
};

// Starts the benchmark once more than 300 update frames have run, then asks the
// monitor for its report on every later update. Owned by whoever runs the frame loop.
class BenchmarkDriver {
 public:
  static constexpr int WARMUP_FRAMES = 300;

  // seconds <= 0: no benchmark.
  explicit BenchmarkDriver(double seconds) : seconds_(seconds) {}

  struct Step {
    std::optional<std::string> started_banner;  // print when present
    std::optional<std::string> report;          // print, then close the window
  };
  // Called once per update frame.
  Step on_update(PerformanceMonitor& monitor);

  bool enabled() const { return seconds_ > 0.0; }
  bool started() const { return started_; }
  // ">>> BENCHMARK STARTED (20s) <<<" between blank lines.
  static std::string started_banner(double seconds);

 private:
  double seconds_;
  int updates_ = 0;
  bool started_ = false;
};

}  // namespace morevanth
