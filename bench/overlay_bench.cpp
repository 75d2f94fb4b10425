// What the open overlay adds to a frame on this machine's renderer: a cleared
// 1280 x 720 frame with the hotbar (the overlay closed, as while playing), then
// the same with the inventory, crafting or knowledge tab open, the mouse
// resting on the panel. Each iteration runs the overlay component's update and
// its panels pass and is finished on the GPU (glFinish); the differences to
// the closed case are the overlay's cost. Median of three runs; CPU time is
// the whole process's (Mesa's drawing threads too). The counters give the
// textures created and glyphs rasterised per frame after the warm-up (both
// should be 0) and the pixels the panels pass drew.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_gl_window.h"
#include "client/components/assets/asset_manager.h"
#include "client/components/overlay/overlay_component.h"
#include "client/gfx/gfx_counters.h"
#include "client/view/game_view.h"

namespace {

using namespace morevanth;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr gfx::Color kClear{13, 27, 42, 255};

struct Scene {
  bench::BenchGl gl;
  std::unique_ptr<GameView> view;
  std::unique_ptr<AssetManager> assets;
  std::unique_ptr<OverlayComponent> overlay;
  gfx::Camera2D camera{kWidth, kHeight};
  gfx::Camera2D ui = gfx::Camera2D::for_ui(kWidth, kHeight);
  double now = 1.0;
  std::uint64_t frame = 1;

  FrameContext context(double dt) {
    return FrameContext{*view, *gl.core, camera, ui, kWidth, kHeight, now, dt, frame, gl.window.get()};
  }
};

Scene& scene() {
  static Scene* s = [] {
    auto* sc = new Scene();
    sc->gl = bench::open_bench_gl("overlay benchmark");
    if (!sc->gl.ok()) return sc;
    sc->view = std::make_unique<GameView>();
    Inventory& inventory = sc->view->state().inventory;
    for (const char* item : {"resource_wood", "resource_stone", "tool_scrap_axe", "resource_metal",
                             "resource_copper", "resource_coal"}) {
      inventory.add_item(item, 9);
    }
    sc->assets = std::make_unique<AssetManager>(MOREVANTH_SOURCE_DIR, nullptr);
    sc->overlay = std::make_unique<OverlayComponent>(
        OverlayWiring{MOREVANTH_SOURCE_DIR, sc->assets.get(), nullptr, OverlayKeys{}, nullptr});
    FrameContext frame = sc->context(0.0);
    sc->overlay->setup(frame);
    sc->overlay->set_known_items({"resource_wood", "resource_stone", "tool_scrap_axe", "resource_coal"});
    sc->assets->item_icons().load_all();
    return sc;
  }();
  return *s;
}

// One frame; with `lit` it also counts the pixels that differ from the clear colour.
void one_frame(Scene& s, int* lit = nullptr) {
  constexpr double dt = 1.0 / 60.0;
  s.now += dt;
  ++s.frame;
  FrameContext frame = s.context(dt);
  s.overlay->update(frame);
  gfx::RenderCore& core = *s.gl.core;
  core.begin_frame(kClear);
  core.begin_pass(s.ui, gfx::BlendMode::kAlpha);
  s.overlay->draw(DrawPass::kPanels, frame);
  core.end_pass();
  if (lit != nullptr) {
    const std::vector<std::uint8_t> px = core.read_pixels(0, 0, kWidth, kHeight);
    *lit = 0;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4)
      *lit += px[i] != kClear.r || px[i + 1] != kClear.g ? 1 : 0;
  }
  core.end_frame(false);
  glFinish();
}

void send(Scene& s, gfx::WindowEvent event) {
  FrameContext frame = s.context(0.0);
  s.overlay->on_event(event, frame);
}

// `tab_key` 0 closes the overlay; otherwise that tab opens with the mouse at (x, y).
void run(benchmark::State& st, std::int32_t tab_key) {
  Scene& s = scene();
  if (!s.gl.ok()) {
    st.SkipWithError("no GL window");
    return;
  }
  PanelState& panels = s.view->state().panels;
  if (panels.overlay_visible) s.overlay->close_overlay();
  if (tab_key != 0) {
    gfx::WindowEvent key;
    key.type = gfx::WindowEvent::Type::kKeyDown;
    key.key = tab_key;
    send(s, key);
    gfx::WindowEvent move;
    move.type = gfx::WindowEvent::Type::kMouseMove;
    move.x = 520;  // over the panel's first rows and slots
    move.y = 300;
    send(s, move);
  }
  for (int i = 0; i < 120; ++i) one_frame(s);
  const gfx::GfxCounts before = gfx::gfx_counts();
  for (auto _ : st) one_frame(s);
  const gfx::GfxCounts made = gfx::gfx_counts() - before;
  int lit = 0;
  one_frame(s, &lit);
  st.counters["textures"] = benchmark::Counter(static_cast<double>(made.textures_created));
  st.counters["glyphs"] = benchmark::Counter(static_cast<double>(made.glyphs_rasterised));
  st.counters["lit_px"] = lit;
}

void BM_OverlayClosed(benchmark::State& st) {
  run(st, 0);
}
void BM_InventoryTab(benchmark::State& st) {
  run(st, 'q');
}
void BM_CraftingTab(benchmark::State& st) {
  run(st, 'c');
}
void BM_KnowledgeTab(benchmark::State& st) {
  run(st, 'i');
}

BENCHMARK(BM_OverlayClosed)->Apply(bench::median_of_three);
BENCHMARK(BM_InventoryTab)->Apply(bench::median_of_three);
BENCHMARK(BM_CraftingTab)->Apply(bench::median_of_three);
BENCHMARK(BM_KnowledgeTab)->Apply(bench::median_of_three);

}  // namespace

BENCHMARK_MAIN();
