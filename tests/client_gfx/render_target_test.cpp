// Off-screen targets: drawing into one at half resolution and back to the window.
#include "client/gfx/shape_batch.h"
#include "client/gfx/sprite_batch.h"
#include "gl_test_window.h"

namespace morevanth::gfx::testing {
namespace {

constexpr Color kClear{0, 0, 0, 255};
using RenderTargetTest = GlTest;

TEST_F(RenderTargetTest, HalfResolutionRoundTripStaysUpright) {
  // The target is 160 x 120, so an exact factor of two maps it to the window and the mark edges
  // stay on whole pixels.
  RenderTarget target(kWindowWidth / 2, kWindowHeight / 2);
  ASSERT_TRUE(target.complete());
  ShapeBatch marks;
  marks.add_rect(0, 0, 40, 30, Color{255, 0, 0, 255});     // bottom-left of the target
  marks.add_rect(120, 90, 40, 30, Color{0, 0, 255, 255});  // top-right

  core_->begin_frame(kClear);
  // The camera takes the target's size, not the window's, so one unit is one target pixel and the
  // marks above land at their literal coordinates.
  core_->begin_pass(Camera2D::for_ui(target.width(), target.height()), BlendMode::kAlpha, &target);
  // Runs inside the pass so that it fills the target; the window was cleared to black by
  // begin_frame. The dark green background tells the two surfaces apart.
  core_->clear_target(Color{0, 40, 0, 255});
  core_->draw(marks);
  core_->end_pass();
  const auto off = target.read_pixels();
  // Read-back rows start at the top, so row 115 of 120 lies near the bottom, where the red mark
  // is. A flipped target would show the background here.
  EXPECT_EQ(pixel_at(off, target.width(), 5, target.height() - 5), (Color{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(off, target.width(), target.width() - 5, 5), (Color{0, 0, 255, 255}));
  EXPECT_EQ(pixel_at(off, target.width(), 80, 60), (Color{0, 40, 0, 255}));

  // Scaled up twice over the whole window through the sprite batch.
  SpriteBatch batch;
  batch.add(target.region(), 0, 0, kWindowWidth, kWindowHeight);
  // Opaque blending replaces the window's pixels, so nothing of the black clear can mix into the
  // compared colours.
  core_->begin_pass(ui_camera(), BlendMode::kOpaque);
  core_->draw(batch);
  core_->end_pass();
  const auto p = read_window();
  EXPECT_EQ(pixel_at(p, kWindowWidth, 10, kWindowHeight - 10), (Color{255, 0, 0, 255}));
  // Doubling turns the 40 x 30 red mark into 80 x 60, so column 79 in row 180 is its top-right
  // pixel and column 80 is already background. Exact colours on both sides show that the scaling
  // does not blend neighbouring texels.
  EXPECT_EQ(pixel_at(p, kWindowWidth, 79, kWindowHeight - 60), (Color{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(p, kWindowWidth, 80, kWindowHeight - 60), (Color{0, 40, 0, 255}));
  EXPECT_EQ(pixel_at(p, kWindowWidth, kWindowWidth - 10, 10), (Color{0, 0, 255, 255}));

  // The full-screen copy stretches the same picture with a tint.
  core_->begin_pass(ui_camera(), BlendMode::kOpaque);
  // A white tint multiplies by one, so the colours must come through unchanged.
  core_->draw_texture_fullscreen(target.texture(), Color{255, 255, 255, 255});
  core_->end_pass();
  const auto copied = read_window();
  EXPECT_EQ(pixel_at(copied, kWindowWidth, 10, kWindowHeight - 10), (Color{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(copied, kWindowWidth, kWindowWidth - 10, 10), (Color{0, 0, 255, 255}));
  core_->end_frame();
}

TEST_F(RenderTargetTest, ResizeKeepsTheTargetUsable) {
  RenderTarget target(8, 8);
  target.resize(33, 17);
  EXPECT_EQ(target.width(), 33);
  EXPECT_EQ(target.height(), 17);
  ASSERT_TRUE(target.complete());
  target.resize(0, -4);  // clamped to 1 x 1
  EXPECT_EQ(target.width(), 1);
  // Growing again after the 1 x 1 clamp shows that a degenerate size does not leave the target
  // stuck.
  target.resize(33, 17);
  core_->begin_frame(kClear);
  core_->begin_pass(Camera2D::for_ui(33, 17), BlendMode::kOpaque, &target);
  core_->clear_target(Color{9, 8, 7, 255});
  core_->end_pass();
  const auto off = target.read_pixels();
  // Rows are packed without gaps at four bytes a pixel: 33 * 17 * 4 = 2244. The next check reads
  // the last of those pixels, at (32, 16).
  ASSERT_EQ(off.size(), 33U * 17U * 4U);
  EXPECT_EQ(pixel_at(off, 33, 32, 16), (Color{9, 8, 7, 255}));
  core_->end_frame();
}

TEST_F(RenderTargetTest, BrokenShaderGivesNoProgramAndAReason) {
  std::string error;
  // The vertex stage is valid and the fragment stage uses an undeclared name, so the message must
  // name the fragment stage.
  auto program = ShaderProgram::from_source(
      "broken test program", "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n",
      "#version 330 core\nout vec4 c;\nvoid main() { c = undefined_name; }\n", &error);
  EXPECT_FALSE(program.has_value());
  EXPECT_NE(error.find("fragment"), std::string::npos) << error;
  EXPECT_FALSE(ShaderProgram::from_files("/nonexistent/a.vert", "/nonexistent/a.frag", &error).has_value());
  // Both paths are missing; the message has to name the vertex file.
  EXPECT_NE(error.find("/nonexistent/a.vert"), std::string::npos);

  auto good = ShaderProgram::from_files((core_->shader_dir() / "shape.vert").string(),
                                        (core_->shader_dir() / "shape.frag").string());
  ASSERT_TRUE(good.has_value());
  EXPECT_GE(good->uniform_location("u_projection"), 0);
  // OpenGL reports -1 for a name that is not an active uniform, and the wrapper passes that on.
  EXPECT_EQ(good->uniform_location("no_such_uniform"), -1);
}

}  // namespace
}  // namespace morevanth::gfx::testing
