// A real window and render core with a game view and the frame context the
// components see, for tests that draw and read the pixels back.
#pragma once

#include <memory>
#include <vector>

#include "client/components/component.h"
#include "client/gfx/shape_batch.h"
#include "client/view/game_view.h"
#include "client_gfx/gl_test_window.h"

namespace morevanth::testing {

using gfx::testing::kWindowHeight;
using gfx::testing::kWindowWidth;

class ComponentGlTest : public gfx::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    view = std::make_unique<GameView>();
    world_camera = gfx::Camera2D(kWindowWidth, kWindowHeight);
    ui_camera = gfx::Camera2D::for_ui(kWindowWidth, kWindowHeight);
  }

  FrameContext context(double now = 1.0) {
    return FrameContext{*view, *core_, world_camera, ui_camera, kWindowWidth, kWindowHeight, now, 0.016, 1};
  }
  void look_at(float x, float y) {
    view->state().player.x = x;
    view->state().player.y = y;
    world_camera.set_position({x, y});
  }

  // One frame: the whole view filled with white (or `scene`), then `light` draws its pass;
  // the window's pixels read back before the swap.
  template <typename Light>
  std::vector<std::uint8_t> white_scene(Light&& light, gfx::Color scene = gfx::kWhite) {
    core_->begin_frame(gfx::kBlack);
    core_->begin_pass(world_camera, gfx::BlendMode::kAlpha);
    const gfx::ViewRect v = world_camera.view_rect();
    gfx::ShapeBatch white;
    white.add_rect(v.left, v.bottom, v.right - v.left, v.top - v.bottom, scene);
    core_->draw(white);
    core_->end_pass();
    light();
    auto pixels = read_window();
    core_->end_frame();
    return pixels;
  }

  // The window pixel showing world point (x, y); a point off the window fails the test.
  gfx::Color color_at(const std::vector<std::uint8_t>& pixels, float x, float y) const {
    const glm::vec2 s = world_camera.world_to_screen({x, y});
    const int px = static_cast<int>(s.x), py = static_cast<int>(s.y);
    if (px < 0 || py < 0 || px >= kWindowWidth || py >= kWindowHeight) {
      ADD_FAILURE() << "world point " << x << "," << y << " is off the window";
      return gfx::kTransparent;
    }
    return at(pixels, kWindowWidth, px, py);
  }
  int red_at(const std::vector<std::uint8_t>& pixels, float x, float y) const {
    return color_at(pixels, x, y).r;
  }

  std::unique_ptr<GameView> view;
  gfx::Camera2D world_camera;
  gfx::Camera2D ui_camera;
};

}  // namespace morevanth::testing
