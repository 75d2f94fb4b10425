/*
 * Checks the frame timing monitor, its CSV log and the benchmark built on it. Time and memory come
 * from callbacks that the tests set by hand, so frame lengths are chosen and results can be worked
 * out on paper. A frame is closed by the next start_frame call, which also drives memory sampling
 * and the log rows. Benchmark runs collect frames and update steps between a start and a check
 * that returns the report. Durations go in as seconds and come out as milliseconds.
 */
#include "client/services/performance_monitor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/client_services/scratch_dir.h"

namespace morevanth {
namespace {

using testing::ScratchDir;

// A separator at the end adds no empty part, so a file whose last line ends in a newline gives
// exactly its lines. Empty cells in the middle are kept.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// A monitor on a fake clock and a fake memory probe, its lines recorded.
struct Rig {
  double now = 100.0;
  // 50 MiB, which the monitor reports as 50.0.
  std::uint64_t memory_bytes = 50u * 1048576u;
  int memory_reads = 0;
  std::vector<std::string> lines;
  // Declared last because its callbacks reach the members above through this. For the same reason
  // a Rig must stay where it was built: a copy's callbacks would still point at the first one. The
  // empty fourth option is the CPU clock, which these tests leave unset.
  PerformanceMonitor monitor{
      PerformanceMonitor::Options{[this] { return now; },
                                  [this]() -> std::optional<std::uint64_t> {
                                    ++memory_reads;
                                    return memory_bytes;
                                  },
                                  [this](std::string_view line) { lines.emplace_back(line); },
                                  {}}};

