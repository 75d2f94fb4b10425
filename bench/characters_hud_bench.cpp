// What ten other players, the snow and the HUD add to a frame on this machine's
// renderer: one cleared 1280 x 720 frame (the world under them costs the same
// with or without them, and its fill-bound noise on a shared machine would
// hide the difference), then the same with the local astronaut and ten
// remote players walking in view with their name labels (the characters
// component through the depth-sorted pass), then with the snow of the frozen
// surface (150 flakes) added, then with the HUD over it all. Each iteration
// runs the components' update and draw and is finished on the GPU (glFinish);
// the differences to the first case are the costs. Three runs of each, their
// median reported; CPU time is the whole process's (Mesa's drawing threads
// too). The counters give the flakes falling and the pixels drawn top left.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_gl_window.h"
#include "client/components/assets/asset_manager.h"
#include "client/components/characters/characters_component.h"
#include "client/components/hud/hud_component.h"
#include "client/components/ysort/ysort_pass.h"
#include "client/gfx/render_core.h"
#include "client/gfx/window.h"
#include "client/view/game_view.h"

namespace {

using namespace morevanth;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRemotePlayers = 10;
constexpr gfx::Color kClear{13, 27, 42, 255};

struct Scene {
  std::unique_ptr<gfx::Window> window;
  std::unique_ptr<gfx::RenderCore> core;
  std::unique_ptr<GameView> view;
  std::unique_ptr<AssetManager> assets;
  std::unique_ptr<CharactersComponent> characters;
  std::unique_ptr<HudComponent> hud;
  gfx::Camera2D camera{kWidth, kHeight};
  gfx::Camera2D ui = gfx::Camera2D::for_ui(kWidth, kHeight);
  YSortPass sort;
  gfx::SpriteBatch sorted{gfx::SpriteOrder::kSubmission};
  std::vector<YSortEntry> entries;
  double now = 1.0;
  std::uint64_t frame = 1;
  bool ok = false;

  FrameContext context(double dt) {
    return FrameContext{*view, *core, camera, ui, kWidth, kHeight, now, dt, frame, window.get()};
  }
};

Scene& scene() {
  static Scene* s = [] {
    auto* sc = new Scene();
    bench::BenchGl gl = bench::open_bench_gl("characters and HUD benchmark");
    if (!gl.ok()) return sc;
    sc->window = std::move(gl.window);
    sc->core = std::move(gl.core);
    sc->view = std::make_unique<GameView>();
    GameViewState& state = sc->view->state();
    state.connection.welcomed = true;
    state.connection.welcome_player_id = 7;
    state.connection.player_username = "Bench";
    state.connection.biome_id = "frozen_world";
    sc->assets = std::make_unique<AssetManager>(MOREVANTH_SOURCE_DIR, nullptr);
    sc->characters = std::make_unique<CharactersComponent>(*sc->assets, nullptr);
    sc->hud = std::make_unique<HudComponent>(HudWiring{MOREVANTH_SOURCE_DIR, nullptr, nullptr});
    FrameContext frame = sc->context(0.0);
    sc->characters->setup(frame);
    sc->hud->setup(frame);
    sc->ok = sc->characters->has_character("astronaut");
    return sc;
  }();
  return *s;
}

// Ten other players walking circles around the view centre, each a name of its own.
void move_players(GameViewState& state, int count, double t) {
  for (int i = 0; i < kRemotePlayers; ++i) state.world.entities.erase(100 + i);
  for (int i = 0; i < count; ++i) {
    const double a = t * 0.8 + i * 0.63;
    Map m{{"id", Value(100 + i)},
          {"type", Value(0)},
          {"x", Value(-500.0 + 110.0 * i + 40.0 * std::cos(a))},
          {"y", Value((i % 2 == 0 ? -150.0 : 150.0) + 40.0 * std::sin(a))},
          {"vx", Value(-32.0 * std::sin(a))},
          {"vy", Value(32.0 * std::cos(a))},
          {"username", Value("walker_" + std::to_string(i))}};
    state.world.entities[100 + i] = std::make_shared<const Map>(std::move(m));
  }
}

enum class Extra { kNone, kPlayers, kPlayersSnow, kPlayersSnowHud };

// One frame; with `lit` it also counts the pixels of the top-left quarter that
// differ from the clear colour (the HUD's rows, some players), which shows
// that each case draws what it claims to.
void one_frame(Scene& s, Extra extra, int* lit = nullptr) {
  constexpr double dt = 1.0 / 60.0;
  s.now += dt;
  ++s.frame;
  GameViewState& state = s.view->state();
  const bool characters = extra != Extra::kNone;
  move_players(state, characters ? kRemotePlayers : 0, s.now);
  FrameContext frame = s.context(dt);
  if (characters) s.characters->update(frame);
  if (extra == Extra::kPlayersSnowHud) s.hud->update(frame);

  s.core->begin_frame(kClear);
  s.core->begin_pass(s.camera, gfx::BlendMode::kAlpha);
  if (characters) {
    s.entries.clear();
    s.characters->collect_sorted(frame, s.entries);
    s.sort.run(s.entries, s.camera.view_rect(), s.sorted);
    if (!s.sorted.empty()) s.core->draw(s.sorted);
    s.characters->draw(DrawPass::kSnow, frame);
    s.characters->draw(DrawPass::kWorldText, frame);
  }
  s.core->end_pass();
  if (extra == Extra::kPlayersSnowHud) {
    s.core->begin_pass(s.ui, gfx::BlendMode::kAlpha);
    s.hud->draw(DrawPass::kHud, frame);
    s.core->end_pass();
  }
  if (lit != nullptr) {
    const std::vector<std::uint8_t> px = s.core->read_pixels(0, 0, kWidth / 2, kHeight / 2);
    *lit = 0;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4)
      *lit += px[i] != kClear.r || px[i + 1] != kClear.g ? 1 : 0;
  }
  s.core->end_frame(false);
  glFinish();
}

