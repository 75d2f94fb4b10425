// The minimap panel drawn through the real render core: the picture lands
// north-up inside the panel, the marker sits at the centre, and the panel
// stays hidden while the overlay is open.
#include "client/components/minimap/minimap_component.h"

#include <gtest/gtest.h>

#include "client_core/view_fixture.h"
#include "client_gfx/gl_test_window.h"

namespace morevanth {
namespace {

using gfx::testing::GlTest;
using gfx::testing::kWindowHeight;
using gfx::testing::kWindowWidth;

constexpr gfx::Color kClear{0, 0, 0, 255};

class MinimapComponentTest : public GlTest {
 protected:
  testing::ViewFixture fx;
  gfx::Camera2D world = gfx::Camera2D(kWindowWidth, kWindowHeight);
  gfx::Camera2D ui = GlTest::ui_camera();
  MinimapComponent minimap;

  void SetUp() override {
    GlTest::SetUp();
    GameViewState& s = fx.view.state();
    s.connection.welcomed = true;
    s.player.x = 16;
    s.player.y = 16;
    // Water at local tile (2, 5) of chunk (0, 0), ground elsewhere.
    Array flat(CHUNK_TILES, Value(2));
    flat[5 * CHUNK_SIZE + 2] = Value(0);
    const Value tiles(flat);
    s.chunks.loaded_chunks[ChunkKey{0, 0, 0}] = ClientChunk(0, 0, &tiles, nullptr);
  }

  std::vector<std::uint8_t> frame() {
    FrameContext ctx{fx.view, *core_, world, ui, kWindowWidth, kWindowHeight, 0.0, 0.016, 0};
    minimap.update(ctx);
    core_->begin_frame(kClear);
    core_->begin_pass(ui, gfx::BlendMode::kAlpha);
    minimap.draw(DrawPass::kMinimap, ctx);
    core_->end_pass();
    auto pixels = read_window();
    core_->end_frame();
    return pixels;
  }

  // The window pixel showing picture pixel (px, py) (rows from the top).
  static gfx::Color picture_pixel(const std::vector<std::uint8_t>& pixels, const MiniMapModel& model,
                                  double px, double py) {
    const MiniMapRect r = model.panel_rect(kWindowWidth, kWindowHeight);
    const double scale = (r.width - 2.0 * MINIMAP_NORMAL.padding_px) / model.picture().width;
    const double ui_x = r.left + MINIMAP_NORMAL.padding_px + px * scale;
    const double ui_y = r.bottom + r.height - MINIMAP_NORMAL.padding_px - py * scale;
    return at(pixels, kWindowWidth, static_cast<int>(ui_x), kWindowHeight - 1 - static_cast<int>(ui_y));
  }
};

TEST_F(MinimapComponentTest, WaterShowsNorthUpAndTheMarkerSitsInTheMiddle) {
  const auto pixels = frame();
  ASSERT_TRUE(minimap.model().has_picture());
  // Tile (2, 5) east and north of the centre tile: block centre in the picture.
  const gfx::Color water = picture_pixel(pixels, minimap.model(), (2 + 24) * 4 + 2, (24 - 5) * 4 + 2);
  EXPECT_GT(water.b, 150);
  EXPECT_GT(water.b, water.r + 60);
  // The same tile mirrored south shows plain panel.
  const gfx::Color ground = picture_pixel(pixels, minimap.model(), (2 + 24) * 4 + 2, (24 + 5) * 4 + 2);
  EXPECT_LT(ground.b, 60);

  const MiniMapRect r = minimap.model().panel_rect(kWindowWidth, kWindowHeight);
  const gfx::Color marker =
      at(pixels, kWindowWidth, r.left + r.width / 2, kWindowHeight - 1 - (r.bottom + r.height / 2));
  EXPECT_GT(marker.r, 200);
  EXPECT_LT(marker.b, 100);
}

TEST_F(MinimapComponentTest, HiddenWhileTheOverlayIsOpen) {
  fx.view.state().panels.overlay_visible = true;
  const auto pixels = frame();
  const MiniMapRect r = minimap.model().panel_rect(kWindowWidth, kWindowHeight);
  const gfx::Color centre =
      at(pixels, kWindowWidth, r.left + r.width / 2, kWindowHeight - 1 - (r.bottom + r.height / 2));
  EXPECT_TRUE(gfx::testing::same_rgb(centre, kClear));
}

}  // namespace
}  // namespace morevanth