  // Frames of the given length each, starting with a call that only marks the start.
  void frames(int count, double seconds) {
    for (int i = 0; i < count; ++i) {
      // The clock moves after the call, so the last frame stays open until the next start_frame.
      // On a new monitor, n calls record n - 1 frames.
      monitor.start_frame();
      now += seconds;
    }
  }
};

// Most values are the column's position in the row, so two swapped columns can't go unnoticed. The
// two lists are compared cell by cell with the names and formats they must have.
TEST(PerfCsv, HeaderAndOneRowWithADistinctValuePerColumn) {
  PerfSnapshot s;
  s.time_s = 12.345;
  s.fps = 59.94;
  s.fps_1_low = 31.26;
  s.frame_ms = 3;
  s.draw_ms = 4;
  s.update_ms = 5;
  // The fields are written in declaration order, as designated initialisers require, but the CSV
  // has another order: hud_batch comes second here and follows vitals in the row. The numbers 6 to
  // 14 follow the row.
  s.ui_ms = UiBreakdown{.gui = 7,
                        .hud_batch = 10,
                        .shadows = 8,
                        .vitals = 9,
                        .chat = 11,
                        .inventory = 12,
                        .overlay = 13,
                        .minimap = 14,
                        .total = 6};
  s.ground_ms = 15;
  s.sprite_ms = 16;
  s.texture_ms = 17;
  s.network_ms = 999;        // windowed network time is not a column
  s.chunk_process_ms = 998;  // nor is chunk processing
  s.net_drain_ms = 18;
  s.chunk_build_ms = 19;
  // Exactly representable in binary, so two decimals are a true tie and round to the even digit:
  // 20.12, not 20.13.
  s.entity_interp_ms = 20.125;
  // The first seven counts fill columns; the eighth, 999, must not appear in the row.
  s.counts = PerfCounts{21, 22, 23, 24, 25, 26, 27, 999};
  s.memory_mb = 28.4;

  const std::vector<std::string> header = split(std::string(PERF_CSV_HEADER), ',');
  const std::vector<std::string> row = split(format_perf_csv_row(s), ',');
  // Both sizes are asserted first, since the loop below indexes the row and the expected list by
  // the header's length. A new column has to be added in all three places.
  ASSERT_EQ(header.size(), 29u);
  ASSERT_EQ(row.size(), header.size());
  const std::vector<std::pair<std::string, std::string>> expected = {{"time", "12.35"},
                                                                     {"fps", "59.9"},
                                                                     {"fps_1low", "31.3"},
                                                                     {"frame_ms", "3.00"},
                                                                     {"draw_ms", "4.00"},
                                                                     {"update_ms", "5.00"},
                                                                     {"ui_total_ms", "6.00"},
                                                                     {"ui_gui_ms", "7.00"},
                                                                     {"ui_shadows_ms", "8.00"},
                                                                     {"ui_vitals_ms", "9.00"},
                                                                     {"ui_hud_batch_ms", "10.00"},
                                                                     {"ui_chat_ms", "11.00"},
                                                                     {"ui_inv_ms", "12.00"},
                                                                     {"ui_overlay_ms", "13.00"},
                                                                     {"ui_minimap_ms", "14.00"},
                                                                     {"ground_ms", "15.00"},
                                                                     {"sprite_ms", "16.00"},
                                                                     {"texture_ms", "17.00"},
                                                                     {"net_drain_ms", "18.00"},
                                                                     {"chunk_build_ms", "19.00"},
                                                                     {"entity_interp_ms", "20.12"},
                                                                     {"terrain_spr", "21"},
                                                                     {"resource_spr", "22"},
                                                                     {"entity_spr", "23"},
                                                                     {"visible_ent", "24"},
                                                                     {"total_ent", "25"},
                                                                     {"loaded_chunks", "26"},
                                                                     {"rendered_chunks", "27"},
                                                                     {"memory_mb", "28"}};
  for (std::size_t i = 0; i < header.size(); ++i) {
    EXPECT_EQ(header[i], expected[i].first) << i;
    EXPECT_EQ(row[i], expected[i].second) << header[i];
  }
}

// One start_frame has no earlier call to measure from, so the starting figures stay although the
// clock moved by half a second. Memory is sampled on that first call all the same.
TEST(PerformanceMonitor, StartValuesAndFirstFrameRecordsNothing) {
  Rig rig;
  EXPECT_DOUBLE_EQ(rig.monitor.fps(), 60.0);
  EXPECT_DOUBLE_EQ(rig.monitor.frame_ms(), 16.7);
  EXPECT_DOUBLE_EQ(rig.monitor.fps_1_low(), 60.0);
  rig.frames(1, 0.5);
  EXPECT_DOUBLE_EQ(rig.monitor.fps(), 60.0);
  EXPECT_DOUBLE_EQ(rig.monitor.memory_mb(), 50.0);
}

TEST(PerformanceMonitor, OnePercentLowByWindowSize) {
  struct Case {
    int frames;  // frame times held
    double expected_low;
  };
  // Every frame is 10 ms but the last two are 40 ms and 20 ms; the window holds 300.
  for (const Case c : {Case{9, 60.0}, Case{50, 25.0}, Case{250, 1.0 / 0.030}, Case{400, 3.0 / 0.070}}) {
    Rig rig;
    // Marks the start, so that the loop records exactly c.frames frames.
    rig.monitor.start_frame();
    for (int i = 0; i < c.frames; ++i) {
      const bool slow_a = i == c.frames - 2;
      const bool slow_b = i == c.frames - 1;
      rig.now += slow_a ? 0.040 : slow_b ? 0.020 : 0.010;
      rig.monitor.start_frame();
    }
    EXPECT_NEAR(rig.monitor.fps_1_low(), c.expected_low, 1e-6) << c.frames;
  }
}

TEST(PerformanceMonitor, FpsIsTheMeanOfTheLast300Frames) {
  Rig rig;
  rig.frames(101, 0.100);  // 100 slow frames, soon pushed out
  rig.frames(300, 0.010);
  // Closes the 300th fast frame. Without it one slow frame would still be in the window and pull
  // the mean down.
  rig.monitor.start_frame();
  EXPECT_NEAR(rig.monitor.fps(), 100.0, 1e-6);
  EXPECT_NEAR(rig.monitor.frame_ms(), 10.0, 1e-6);
}

TEST(PerformanceMonitor, WindowsAndLastValues) {
  Rig rig;
  // The 40 slow samples come first and are pushed out by the 60 that follow, which leaves a mean
  // of 2 ms.
  for (int i = 0; i < 100; ++i) rig.monitor.record_sprite_draw(i < 40 ? 1.0 : 0.002);  // 60-sample window
  rig.monitor.start_draw();
  rig.now += 0.004;
  rig.monitor.end_draw();
  rig.monitor.end_draw();  // without a start: nothing
  rig.monitor.start_update();
  rig.now += 0.003;
  rig.monitor.end_update();
  rig.monitor.record_update_breakdown(0.001, 0.002, 0.0035);
  // These three keep just the latest values, so the snapshot shows 4, 5 and 6 ms.
  rig.monitor.record_update_breakdown(0.004, 0.005, 0.006);
  rig.monitor.record_ui_breakdown(UiBreakdown{.gui = 0.001, .total = 0.002});
  // UI times are averaged instead: (1 + 3) / 2 = 2 ms for gui and (2 + 4) / 2 = 3 ms for the
  // total.
  rig.monitor.record_ui_breakdown(UiBreakdown{.gui = 0.003, .total = 0.004});
  const PerfSnapshot s = rig.monitor.snapshot();
  EXPECT_NEAR(s.sprite_ms, 2.0, 1e-9);
  EXPECT_NEAR(s.draw_ms, 4.0, 1e-9);
  EXPECT_NEAR(s.update_ms, 3.0, 1e-9);
  EXPECT_NEAR(s.net_drain_ms, 4.0, 1e-9);
  EXPECT_NEAR(s.chunk_build_ms, 5.0, 1e-9);
  EXPECT_NEAR(s.entity_interp_ms, 6.0, 1e-9);
  EXPECT_NEAR(s.ui_ms.gui, 2.0, 1e-9);
  EXPECT_NEAR(s.ui_ms.total, 3.0, 1e-9);
  // A series with no samples reads as zero.
  EXPECT_DOUBLE_EQ(s.texture_ms, 0.0);
}

// The first 50 calls span 0.49 s and read memory once, on the first call. The next 60 go on to
// 1.09 s and cross the one-second mark once. A probe that gives no answer leaves the figure at
// zero.
TEST(PerformanceMonitor, MemoryIsSampledAtMostOncePerSecond) {
  Rig rig;
  rig.frames(50, 0.01);  // half a second
  EXPECT_EQ(rig.memory_reads, 1);
  rig.frames(60, 0.01);
  EXPECT_EQ(rig.memory_reads, 2);
  PerformanceMonitor no_answer(PerformanceMonitor::Options{
      [] { return 1.0; }, [] { return std::nullopt; }, [](std::string_view) {}, {}});
  no_answer.start_frame();
  EXPECT_DOUBLE_EQ(no_answer.memory_mb(), 0.0);
}

// The logs directory is not created here, so opening the log has to create it. rig_ is declared
// after dir_ and is therefore destroyed first, while the directory object still exists.
class PerfLog : public ::testing::Test {
 protected:
  std::filesystem::path log_path() const { return dir_.path() / "logs" / "perf_log.csv"; }
  ScratchDir dir_;
  Rig rig_;
};

TEST_F(PerfLog, ToggleWritesHeaderAndAtMostOneRowPerSecond) {
  EXPECT_TRUE(rig_.monitor.toggle_perf_log(log_path()));
  EXPECT_TRUE(rig_.monitor.is_logging());
  EXPECT_TRUE(rig_.monitor.wants_counts());
  // The calls reach 3.49 s after the start, enough for three rows. With the header that makes the
  // four lines below, so stopping adds no row of its own.
  rig_.frames(350, 0.010);  // 3.5 s of frames
  EXPECT_FALSE(rig_.monitor.toggle_perf_log(log_path()));
  EXPECT_FALSE(rig_.monitor.is_logging());
  EXPECT_FALSE(rig_.monitor.wants_counts());

  const std::vector<std::string> lines = split(testing::read_text(log_path()), '\n');
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], PERF_CSV_HEADER);
  double previous = 0.0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = split(lines[i], ',');
    ASSERT_EQ(cells.size(), 29u);
    const double time = std::stod(cells[0]);
    // A little under one second, because times are printed with two decimals and the clock is a
    // sum of inexact 0.01 steps.
    EXPECT_GE(time - previous, 0.98);
    previous = time;
    // Cells 1 and 28 are fps and memory_mb: 10 ms frames and the fake 50 MiB.
    EXPECT_EQ(cells[1], "100.0");
    EXPECT_EQ(cells[28], "50");
  }
  ASSERT_EQ(rig_.lines.size(), 2u);
  EXPECT_EQ(rig_.lines[0], "[PerfLog] CSV logging started -> " + log_path().string());
  EXPECT_EQ(rig_.lines[1], "[PerfLog] CSV logging stopped");
}

