/*
 * Turns the timestamps and samples of a frame loop into rolling averages, a 1% low frame rate, CSV
 * rows and a benchmark report. start_frame drives it: it measures the time since the previous
 * call, refreshes the frame figures, samples memory when due and writes a row to an open log once
 * the interval has passed. The start and end pairs time drawing and updating, while the record
 * calls take values measured elsewhere. During a benchmark the same calls also keep raw values,
 * which check_benchmark turns into text once the time is up. BenchmarkDriver starts such a run
 * after a warm-up.
 */
#include "client/services/performance_monitor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <system_error>

#include "client/services/process_memory.h"
#include "client/services/thread_cpu_clock.h"

namespace morevanth {
namespace {

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr double BYTES_PER_MB = 1048576.0;

}  // namespace

PerformanceMonitor::PerformanceMonitor() : PerformanceMonitor(Options{}) {}

// An empty member of options is replaced by its default, so a test sets only what it fakes.
// Reserving the scratch buffer at the full frame window keeps update_frame_figures from allocating
// on each frame.
PerformanceMonitor::PerformanceMonitor(Options options)
    : clock_(options.clock ? std::move(options.clock) : Clock(steady_seconds)),
      cpu_clock_(options.cpu_clock ? std::move(options.cpu_clock) : Clock(thread_cpu_seconds)),
      memory_probe_(options.memory ? std::move(options.memory) : MemoryProbe(process_resident_bytes)),
      log_(options.log ? std::move(options.log) : console_log_sink()) {
  scratch_.reserve(PERF_FRAME_WINDOW);
}

PerformanceMonitor::~PerformanceMonitor() {
  if (log_file_ != nullptr) std::fclose(log_file_);
}

void PerformanceMonitor::start_frame() {
  const double now_s = now();
  // The first call has no earlier start to measure from and adds no frame time, so n calls give n
  // - 1 samples.
  if (last_frame_start_) {
    const double frame = std::max(0.0, now_s - *last_frame_start_);
    frame_times_.add(frame);
    if (benchmark_active_) benchmark_frames_.push_back(frame);
    update_frame_figures();
  }
  last_frame_start_ = now_s;
  // Memory comes before the CSV row, so a row due in the same frame carries the new figure.
  sample_memory(now_s);
  if (log_file_ != nullptr && now_s - last_row_time_ >= PERF_LOG_INTERVAL_S) write_csv_row(now_s);
}

void PerformanceMonitor::update_frame_figures() {
  const double mean = frame_times_.mean();
  // A mean of zero, as from a clock that has not moved, has no rate, so 60 stands in. A mean of
  // 0.02 s gives 50 fps.
  fps_ = mean > 0.0 ? 1.0 / mean : 60.0;
  frame_ms_ = mean * 1000.0;
  const std::size_t held = frame_times_.size();
  // With fewer than ten frames one outlier would decide the figure, so the 1% low keeps its
  // initial 60.
  if (held < 10) return;
  // One percent of the held frames, but at least one: 150 frames give 1, a full window of 300
  // gives 3. If those three took 50 ms each, the 1% low is 1 / 0.05 = 20 fps.
  const std::size_t slow_count = std::max<std::size_t>(1, held / 100);
  scratch_.assign(frame_times_.data(), frame_times_.data() + held);
  // std::greater moves the slow_count longest times to the front, in no set order, without a full
  // sort. This runs on a copy because the window relies on its own order to know which sample is
  // oldest.
  std::nth_element(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(slow_count - 1),
                   scratch_.end(), std::greater<>());
  double slow_sum = 0.0;
  for (std::size_t i = 0; i < slow_count; ++i) slow_sum += scratch_[i];
  const double slow_mean = slow_sum / static_cast<double>(slow_count);
  fps_1_low_ = slow_mean > 0.0 ? 1.0 / slow_mean : 0.0;
}

void PerformanceMonitor::sample_memory(double now_s) {
  // With no previous sample one is due at once; start_benchmark clears the time to get that
  // effect.
  if (last_memory_sample_ && now_s - *last_memory_sample_ < PERF_MEMORY_INTERVAL_S) return;
  last_memory_sample_ = now_s;
  const std::optional<std::uint64_t> bytes = memory_probe_ ? memory_probe_() : std::nullopt;
  // A failed probe shows as 0 MB instead of keeping the last good figure.
  memory_mb_ = bytes ? static_cast<double>(*bytes) / BYTES_PER_MB : 0.0;
  if (benchmark_active_) peak_memory_mb_ = std::max(peak_memory_mb_, memory_mb_);
}

void PerformanceMonitor::start_draw() {
  draw_start_ = now();
}

void PerformanceMonitor::end_draw() {
  if (!draw_start_) return;
  draw_times_.add(std::max(0.0, now() - *draw_start_));
  // Clearing the start makes a second end_draw without a new start_draw do nothing, so no draw
  // counts twice.
  draw_start_.reset();
}

void PerformanceMonitor::start_update() {
  update_start_ = now();
  // The default CPU clock counts the calling thread's time, so end_update has to run on the same
  // thread for the difference to mean anything.
  update_cpu_start_ = cpu_clock_();
}

void PerformanceMonitor::end_update() {
  if (!update_start_) return;
  const double wall = std::max(0.0, now() - *update_start_);
  update_times_.add(wall);
  update_start_.reset();
  if (benchmark_active_) {
    // Wall and CPU times are pushed together, so the same index in both vectors is the same update
    // step.
    benchmark_update_wall_.push_back(wall);
    benchmark_update_cpu_.push_back(std::max(0.0, cpu_clock_() - update_cpu_start_));
  }
}

void PerformanceMonitor::record_sprite_draw(double seconds) {
  sprite_times_.add(seconds);
}
void PerformanceMonitor::record_ground_draw(double seconds) {
  ground_times_.add(seconds);
}
void PerformanceMonitor::record_texture_load(double seconds) {
  texture_times_.add(seconds);
}
void PerformanceMonitor::record_chunk_process(double seconds) {
  chunk_process_times_.add(seconds);
}
void PerformanceMonitor::record_network(double seconds) {
  network_times_.add(seconds);
}

void PerformanceMonitor::record_update_breakdown(double network_drain_s, double chunk_build_s,
                                                 double entity_interp_s) {
  net_drain_s_ = network_drain_s;
  chunk_build_s_ = chunk_build_s;
  entity_interp_s_ = entity_interp_s;
}

void PerformanceMonitor::record_update_parts(double messages_s, double chunks_s, double components_s) {
  // The component time is not passed on: the interpolation figure becomes zero, and components_s
  // counts only toward the benchmark's maximum.
  record_update_breakdown(messages_s, chunks_s, 0.0);
  if (!benchmark_active_) return;
  benchmark_max_messages_s_ = std::max(benchmark_max_messages_s_, messages_s);
  benchmark_max_chunks_s_ = std::max(benchmark_max_chunks_s_, chunks_s);
  benchmark_max_components_s_ = std::max(benchmark_max_components_s_, components_s);
}

void PerformanceMonitor::record_ui_breakdown(const UiBreakdown& s) {
  ui_.gui.add(s.gui);
  ui_.hud_batch.add(s.hud_batch);
  ui_.shadows.add(s.shadows);
  ui_.vitals.add(s.vitals);
  ui_.chat.add(s.chat);
  ui_.inventory.add(s.inventory);
  ui_.overlay.add(s.overlay);
  ui_.minimap.add(s.minimap);
  ui_.total.add(s.total);
}

void PerformanceMonitor::record_counts(const PerfCounts& counts) {
  counts_ = counts;
}

PerfSnapshot PerformanceMonitor::snapshot() const {
  // An empty window has a mean of 0, so a part that was never recorded reads 0 ms.
  const auto ms = [](const RollingWindow& window) { return window.mean() * 1000.0; };
  PerfSnapshot s;
  s.time_s = now();
  s.fps = fps_;
  s.fps_1_low = fps_1_low_;
  s.frame_ms = frame_ms_;
  s.draw_ms = ms(draw_times_);
  s.update_ms = ms(update_times_);
  s.ui_ms = {ms(ui_.gui),       ms(ui_.hud_batch), ms(ui_.shadows), ms(ui_.vitals), ms(ui_.chat),
             ms(ui_.inventory), ms(ui_.overlay),   ms(ui_.minimap), ms(ui_.total)};
  s.ground_ms = ms(ground_times_);
  s.sprite_ms = ms(sprite_times_);
  s.texture_ms = ms(texture_times_);
  s.network_ms = ms(network_times_);
  s.chunk_process_ms = ms(chunk_process_times_);
  s.net_drain_ms = net_drain_s_ * 1000.0;
  s.chunk_build_ms = chunk_build_s_ * 1000.0;
  s.entity_interp_ms = entity_interp_s_ * 1000.0;
  s.counts = counts_;
  s.memory_mb = memory_mb_;
  return s;
}

bool PerformanceMonitor::start_perf_log(const std::filesystem::path& path) {
  // The open log is closed before the new path is tried, so a failure below leaves no log open
  // rather than the old one.
  if (log_file_ != nullptr) {
    std::fclose(log_file_);
    log_file_ = nullptr;
  }
  const auto fail = [&](const std::string& error) {
    log_(fmt::format("[PerfLog] Failed to open {}: {}", path.string(), error));
    return false;
  };
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail(ec.message());
  }
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return fail(std::strerror(errno));
  // The precision bounds the header by its length, so it needs no terminator. The flush brings a
  // write error out here, before the log counts as open.
  if (std::fprintf(file, "%.*s\n", static_cast<int>(PERF_CSV_HEADER.size()), PERF_CSV_HEADER.data()) < 0 ||
      std::fflush(file) != 0) {
    // The message is taken before fclose, which may change errno.
    const std::string error = std::strerror(errno);
    std::fclose(file);
    return fail(error);
  }
  log_file_ = file;
  log_path_ = path;
  // Counting from now puts the first row a full interval after the header.
  last_row_time_ = now();
  log_("[PerfLog] CSV logging started -> " + path.string());
  return true;
}

