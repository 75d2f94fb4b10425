// World and UI camera math, headless.
#include <gtest/gtest.h>

#include <cmath>

#include "client/gfx/camera2d.h"

namespace morevanth::gfx {
namespace {

TEST(CameraTest, ScreenToWorldTable) {
  Camera2D camera(1280, 720);
  camera.set_position({1000.0F, -500.0F});
  camera.set_zoom(2.0F);
  struct Case {
    glm::vec2 screen;
    glm::vec2 world;
  };
  // Half the view is 1280 / 2 / 2 = 320 by 720 / 2 / 2 = 180 world units, so the left edge is 1000
  // - 320 = 680 and the top is -500 + 180 = -320. Screen y grows downwards while world y grows
  // upwards.
  const Case cases[] = {
      {{640.0F, 360.0F}, {1000.0F, -500.0F}},  // centre
      {{0.0F, 0.0F}, {680.0F, -320.0F}},       // top-left: west and north (y up)
      {{1280.0F, 720.0F}, {1320.0F, -680.0F}},
      {{660.0F, 340.0F}, {1010.0F, -490.0F}},  // 20 px right and up = 10 world px at zoom 2
  };
  for (const Case& c : cases) {
    const glm::vec2 w = camera.screen_to_world(c.screen);
    EXPECT_FLOAT_EQ(w.x, c.world.x);
    EXPECT_FLOAT_EQ(w.y, c.world.y);
    const glm::vec2 back = camera.world_to_screen(w);
    EXPECT_NEAR(back.x, c.screen.x, 1e-3);
    EXPECT_NEAR(back.y, c.screen.y, 1e-3);
  }
  // The edges must agree with the two screen corners in the table, since both derive from the same
  // position, zoom and viewport.
  const ViewRect r = camera.view_rect();
  EXPECT_FLOAT_EQ(r.left, 680.0F);
  EXPECT_FLOAT_EQ(r.right, 1320.0F);
  EXPECT_FLOAT_EQ(r.bottom, -680.0F);
  EXPECT_FLOAT_EQ(r.top, -320.0F);
}

TEST(CameraTest, ProjectionMapsTheViewToClipSpace) {
  Camera2D camera(800, 600);
  // Large coordinates put float precision under test: near 123456 neighbouring floats are 1/128
  // apart, about 1e-5 in clip space when half the view is 800 units wide. The 1e-4 tolerance
  // leaves room for that.
  camera.set_position({123456.5F, 98765.25F});
  camera.set_zoom(0.5F);
  const glm::mat4 p = camera.projection();
  const ViewRect r = camera.view_rect();
  const glm::vec4 bl = p * glm::vec4(r.left, r.bottom, 0.0F, 1.0F);
  const glm::vec4 tr = p * glm::vec4(r.right, r.top, 0.0F, 1.0F);
  const glm::vec4 centre = p * glm::vec4(123456.5F, 98765.25F, 0.0F, 1.0F);
  EXPECT_NEAR(bl.x, -1.0F, 1e-4);
  EXPECT_NEAR(bl.y, -1.0F, 1e-4);
  EXPECT_NEAR(tr.x, 1.0F, 1e-4);
  EXPECT_NEAR(tr.y, 1.0F, 1e-4);
  EXPECT_NEAR(centre.x, 0.0F, 1e-4);
  EXPECT_NEAR(centre.y, 0.0F, 1e-4);
}

TEST(CameraTest, UiCameraIsWindowPixelsFromTheBottomLeft) {
  Camera2D ui = Camera2D::for_ui(1280, 720);
  const ViewRect r = ui.view_rect();
  EXPECT_FLOAT_EQ(r.left, 0.0F);
  EXPECT_FLOAT_EQ(r.bottom, 0.0F);
  EXPECT_FLOAT_EQ(r.right, 1280.0F);
  EXPECT_FLOAT_EQ(r.top, 720.0F);
  // The mouse at the top-left corner is UI point (0, 720).
  EXPECT_EQ(ui.screen_to_world({0.0F, 0.0F}), glm::vec2(0.0F, 720.0F));
  // Resizing must move the centre as well as the viewport, or the origin would leave the
  // bottom-left corner. Row 470 of 480 then gives y = 480 - 470 = 10.
  ui.match_window_for_ui(640, 480);
  EXPECT_EQ(ui.screen_to_world({10.0F, 470.0F}), glm::vec2(10.0F, 10.0F));
}

TEST(CameraTest, BadZoomsAndViewportsAreIgnored) {
  Camera2D camera(0, -5);
  EXPECT_EQ(camera.viewport_width(), 1);
  EXPECT_EQ(camera.viewport_height(), 1);
  camera.set_zoom(2.0F);
  for (float bad : {0.0F, -1.0F, NAN, INFINITY}) {
    camera.set_zoom(bad);
    EXPECT_FLOAT_EQ(camera.zoom(), 2.0F);
  }
  // A positive, finite zoom that is too small is raised to the 0.001 minimum, unlike the values
  // above, which leave the old zoom in place.
  camera.set_zoom(1e-9F);
  EXPECT_FLOAT_EQ(camera.zoom(), 0.001F);
}

}  // namespace
}  // namespace morevanth::gfx