TEST_F(PerfLog, StartingAgainTruncates) {
  rig_.monitor.start_perf_log(log_path());
  // Writes 2.5 s of frames so that the first log has rows to lose. The second log gets no frames
  // and must hold the header alone.
  rig_.frames(250, 0.010);
  rig_.monitor.stop_perf_log();
  rig_.monitor.stop_perf_log();  // a second stop says nothing
  EXPECT_EQ(rig_.lines.size(), 2u);
  rig_.monitor.start_perf_log(log_path());
  rig_.monitor.stop_perf_log();
  EXPECT_EQ(testing::read_text(log_path()), std::string(PERF_CSV_HEADER) + "\n");
}

TEST_F(PerfLog, UnwritablePathStaysClosed) {
  std::filesystem::create_directories(dir_.path() / "ro");
  ::chmod((dir_.path() / "ro").c_str(), 0500);
  const std::filesystem::path blocked_dir = dir_.path() / "file_not_dir";
  dir_.write("file_not_dir", "x");
  // Two ways to fail: the parent is a plain file, so no directory can be made there, or it is a
  // directory without write permission.
  for (const std::filesystem::path& path : {blocked_dir / "perf.csv", dir_.path() / "ro" / "perf.csv"}) {
    if (path.parent_path() == dir_.path() / "ro" && ::geteuid() == 0) continue;  // root writes anywhere
    rig_.lines.clear();
    EXPECT_FALSE(rig_.monitor.start_perf_log(path)) << path;
    EXPECT_FALSE(rig_.monitor.is_logging());
    ASSERT_EQ(rig_.lines.size(), 1u);
    // rfind with position 0 tests for a prefix. The system's reason after the colon is left open.
    EXPECT_EQ(rig_.lines[0].rfind("[PerfLog] Failed to open " + path.string() + ": ", 0), 0u)
        << rig_.lines[0];
    // Two seconds of frames, long enough for a row to fall due, must pass without an open log.
    rig_.frames(200, 0.01);
  }
}

