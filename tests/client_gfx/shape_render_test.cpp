// Rectangles, lines and circles of the shape batch, and the blend modes.
#include "client/gfx/shape_batch.h"
#include "gl_test_window.h"

namespace morevanth::gfx::testing {
namespace {

constexpr Color kClear{0, 0, 0, 255};
using ShapeRenderTest = GlTest;

// Window row of UI y (pixel centre of the UI row starting at y).
int row(int ui_y) {
  // Window rows count from the top and UI y from the bottom: y 0 is row 239 and y 239 is row 0.
  // Without the - 1, y 0 would index one row past the read-back.
  return kWindowHeight - 1 - ui_y;
}

TEST_F(ShapeRenderTest, ShapesCoverTheirPixelsInOneDraw) {
  const Color red{220, 0, 0, 255};
  const Color blue{0, 0, 230, 255};
  const Color white{255, 255, 255, 255};
  ShapeBatch shapes;
  shapes.add_rect(10, 10, 30, 20, red);         // x 10..39, y 10..29
  shapes.add_line(60, 100, 160, 100, 4, blue);  // y 98..101
  shapes.add_circle(250, 150, 20, white, 48);
  shapes.add_circle_outline(250, 60, 20, 4, red, 48);  // ring 18..22 from the centre
  shapes.add_rect_outline(100, 180, 40, 30, 2, blue);
  // Calls draw on the batch itself to get its draw call count: all five shapes must go out in one
  // call, whatever their kind or colour.
  const auto p = render_ui_frame(kClear, BlendMode::kAlpha, [&] { EXPECT_EQ(shapes.draw(), 1); });

  struct Probe {
    int x;
    int ui_y;
    Color expected;
  };
  // Probes sit just inside and just outside the edges, measured at pixel centres. Pixel (236,136)
  // is 13.5 off the filled circle's centre on both axes, a distance of 19.1, so it is inside
  // radius 20; (250,172) is 22.5 away and outside. The ring's centre and (110,190) show that
  // outlines leave their interior unfilled.
  const Probe probes[] = {
      {10, 10, red},     {39, 29, red},      {40, 15, kClear},  {25, 30, kClear},   {9, 15, kClear},
      {61, 98, blue},    {159, 101, blue},   {100, 97, kClear}, {100, 102, kClear}, {161, 100, kClear},
      {250, 150, white}, {250, 168, white},  {268, 150, white}, {250, 172, kClear}, {236, 136, white},
      {250, 60, kClear}, {270, 60, red},     {250, 40, red},    {276, 60, kClear},  {100, 195, blue},
      {101, 180, blue},  {110, 190, kClear}, {139, 209, blue},
  };
  for (const Probe& probe : probes) {
    EXPECT_EQ(pixel_at(p, kWindowWidth, probe.x, row(probe.ui_y)), probe.expected)
        << "at " << probe.x << "," << probe.ui_y;
  }
}

TEST_F(ShapeRenderTest, BlendModesCombineWithTheTarget) {
  struct Case {
    BlendMode mode;
    Color under;
    Color over;
    Color expected;
  };
  // Opaque writes the source colour even at alpha 0. Alpha gives 200 * (1 - 128 / 255) = 99.6 red
  // and 200 * 128 / 255 = 100.4 blue. Multiply gives 200 * 128 / 255 = 100.4 red, while a source
  // channel of 255 keeps the target's value and 0 clears it.
  const Case cases[] = {
      {BlendMode::kOpaque, {100, 0, 0, 255}, {0, 50, 0, 0}, {0, 50, 0, 255}},
      {BlendMode::kAlpha, {200, 0, 0, 255}, {0, 0, 200, 128}, {100, 0, 100, 255}},
      {BlendMode::kAdditive, {100, 0, 0, 255}, {100, 50, 0, 255}, {200, 50, 0, 255}},
      {BlendMode::kAdditive, {200, 0, 0, 255}, {200, 0, 0, 255}, {255, 0, 0, 255}},  // saturates
      {BlendMode::kMultiply, {200, 100, 50, 255}, {128, 255, 0, 255}, {100, 100, 0, 255}},
  };
  for (const Case& c : cases) {
    ShapeBatch over;
    over.add_rect(0, 0, 16, 16, c.over);
    // The clear colour serves as the lower layer, so each case needs a frame of its own.
    core_->begin_frame(c.under);
    core_->begin_pass(ui_camera(), c.mode);
    core_->draw(over);
    core_->end_pass();
    // Row 232 from the top is UI y 7, inside the 16 x 16 square at the bottom-left. The read comes
    // before end_frame, which swaps the buffers.
    const auto p = core_->read_pixels(4, kWindowHeight - 8, 1, 1);
    core_->end_frame();
    const Color got = pixel_at(p, 1, 0, 0);
    // One step of tolerance absorbs the rounding of the eight-bit target.
    EXPECT_NEAR(got.r, c.expected.r, 1) << static_cast<int>(c.mode);
    EXPECT_NEAR(got.g, c.expected.g, 1) << static_cast<int>(c.mode);
    EXPECT_NEAR(got.b, c.expected.b, 1) << static_cast<int>(c.mode);
  }
}

TEST_F(ShapeRenderTest, WorldCameraPutsNorthUpAndZooms) {
  Camera2D world(kWindowWidth, kWindowHeight);
  world.set_position({1000.0F, 2000.0F});
  world.set_zoom(2.0F);
  ShapeBatch shapes;
  // At zoom 2 the rectangle starts 10 * 2 = 20 px above the centre and covers columns 160 to 179
  // and rows 80 to 99.
  shapes.add_rect(1000, 2010, 10, 10, Color{0, 255, 0, 255});  // north-east of the centre
  core_->begin_frame(kClear);
  core_->begin_pass(world, BlendMode::kAlpha);
  core_->draw(shapes);
  core_->end_pass();
  const auto p = read_window();
  core_->end_frame();
  // 20 x 20 screen pixels whose bottom edge is 20 px above the window centre (row 120).
  const glm::vec2 corner = world.world_to_screen({1000.0F, 2020.0F});
  EXPECT_EQ(corner, glm::vec2(160.0F, 80.0F));
  // The first two probes are opposite corner pixels of the square; the next three lie one pixel
  // beyond its right, bottom and left edges.
  EXPECT_EQ(pixel_at(p, kWindowWidth, 160, 80).g, 255);
  EXPECT_EQ(pixel_at(p, kWindowWidth, 179, 99).g, 255);
  EXPECT_EQ(pixel_at(p, kWindowWidth, 180, 90).g, 0);
  EXPECT_EQ(pixel_at(p, kWindowWidth, 170, 100).g, 0);
  EXPECT_EQ(pixel_at(p, kWindowWidth, 159, 90).g, 0);
  // Unprojection names the world point under a pixel.
  const glm::vec2 under = world.screen_to_world({170.0F, 90.0F});
  // Pixel (170, 90) is 10 px right of and 30 px above the centre, so it maps to 1000 + 10 / 2 =
  // 1005 and 2000 + 30 / 2 = 2015.
  EXPECT_FLOAT_EQ(under.x, 1005.0F);
  EXPECT_FLOAT_EQ(under.y, 2015.0F);
}

}  // namespace
}  // namespace morevanth::gfx::testing
