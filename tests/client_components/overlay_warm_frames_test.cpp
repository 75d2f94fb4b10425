// The overlay in a 1280 x 720 window once the game has warmed up (set-up, the
// icons loaded, frames with the overlay closed): opening each tab for the
// first time and drawing it for 60 frames while the mouse sweeps over slots,
// rows and tooltips creates no texture and rasterises no glyph.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/components/overlay/overlay_component.h"
#include "client/gfx/gfx_counters.h"
#include "client/view/game_view.h"
#include "client/view/recording_view_requests.h"
#include "client_gfx/gl_test_window.h"

namespace morevanth {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class OverlayWarmFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gfx::testing::choose_headless_drivers();
    gfx::WindowConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.title = "overlay warm frames";
    config.resizable = false;
    std::string error;
    window_ = gfx::Window::create(config, &error).release();
    ASSERT_NE(window_, nullptr) << error;
    core_ = gfx::RenderCore::create(*window_, MOREVANTH_SOURCE_DIR "/assets", &error).release();
    ASSERT_NE(core_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete core_;
    core_ = nullptr;
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    if (window_ == nullptr || core_ == nullptr) GTEST_SKIP() << "no GL window";
  }

  GameView view;
  RecordingViewRequests requests;
  std::unique_ptr<AssetManager> assets = std::make_unique<AssetManager>(MOREVANTH_SOURCE_DIR, nullptr);
  gfx::Camera2D world = gfx::Camera2D(kWidth, kHeight);
  gfx::Camera2D ui = gfx::Camera2D::for_ui(kWidth, kHeight);
  std::uint64_t frame_no = 1;
  double now_s = 1.0;

  FrameContext frame() {
    return FrameContext{view, *core_, world, ui, kWidth, kHeight, now_s, 1.0 / 60.0, frame_no};
  }
  // One frame of the overlay as the game runs it: events, update, the panels pass.
  void run_frame(OverlayComponent& overlay, const std::vector<gfx::WindowEvent>& events = {}) {
    FrameContext f = frame();
    for (const gfx::WindowEvent& e : events) overlay.on_event(e, f);
    overlay.update(f);
    core_->begin_frame(gfx::Color{10, 10, 10, 255});
    core_->begin_pass(ui, gfx::BlendMode::kAlpha);
    overlay.draw(DrawPass::kPanels, f);
    core_->end_pass();
    core_->end_frame();
    ++frame_no;
    now_s += 1.0 / 60.0;
  }

  static inline gfx::Window* window_ = nullptr;
  static inline gfx::RenderCore* core_ = nullptr;
};

gfx::WindowEvent key_down(std::int32_t key) {
  gfx::WindowEvent e;
  e.type = gfx::WindowEvent::Type::kKeyDown;
  e.key = key;
  return e;
}

// The mouse `i` frames into a sweep: a walk over the whole window in 40 px steps,
// across slots, list rows, buttons and the gaps between them.
gfx::WindowEvent sweep_motion(int i) {
  gfx::WindowEvent e;
  e.type = gfx::WindowEvent::Type::kMouseMove;
  constexpr int kColumns = kWidth / 40;
  e.x = 20 + (i * 7 % kColumns) * 40;
  e.y = 20 + (i * 3 % (kHeight / 40)) * 40;
  return e;
}

TEST_F(OverlayWarmFrames, OpeningEachTabCreatesNoTextureAndRasterisesNoGlyph) {
  Inventory& inventory = view.state().inventory;
  for (const char* item : {"resource_wood", "resource_stone", "tool_scrap_axe", "resource_metal"}) {
    inventory.add_item(item, 7);
  }
  OverlayComponent overlay(
      OverlayWiring{MOREVANTH_SOURCE_DIR, assets.get(), &requests, OverlayKeys{}, nullptr});
  FrameContext f = frame();
  overlay.setup(f);
  overlay.set_known_items({"resource_wood", "resource_stone", "tool_scrap_axe"});
  // Warm-up: the icons set-up asked for arrive over the first frames.
  for (int i = 0; i < 120; ++i) run_frame(overlay);
  assets->item_icons().load_all();
  for (int i = 0; i < 10; ++i) run_frame(overlay);

  struct Tab {
    std::int32_t key;
    const char* name;
  };
  for (const Tab& tab : {Tab{'q', "inventory"}, Tab{'c', "crafting"}, Tab{'i', "knowledge"}}) {
    SCOPED_TRACE(tab.name);
    const gfx::GfxCounts before = gfx::gfx_counts();
    run_frame(overlay, {key_down(tab.key)});
    ASSERT_TRUE(view.state().panels.overlay_visible);
    EXPECT_EQ(view.state().panels.overlay_tab, tab.name);
    for (int i = 0; i < 60; ++i) run_frame(overlay, {sweep_motion(i)});
    const gfx::GfxCounts made = gfx::gfx_counts() - before;
    EXPECT_EQ(made.textures_created, 0u);
    EXPECT_EQ(made.texture_allocations, 0u);
    EXPECT_EQ(made.glyphs_rasterised, 0u);
  }
}

// The counters themselves: a new texture, a resize and a new font size each count.
TEST_F(OverlayWarmFrames, CountersSeeTexturesResizesAndGlyphs) {
  gfx::GfxCounts before = gfx::gfx_counts();
  gfx::Texture texture(4, 4);
  const std::vector<std::uint8_t> texels(8 * 8 * 4, 255);
  texture.upload(8, 8, texels.data());
  texture.upload(8, 8, texels.data());  // same size: the storage is kept
  gfx::GfxCounts made = gfx::gfx_counts() - before;
  EXPECT_EQ(made.textures_created, 1u);
  EXPECT_EQ(made.texture_allocations, 2u);
  EXPECT_EQ(made.glyphs_rasterised, 0u);

  before = gfx::gfx_counts();
  ASSERT_NE(core_->font(gfx::FontStyle::kRegular, 37), nullptr);
  made = gfx::gfx_counts() - before;
  EXPECT_GE(made.glyphs_rasterised, 95u);  // printable ASCII at least
  before = gfx::gfx_counts();
  core_->font(gfx::FontStyle::kRegular, 37)->measure_width("Šrotová sekera");  // known letters
  EXPECT_EQ((gfx::gfx_counts() - before).glyphs_rasterised, 0u);
}

}  // namespace
}  // namespace morevanth