TEST(Benchmark, ReportText) {
  // 100 frames of 1/128 s and one of 1/16 s (exact in binary): 0.84375 s.
  std::vector<double> frames(100, 0.0078125);
  frames.push_back(0.0625);
  // 101 frames in 0.84375 s make 119.7 fps and a mean of 8.35 ms. A hundredth of 101 frames is one
  // frame, so the 1% low equals the minimum: 1 / 0.0625 = 16. The eighth count is not printed.
  const std::string report =
      format_benchmark_report(frames, BenchmarkFacts{"llvmpipe", 123.4, {1, 2, 3, 4, 5, 6, 7, 8}});
  const std::string eq(60, '=');
  const std::string expected = "\n" + eq + "\n  MOREVANTH BENCHMARK REPORT\n" + eq +
                               "\n  Duration:     0.8s (101 frames)"
                               "\n  GPU:          llvmpipe"
                               "\n  Avg FPS:      119.7"
                               "\n  1% Low FPS:   16.0"
                               "\n  Min FPS:      16.0"
                               "\n  Avg Frame:    8.35ms"
                               "\n  Max Frame:    62.50ms"
                               "\n  Peak Memory:  123 MB\n" +
                               std::string(60, '-') +
                               "\n  Sprites:      terrain=1 resources=2 entities=3"
                               "\n  Entities:     4 visible / 5 total"
                               "\n  Chunks:       6 loaded, 7 rendered\n" +
                               eq + "\n";
  EXPECT_EQ(report, expected);
  EXPECT_EQ(format_benchmark_report({}, {}), "No frames recorded.");
  EXPECT_NE(format_benchmark_report({0.01}, {}).find("  GPU:          Unknown\n"), std::string::npos);
  // Zero-length frames divide by nothing.
  const BenchmarkFigures zero = compute_benchmark_figures({0.0, 0.0});
  EXPECT_DOUBLE_EQ(zero.avg_fps, 0.0);
  EXPECT_DOUBLE_EQ(zero.min_fps, 0.0);
  EXPECT_DOUBLE_EQ(zero.low_1_percent_fps, 0.0);
}