void PerformanceMonitor::stop_perf_log() {
  if (log_file_ == nullptr) return;
  std::fclose(log_file_);
  log_file_ = nullptr;
  log_("[PerfLog] CSV logging stopped");
}

bool PerformanceMonitor::toggle_perf_log(const std::filesystem::path& path) {
  if (is_logging()) {
    stop_perf_log();
    return false;
  }
  return start_perf_log(path);
}

void PerformanceMonitor::write_csv_row(double now_s) {
  last_row_time_ = now_s;
  PerfSnapshot s = snapshot();
  // snapshot reads the clock again, so its time is replaced by the frame's start time, the one the
  // row interval is measured with.
  s.time_s = now_s;
  const std::string row = format_perf_csv_row(s) + "\n";
  if (std::fwrite(row.data(), 1, row.size(), log_file_) != row.size() || std::fflush(log_file_) != 0) {
    // A full disk or a vanished file: stop logging rather than fail every frame.
    log_(fmt::format("[PerfLog] Failed to write {}: {}", log_path_.string(), std::strerror(errno)));
    std::fclose(log_file_);
    log_file_ = nullptr;
  }
}

void PerformanceMonitor::start_benchmark(double seconds) {
  benchmark_active_ = true;
  benchmark_start_ = now();
  benchmark_duration_ = seconds;
  benchmark_frames_.clear();
  benchmark_update_wall_.clear();
  benchmark_update_cpu_.clear();
  benchmark_max_messages_s_ = benchmark_max_chunks_s_ = benchmark_max_components_s_ = 0.0;
  // This forces a sample even if the last one is under a second old. The peak then starts from it,
  // which drops the peak of an earlier benchmark.
  last_memory_sample_.reset();
  sample_memory(benchmark_start_);
  peak_memory_mb_ = memory_mb_;
  if (!is_logging()) start_perf_log();
}