void run(benchmark::State& st, Extra extra) {
  Scene& s = scene();
  if (!s.ok) {
    st.SkipWithError("no GL window or no astronaut");
    return;
  }
  GameViewState& state = s.view->state();
  const bool snow = extra == Extra::kPlayersSnow || extra == Extra::kPlayersSnowHud;
  if (snow && state.environment.snow_emitter == EnvironmentState::Snow::Absent) {
    state.environment.snow_emitter = EnvironmentState::Snow::Pending;
    s.characters->create_snow_emitter();
  } else if (!snow && state.environment.snow_emitter != EnvironmentState::Snow::Absent) {
    s.characters->remove_snow_emitter();
    state.environment.snow_emitter = EnvironmentState::Snow::Absent;
  }
  // Warm-up: sprites and labels made, the snow grown to its steady count (one flake per 0.05 s).
  for (int i = 0; i < 600; ++i) one_frame(s, extra);
  for (auto _ : st) one_frame(s, extra);
  int lit = 0;
  one_frame(s, extra, &lit);
  st.counters["lit_px"] = lit;
  st.counters["flakes"] = static_cast<double>(s.characters->snow().flakes.size());
}

void BM_ClearedFrame(benchmark::State& st) {
  run(st, Extra::kNone);
}
void BM_TenPlayersWithLabels(benchmark::State& st) {
  run(st, Extra::kPlayers);
}
void BM_TenPlayersAndSnow(benchmark::State& st) {
  run(st, Extra::kPlayersSnow);
}
void BM_TenPlayersSnowAndHud(benchmark::State& st) {
  run(st, Extra::kPlayersSnowHud);
}

BENCHMARK(BM_ClearedFrame)->Apply(bench::median_of_three);
BENCHMARK(BM_TenPlayersWithLabels)->Apply(bench::median_of_three);
BENCHMARK(BM_TenPlayersAndSnow)->Apply(bench::median_of_three);
BENCHMARK(BM_TenPlayersSnowAndHud)->Apply(bench::median_of_three);

}  // namespace

BENCHMARK_MAIN();