// The driver is called once per update, after start_frame. It stays silent for 300 updates, starts
// the benchmark on the next one, and hands back the report when the duration is over. The inner
// scope ends before the working directory is restored, so the monitor is gone by then.
TEST(Benchmark, DriverStartsAfter300UpdatesAndReportsAfterTheDuration) {
  ScratchDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());  // the default log path is relative
  {
    Rig rig;
    rig.monitor.set_renderer_name("TestGL");
    BenchmarkDriver driver(2.0);
    for (int i = 0; i < 300; ++i) {
      rig.monitor.start_frame();
      const BenchmarkDriver::Step step = driver.on_update(rig.monitor);
      EXPECT_FALSE(step.started_banner || step.report) << i;
      rig.now += 0.01;
    }
    EXPECT_FALSE(rig.monitor.benchmark_active());
    rig.now = 1000.0;  // a round start keeps the sums below exact
    // Closes the long frame made by the clock jump before the benchmark starts, so it does not
    // count towards the run.
    rig.monitor.start_frame();
    BenchmarkDriver::Step step = driver.on_update(rig.monitor);
    ASSERT_TRUE(step.started_banner.has_value());
    EXPECT_EQ(*step.started_banner, "\n>>> BENCHMARK STARTED (2s) <<<\n");
    EXPECT_TRUE(rig.monitor.benchmark_active());
    EXPECT_TRUE(rig.monitor.is_logging());  // the benchmark opened the CSV log
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "logs" / "perf_log.csv"));
    int updates = 0;
    // Raised after the start, so the 80 MB in the report must come from a sample taken during the
    // run.
    rig.memory_bytes = 80u * 1048576u;
    // The limit of 1000 ends the loop if no report comes. Steps of 1/32 s are exact in binary, so
    // 2 s are reached after exactly 64 updates, at 32 fps.
    while (!step.report && updates < 1000) {
      rig.now += 0.03125;
      rig.monitor.start_frame();
      step = driver.on_update(rig.monitor);
      ++updates;
    }
    ASSERT_TRUE(step.report.has_value());
    EXPECT_EQ(updates, 64);
    EXPECT_FALSE(rig.monitor.benchmark_active());
    EXPECT_NE(step.report->find("(64 frames)"), std::string::npos) << *step.report;
    EXPECT_NE(step.report->find("  Avg FPS:      32.0\n"), std::string::npos) << *step.report;
    EXPECT_NE(step.report->find("  GPU:          TestGL\n"), std::string::npos);
    EXPECT_NE(step.report->find("  Peak Memory:  80 MB\n"), std::string::npos) << *step.report;
    // The report is handed out once; a later check finds no run to finish.
    EXPECT_FALSE(rig.monitor.check_benchmark().has_value());
  }
  std::filesystem::current_path(previous);
  EXPECT_FALSE(BenchmarkDriver(0.0).enabled());
}

