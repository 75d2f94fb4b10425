// Sprites through the atlas and the sprite batch, read back from a real frame.
#include <epoxy/gl.h>

#include "client/gfx/gl_garbage.h"
#include "client/gfx/image.h"
#include "client/gfx/sprite_batch.h"
#include "client/gfx/texture_atlas.h"
#include "gl_test_window.h"

namespace morevanth::gfx::testing {
namespace {

constexpr Color kClear{0, 0, 0, 255};

// 4 x 3 texels, each a different opaque colour.
Image asymmetric_image() {
  Image image(4, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      image.set_pixel(x, y,
                      Color{static_cast<std::uint8_t>(40 + 60 * x), static_cast<std::uint8_t>(30 + 100 * y),
                            static_cast<std::uint8_t>(x == 0 && y == 0 ? 255 : 7), 255});
    }
  }
  return image;
}

using SpriteRenderTest = GlTest;

TEST_F(SpriteRenderTest, AtlasImageDrawsUprightWithNearestTexels) {
  TextureAtlas atlas(128, 1);
  atlas.add(Image(13, 9, Color{255, 0, 255, 255}));  // so the test image does not sit at the page origin
  const Image image = asymmetric_image();
  const TextureRegion region = atlas.add("test", image);
  ASSERT_TRUE(region.valid());
  EXPECT_EQ(atlas.page_count(), 1U);

  constexpr int kScale = 8;
  constexpr int kLeft = 40;
  constexpr int kBottom = 100;  // UI units: from the window's bottom edge
  SpriteBatch batch;
  batch.add(region, kLeft, kBottom, 4 * kScale, 3 * kScale);
  const auto pixels = render_ui_frame(kClear, BlendMode::kAlpha, [&] { core_->draw(batch); });

  const int top = kWindowHeight - kBottom - 3 * kScale;  // window row of the image's top edge
  for (int y = top; y < top + 3 * kScale; ++y) {
    for (int x = kLeft; x < kLeft + 4 * kScale; ++x) {
      const Color expected = image.pixel((x - kLeft) / kScale, (y - top) / kScale);
      ASSERT_EQ(at(pixels, kWindowWidth, x, y), expected) << "window pixel " << x << "," << y;
    }
  }
  // The blue texel is the image's top-left: orientation is kept.
  EXPECT_EQ(at(pixels, kWindowWidth, kLeft, top).b, 255);
  // Nothing leaks around the quad (no padding or neighbour texels).
  for (int x = kLeft - 1; x <= kLeft + 4 * kScale; ++x) {
    EXPECT_EQ(at(pixels, kWindowWidth, x, top - 1), kClear);
    EXPECT_EQ(at(pixels, kWindowWidth, x, top + 3 * kScale), kClear);
  }
}

TEST_F(SpriteRenderTest, OneDrawPerPageAndRunsInSubmissionOrder) {
  TextureAtlas atlas(64, 1);
  std::vector<TextureRegion> regions;
  for (int i = 0; i < 3; ++i) {
    regions.push_back(atlas.add(Image(40, 40, Color{static_cast<std::uint8_t>(80 * (i + 1)), 0, 0, 255})));
  }
  ASSERT_EQ(atlas.page_count(), 3U);  // two 40 px images never share a 64 px page

  SpriteBatch grouped;
  SpriteBatch ordered(SpriteOrder::kSubmission);
  for (int i = 0; i < 12; ++i) {
    const TextureRegion& r = regions[static_cast<std::size_t>(i % 3)];
    grouped.add(r, static_cast<float>(i * 20), 10, 10, 10);
    ordered.add(r, static_cast<float>(i * 20), 10, 10, 10);
  }
  core_->begin_frame(kClear);
  core_->begin_pass(ui_camera(), BlendMode::kAlpha);
  EXPECT_EQ(grouped.draw(), 3);
  EXPECT_EQ(ordered.draw(), 12);
  core_->end_frame();

  // Overlapping quads of two pages: submission order decides which is on top.
  SpriteBatch overlap(SpriteOrder::kSubmission);
  overlap.add(regions[1], 100, 100, 20, 20);
  overlap.add(regions[0], 100, 100, 20, 20);
  const auto pixels = render_ui_frame(kClear, BlendMode::kAlpha, [&] { core_->draw(overlap); });
  EXPECT_EQ(at(pixels, kWindowWidth, 110, kWindowHeight - 110).r, 80);
}

TEST_F(SpriteRenderTest, LaterAdditionsKeepEarlierImagesOnThePage) {
  TextureAtlas atlas(64, 1);
  const TextureRegion first = atlas.add(Image(8, 8, Color{0, 200, 0, 255}));
  SpriteBatch batch;
  batch.add(first, 10, 10, 8, 8);
  render_ui_frame(kClear, BlendMode::kAlpha, [&] { core_->draw(batch); });  // the page is in use

  const TextureRegion second = atlas.add(Image(8, 8, Color{0, 0, 200, 255}));
  ASSERT_EQ(second.texture, first.texture);
  batch.clear();
  batch.add(first, 10, 10, 8, 8);
  batch.add(second, 30, 10, 8, 8);
  const auto pixels = render_ui_frame(kClear, BlendMode::kAlpha, [&] { core_->draw(batch); });
  EXPECT_EQ(at(pixels, kWindowWidth, 14, kWindowHeight - 14), (Color{0, 200, 0, 255}));
  EXPECT_EQ(at(pixels, kWindowWidth, 34, kWindowHeight - 14), (Color{0, 0, 200, 255}));
}

TEST_F(SpriteRenderTest, RotationAndTintMatchTheImageOperations) {
  Texture texture(asymmetric_image());
  const Image turned = rotate_quarter_turns(asymmetric_image(), -1);  // anti-clockwise, as the batch turns
  SpriteBatch batch;
  constexpr int kScale = 10;
  batch.add_centered(texture.region(), 160, 120, 4 * kScale, 3 * kScale, kWhite, 90.0F);
  batch.add(texture.region(), 10, 10, 4, 3, Color{255, 255, 255, 0});  // tint alpha 0: invisible
  const auto pixels = render_ui_frame(kClear, BlendMode::kAlpha, [&] { core_->draw(batch); });
  // The turned picture is 3 x 4 texels, 30 x 40 pixels around the centre.
  const int left = 160 - 15;
  const int top = (kWindowHeight - 120) - 20;
  for (int ty = 0; ty < 4; ++ty) {
    for (int tx = 0; tx < 3; ++tx) {
      const int x = left + tx * kScale + kScale / 2;
      const int y = top + ty * kScale + kScale / 2;
      EXPECT_EQ(at(pixels, kWindowWidth, x, y), turned.pixel(tx, ty)) << tx << "," << ty;
    }
  }
  EXPECT_EQ(at(pixels, kWindowWidth, 11, kWindowHeight - 11), kClear);
}

TEST_F(SpriteRenderTest, StaticBatchIsDrawnAgainWithoutRefilling) {
  Texture texture(Image(2, 2, Color{10, 250, 10, 255}));
  SpriteBatch cached;
  cached.add(texture.region(), 50, 50, 16, 16);
  for (int frame = 0; frame < 3; ++frame) {
    const auto pixels = render_ui_frame(kClear, BlendMode::kOpaque, [&] { core_->draw(cached); });
    EXPECT_EQ(at(pixels, kWindowWidth, 58, kWindowHeight - 58), (Color{10, 250, 10, 255}))
        << "frame " << frame;
  }
}

TEST_F(SpriteRenderTest, DeletionsWaitForTheFrameEnd) {
  GLuint id = 0;
  {
    Texture texture(Image(2, 2, kWhite));
    id = texture.id();
  }
  EXPECT_EQ(glIsTexture(id), GL_TRUE);
  EXPECT_GE(gl_garbage().pending(), 1U);
  core_->begin_frame(kClear);
  core_->end_frame();
  EXPECT_EQ(glIsTexture(id), GL_FALSE);
  EXPECT_EQ(gl_garbage().pending(), 0U);
}

}  // namespace
}  // namespace morevanth::gfx::testing
