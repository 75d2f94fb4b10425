// What lighting the world costs on this machine's renderer: one 1280 x 720
// frame of 2,000 cached alpha-blended quads (a stand-in for the world), then the
// light pass of the lighting component by day (no tint, so no pass at all), by
// day in the toxic fog (the apply pass alone), and at night with 1 and 10
// flashlight cones in view. Each iteration is finished on the GPU (glFinish);
// the difference to the first case is the lighting's share of a frame.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>

#include "bench/bench_gl_window.h"
#include "client/components/lighting/lighting_component.h"
#include "client/gfx/render_core.h"
#include "client/gfx/window.h"
#include "client/view/game_view.h"

namespace {

using namespace morevanth;

struct Scene {
  std::unique_ptr<gfx::Window> window;
  std::unique_ptr<gfx::RenderCore> core;
  std::unique_ptr<gfx::TextureAtlas> atlas;
  gfx::SpriteBatch world;
  std::unique_ptr<GameView> view;
  gfx::Camera2D camera{1280, 720};
  gfx::Camera2D ui = gfx::Camera2D::for_ui(1280, 720);
  LightingComponent lighting;
  bool ok = false;

  FrameContext context() { return FrameContext{*view, *core, camera, ui, 1280, 720, 1.0, 0.016, 1}; }
};

Scene& scene() {
  static Scene* s = [] {
    auto* sc = new Scene();
    bench::BenchGl gl = bench::open_bench_gl("lighting benchmark");
    if (!gl.ok()) return sc;
    sc->window = std::move(gl.window);
    sc->core = std::move(gl.core);
    sc->atlas = std::make_unique<gfx::TextureAtlas>(1024, 1);
    const gfx::TextureRegion tile = sc->atlas->add(gfx::Image(32, 32, gfx::Color{200, 180, 160, 200}));
    for (int i = 0; i < 2000; ++i) {
      sc->world.add(tile, static_cast<float>((i * 37) % 1248) - 640, static_cast<float>((i * 53) % 688) - 360,
                    32, 32);
    }
    sc->view = std::make_unique<GameView>();
    FrameContext frame = sc->context();
    sc->lighting.setup(frame);
    sc->ok = sc->lighting.ready();
    return sc;
  }();
  return *s;
}

// Ten other players around the view centre, each with a cone facing its own way.
void place_players(GameViewState& state, int count) {
  state.world.entities.clear();
  for (int i = 0; i < count; ++i) {
    Map m{{"id", Value(100 + i)},           {"type", Value(0)},
          {"x", Value(-500.0 + 110.0 * i)}, {"y", Value(i % 2 == 0 ? -200.0 : 200.0)},
          {"vx", Value(i % 3 - 1.0)},       {"vy", Value(i % 2 == 0 ? 1.0 : -1.0)}};
    state.world.entities[100 + i] = std::make_shared<const Map>(std::move(m));
  }
}

void run(benchmark::State& st, double minute, const char* biome, int others, bool light_pass) {
  Scene& s = scene();
  if (!s.ok) {
    st.SkipWithError("no GL window or lighting");
    return;
  }
  GameViewState& state = s.view->state();
  state.player.game_time = minute;
  state.connection.biome_id = biome;
  state.environment.fog_enabled = true;
  state.player.facing_angle = 0.0;
  place_players(state, others);
  FrameContext frame = s.context();
  s.lighting.update(frame);
  for (auto _ : st) {
    s.core->begin_frame(gfx::Color{13, 27, 42, 255});
    s.core->begin_pass(s.camera, gfx::BlendMode::kAlpha);
    s.core->draw(s.world);
    s.core->end_pass();
    if (light_pass) s.lighting.draw(DrawPass::kLight, frame);
    s.core->end_frame(false);
    glFinish();
  }
  st.counters["cones"] = static_cast<double>(s.lighting.lights_drawn());
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_WorldOnly(benchmark::State& st) {
  run(st, 720, "other", 0, false);
}
void BM_DayNoTint(benchmark::State& st) {
  run(st, 720, "other", 0, true);
}
void BM_DayToxicFog(benchmark::State& st) {
  run(st, 720, "toxic_wasteland", 0, true);
}
void BM_NightOneCone(benchmark::State& st) {
  run(st, 0, "toxic_wasteland", 0, true);
}
void BM_NightElevenCones(benchmark::State& st) {
  run(st, 0, "toxic_wasteland", 10, true);
}

BENCHMARK(BM_WorldOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DayNoTint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DayToxicFog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NightOneCone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NightElevenCones)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