// Update steps count only while a benchmark runs, on the wall and the CPU clock alike.
TEST(Benchmark, UpdateStepsOfTheRunWithWallAndCpuTime) {
  ScratchDir dir;
  // Two separate clocks, so a mix-up of wall and CPU time would change the figures.
  double now = 10.0, cpu = 1.0;
  PerformanceMonitor monitor(PerformanceMonitor::Options{[&] { return now; }, [] { return std::uint64_t{1}; },
                                                         [](std::string_view) {}, [&] { return cpu; }});
  // With a log already open, the benchmark keeps it and does not open the default one under the
  // working directory.
  monitor.start_perf_log(dir.path() / "log.csv");
  const auto update = [&](double wall_s, double cpu_s) {
    monitor.start_update();
    now += wall_s;
    cpu += cpu_s;
    monitor.end_update();
  };
  update(0.5, 0.5);  // before the run: not counted
  monitor.record_update_parts(0.5, 0.5, 0.5);
  // The fake clock moves by just 9 ms after this, so the run stays active while its figures are
  // read.
  monitor.start_benchmark(100.0);
  update(0.002, 0.001);
  monitor.record_update_parts(0.001, 0.0005, 0.0002);
  update(0.006, 0.004);
  monitor.record_update_parts(0.0001, 0.003, 0.0001);
  update(0.001, 0.001);
  // Wall times of 2, 6 and 1 ms average 3, and CPU times of 1, 4 and 1 ms average 2. Each maximum
  // is kept on its own: the messages peak comes from the first update and the chunks peak from the
  // second.
  const UpdateStepFigures f = monitor.benchmark_update_figures();
  EXPECT_EQ(f.updates, 3u);
  EXPECT_NEAR(f.avg_wall_ms, 3.0, 1e-9);
  EXPECT_NEAR(f.max_wall_ms, 6.0, 1e-9);
  EXPECT_NEAR(f.avg_cpu_ms, 2.0, 1e-9);
  EXPECT_NEAR(f.max_cpu_ms, 4.0, 1e-9);
  EXPECT_NEAR(f.max_messages_ms, 1.0, 1e-9);
  EXPECT_NEAR(f.max_chunks_ms, 3.0, 1e-9);
  EXPECT_NEAR(f.max_components_ms, 0.2, 1e-9);
  EXPECT_NEAR(monitor.snapshot().chunk_build_ms, 3.0, 1e-9);  // the last values feed the log's columns
  // A new run starts from nothing.
  monitor.start_benchmark(100.0);
  EXPECT_EQ(monitor.benchmark_update_figures().updates, 0u);
  EXPECT_DOUBLE_EQ(monitor.benchmark_update_figures().max_cpu_ms, 0.0);
  EXPECT_DOUBLE_EQ(monitor.benchmark_update_figures().max_chunks_ms, 0.0);
}

TEST(Benchmark, ExtrasText) {
  BenchmarkExtras e;
  // Filled by position: updates, average and maximum wall time, average and maximum CPU time, then
  // the maxima for messages, chunks and components. Reordering the fields would change the text
  // without a compile error. 1.004 is printed as 1.00.
  e.update = UpdateStepFigures{1800, 0.8412, 3.104, 0.7, 2.9, 1.5, 0.25, 1.004};
  e.textures_created = 2;
  e.texture_allocations = 3;
  e.glyphs_rasterised = 0;
  // In order: moved in the same frame, moved later, the longest delay in frames, and not moved at
  // all.
  e.input = InputResponseFigures{7, 1, 5, 2};
  e.slowest_component = "TerrainComponent";
  e.slowest_component_ms = 0.9;
  EXPECT_EQ(
      format_benchmark_extras(e),
      "  Update step:  avg 0.84ms, max 3.10ms (CPU avg 0.70ms, max 2.90ms; 1800 updates)\n"
      "  Update max:   messages 1.50ms, chunks 0.25ms, components 1.00ms (slowest TerrainComponent 0.90ms)\n"
      "  Created:      2 textures (3 allocations), 0 glyphs rasterised\n"
      "  Input:        7 key changes moved in their own frame, 1 later (at most 5 frames), 2 not at all");
}

TEST(Benchmark, StartedWhileLoggingKeepsTheLogAndZeroFramesReportNothing) {
  ScratchDir dir;
  Rig rig;
  rig.monitor.start_perf_log(dir.path() / "mine.csv");
  // A duration of zero is over at the first check. No frame has been closed by then, so the check
  // returns the text for an empty run and not a table of zeros.
  rig.monitor.start_benchmark(0.0);
  EXPECT_EQ(rig.lines.size(), 1u);  // no second "started" line
  EXPECT_EQ(rig.monitor.check_benchmark(), std::optional<std::string>("No frames recorded."));
}

}  // namespace
}  // namespace morevanth
