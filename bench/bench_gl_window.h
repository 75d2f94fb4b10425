// What the benchmarks that draw share: their window and render core, 1280 x
// 720, with SDL's offscreen driver when there is no display (under xvfb-run
// the X11 one), and how their cases are run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "client/gfx/render_core.h"
#include "client/gfx/window.h"

namespace morevanth::bench {

struct BenchGl {
  std::unique_ptr<gfx::Window> window;
  std::unique_ptr<gfx::RenderCore> core;
  bool ok() const { return window != nullptr && core != nullptr; }
};

inline BenchGl open_bench_gl(const char* title) {
  if (const char* d = std::getenv("DISPLAY"); d == nullptr || *d == '\0')
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  BenchGl gl;
  gfx::WindowConfig config;
  config.title = title;
  config.width = 1280;
  config.height = 720;
  gl.window = gfx::Window::create(config);
  if (gl.window) gl.core = gfx::RenderCore::create(*gl.window, MOREVANTH_SOURCE_DIR "/assets");
  return gl;
}

// Milliseconds of wall clock per frame beside the whole process's CPU time (Mesa
// draws on threads of its own), three runs of at least a second each and their
// median kept: one run on a shared machine can catch another process's burst.
inline void median_of_three(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime()
      ->MinTime(1.0)
      ->Repetitions(3)
      ->ReportAggregatesOnly(true);
}

}  // namespace morevanth::bench