std::optional<std::string> PerformanceMonitor::check_benchmark() {
  if (!benchmark_active_) return std::nullopt;
  if (now() - benchmark_start_ < benchmark_duration_) return std::nullopt;
  // The recorded values stay until the next start_benchmark, so the report and the update figures
  // can still be read after the end.
  benchmark_active_ = false;
  return benchmark_report();
}

std::string PerformanceMonitor::benchmark_report() const {
  return format_benchmark_report(benchmark_frames_, BenchmarkFacts{renderer_, peak_memory_mb_, counts_});
}

UpdateStepFigures PerformanceMonitor::benchmark_update_figures() const {
  UpdateStepFigures f = compute_update_step_figures(benchmark_update_wall_, benchmark_update_cpu_);
  f.max_messages_ms = benchmark_max_messages_s_ * 1000.0;
  f.max_chunks_ms = benchmark_max_chunks_s_ * 1000.0;
  f.max_components_ms = benchmark_max_components_s_ * 1000.0;
  return f;
}

std::string BenchmarkDriver::started_banner(double seconds) {
  return fmt::format("\n>>> BENCHMARK STARTED ({}s) <<<\n", seconds);
}

BenchmarkDriver::Step BenchmarkDriver::on_update(PerformanceMonitor& monitor) {
  Step step;
  if (!enabled()) return step;
  if (!started_) {
    // With 300 warm-up frames the 301st call starts the benchmark. started_ then stays set, so one
    // driver starts at most one benchmark.
    if (++updates_ > WARMUP_FRAMES) {
      started_ = true;
      monitor.start_benchmark(seconds_);
      step.started_banner = started_banner(seconds_);
    }
    return step;
  }
  step.report = monitor.check_benchmark();
  return step;
}

}  // namespace morevanth
