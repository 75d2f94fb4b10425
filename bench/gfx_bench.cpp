// Render core throughput on this machine's renderer (llvmpipe here): frames of
// many alpha-blended quads, rebuilt each frame or cached, and cached text.
// Each iteration is one 1280 x 720 frame finished on the GPU (glFinish).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "client/gfx/render_core.h"
#include "client/gfx/window.h"

namespace {

using namespace morevanth::gfx;

// Times frames drawn through one shared window, render core and atlas, which are created by the
// first benchmark that asks for them and then kept for the rest of the process. The quad cases
// fill a batch from the shared tile, one inside the timed loop and the other once before it, so
// their difference is the price of a changed batch. The label case refills its batch every
// iteration from text laid out beforehand. All three pass their batch to the same frame routine,
// and skip themselves when there is no render core.
struct BenchWindow {
  // Declared first so that it is destroyed last: members go in reverse order, so the atlas and the
  // core are released before the window they were made with.
  std::unique_ptr<Window> window;
  std::unique_ptr<RenderCore> core;
  TextureRegion tile;
  std::unique_ptr<TextureAtlas> atlas;
};

BenchWindow& bench_window() {
  static BenchWindow w = [] {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none. The final 0 of setenv keeps a driver the user has already
    // chosen, and the variable has to be set before Window::create for it to count.
    if (display == nullptr || *display == '\0') {
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    BenchWindow b;
    WindowConfig config;
    config.title = "render core benchmark";
    b.window = Window::create(config);
    // Without a window the core stays null, which is what every benchmark tests before drawing.
    if (b.window) {
      b.core = RenderCore::create(*b.window, MOREVANTH_SOURCE_DIR "/assets");
      b.atlas = std::make_unique<TextureAtlas>(1024, 1);
      Image image(32, 32, Color{200, 180, 160, 200});
      b.tile = b.atlas->add(image);
    }
    return b;
  }();
  return w;
}

void fill(SpriteBatch& batch, const TextureRegion& tile, int count) {
  batch.clear();
  for (int i = 0; i < count; ++i) {
    // The moduli are 1280 - 32 and 720 - 32, so a 32 px tile never crosses the frame's edge. Quad
    // 40 lands at 1480 % 1248 = 232 and 2120 % 688 = 56.
    batch.add(tile, static_cast<float>((i * 37) % 1248), static_cast<float>((i * 53) % 688), 32, 32);
  }
}

void frame(RenderCore& core, SpriteBatch& batch) {
  core.begin_frame(Color{13, 27, 42, 255});
  core.begin_pass(Camera2D::for_ui(1280, 720), BlendMode::kAlpha);
  core.draw(batch);
  core.end_frame(false);
  glFinish();
}

void BM_QuadsRebuiltEachFrame(benchmark::State& state) {
  BenchWindow& w = bench_window();
  if (!w.core) {
    state.SkipWithError("no GL window");
    return;
  }
  SpriteBatch batch;
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    fill(batch, w.tile, count);
    frame(*w.core, batch);
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QuadsRebuiltEachFrame)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuadsCached(benchmark::State& state) {
  BenchWindow& w = bench_window();
  if (!w.core) {
    state.SkipWithError("no GL window");
    return;
  }
  SpriteBatch batch;
  fill(batch, w.tile, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    frame(*w.core, batch);
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QuadsCached)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 60 cached labels of about 20 characters (a HUD's worth), laid out once.
void BM_CachedLabels(benchmark::State& state) {
  BenchWindow& w = bench_window();
  if (!w.core) {
    state.SkipWithError("no GL window");
    return;
  }
  FontAtlas* font = w.core->font(FontStyle::kRegular, 14);
  std::vector<TextLabel> labels;
  for (int i = 0; i < 60; ++i) {
    labels.emplace_back(*font, "Health 100 / Žízeň " + std::to_string(i), kWhite);
  }
  SpriteBatch batch;
  for (auto _ : state) {
    batch.clear();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // Four columns 300 px apart and fifteen rows 40 px apart. The division i / 4 is done on
      // integers before the cast, so label 59 sits in column 3, row 14, at (910, 580).
      labels[i].draw_into(batch, 10.0F + static_cast<float>(i % 4) * 300.0F,
                          20.0F + static_cast<float>(i / 4) * 40.0F);
    }
    frame(*w.core, batch);
  }
}
BENCHMARK(BM_CachedLabels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
