// Image operations on small asymmetric pictures, headless.
#include "client/gfx/image.h"

#include <gtest/gtest.h>

namespace morevanth::gfx {
namespace {

// 3 x 2, every pixel different: value = 10 * (y * 3 + x) + 1 in red.
Image asymmetric() {
  Image image(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // The largest value is 10 * 5 + 1 = 51, so the cast to eight bits loses nothing. Alpha 255
      // makes the picture fully opaque, which lets the composite test expect exact source values.
      image.set_pixel(x, y, Color{static_cast<std::uint8_t>(10 * (y * 3 + x) + 1), 0, 0, 255});
    }
  }
  return image;
}

// Flattens the red channel row by row from the top, so one vector comparison checks where each
// pixel went. It carries no shape: 3 x 2 and 2 x 3 both give six values, which is why the rotation
// test checks width and height separately.
std::vector<int> reds(const Image& image) {
  std::vector<int> out;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      out.push_back(image.pixel(x, y).r);
    }
  }
  return out;
}

TEST(ImageTest, QuarterTurnsRotateClockwise) {
  // Source rows: [1 11 21] / [31 41 51].
  struct Case {
    int turns;
    int width;
    int height;
    std::vector<int> pixels;
  };
  // One turn puts the left column, read from the bottom up, in the top row: 31, 1, then 41, 11,
  // then 51, 21. Counts wrap modulo four in both directions, so -1 equals 3 and 5 equals 1.
  const Case cases[] = {
      {0, 3, 2, {1, 11, 21, 31, 41, 51}},  {1, 2, 3, {31, 1, 41, 11, 51, 21}},
      {2, 3, 2, {51, 41, 31, 21, 11, 1}},  {3, 2, 3, {21, 51, 11, 41, 1, 31}},
      {-1, 2, 3, {21, 51, 11, 41, 1, 31}}, {5, 2, 3, {31, 1, 41, 11, 51, 21}},
  };
  for (const Case& c : cases) {
    const Image out = rotate_quarter_turns(asymmetric(), c.turns);
    EXPECT_EQ(out.width, c.width) << c.turns;
    EXPECT_EQ(out.height, c.height) << c.turns;
    EXPECT_EQ(reds(out), c.pixels) << c.turns;
  }
}

TEST(ImageTest, FlipsMirrorTheRightAxis) {
  EXPECT_EQ(reds(flip_vertical(asymmetric())), (std::vector<int>{31, 41, 51, 1, 11, 21}));
  EXPECT_EQ(reds(flip_horizontal(asymmetric())), (std::vector<int>{21, 11, 1, 51, 41, 31}));
}

TEST(ImageTest, CropClipsToTheImage) {
  EXPECT_EQ(reds(crop(asymmetric(), {1, 0, 2, 2})), (std::vector<int>{11, 21, 41, 51}));
  // The rectangle starts on the last pixel and runs past the right and bottom edges, so 1 x 1 is
  // left, holding value 51.
  const Image clipped = crop(asymmetric(), {2, 1, 10, 10});
  EXPECT_EQ(clipped.width, 1);
  EXPECT_EQ(clipped.height, 1);
  EXPECT_EQ(clipped.pixel(0, 0).r, 51);
  EXPECT_TRUE(crop(asymmetric(), {5, 5, 2, 2}).empty());
  // This one spans x -4 to -3, wholly left of the image. No overlap and a negative width both give
  // an empty image.
  EXPECT_TRUE(crop(asymmetric(), {-4, 0, 2, 2}).empty());
  EXPECT_TRUE(crop(asymmetric(), {0, 0, -1, 2}).empty());
}

TEST(ImageTest, NearestResizeRepeatsAndDropsTexels) {
  const Image up = resize_nearest(asymmetric(), 6, 4);
  EXPECT_EQ(reds(up), (std::vector<int>{1,  1,  11, 11, 21, 21, 1,  1,  11, 11, 21, 21,  //
                                        31, 31, 41, 41, 51, 51, 31, 31, 41, 41, 51, 51}));
  // Shrinking two rows to one keeps source row 0, with no averaging; sampling at the row's centre
  // would pick 31, 41, 51 instead.
  EXPECT_EQ(reds(resize_nearest(asymmetric(), 3, 1)), (std::vector<int>{1, 11, 21}));
  EXPECT_TRUE(resize_nearest(asymmetric(), 0, 4).empty());
}

TEST(ImageTest, AlphaBoundingBox) {
  Image image(8, 6);
  // A new image without a fill colour has alpha 0 throughout, so there is no box to report.
  EXPECT_FALSE(alpha_bbox(image).has_value());
  image.set_pixel(2, 1, Color{0, 0, 0, 1});
  image.set_pixel(5, 4, Color{0, 0, 0, 200});
  // The box includes both extreme pixels: x 2 to 5 gives width 5 - 2 + 1 = 4, and y 1 to 4 gives
  // height 4. Alpha 1 is enough to count with the default threshold.
  EXPECT_EQ(alpha_bbox(image), (PixelRect{2, 1, 4, 4}));
  // A threshold ignores faint pixels.
  EXPECT_EQ(alpha_bbox(image, 100), (PixelRect{5, 4, 1, 1}));
}

TEST(ImageTest, CompositeOverBlendsByAlphaAndClips) {
  Image dst(2, 2, Color{0, 0, 200, 255});
  Image src(2, 2, Color{200, 0, 0, 128});
  src.set_pixel(1, 1, Color{10, 20, 30, 0});  // fully transparent: leaves dst
  composite_over(dst, src, 1, 1);             // only src (0,0) and (1,0)... lands; the rest is outside
  EXPECT_EQ(dst.pixel(0, 0), (Color{0, 0, 200, 255}));
  // Source (0,0) lands here. Its weight is 128 / 255, about 0.502, so red is 200 * 0.502 = 100.4
  // and blue 200 * 0.498 = 99.6; the tolerance of 1 allows either rounding.
  const Color mixed = dst.pixel(1, 1);
  EXPECT_NEAR(mixed.r, 100, 1);
  EXPECT_NEAR(mixed.b, 100, 1);
  EXPECT_EQ(mixed.a, 255);

  // Over a transparent pixel the source colour is kept, not darkened.
  Image clear(1, 1);
  composite_over(clear, Image(1, 1, Color{200, 100, 50, 128}), 0, 0);
  EXPECT_EQ(clear.pixel(0, 0), (Color{200, 100, 50, 128}));

  // Negative offsets clip the source's left and top.
  Image target(2, 2);
  composite_over(target, asymmetric(), -1, -1);
  // Target (0,0) takes source (1,1), which is 41, and (1,0) takes source (2,1), which is 51. The
  // source has no third row, so the target's lower row stays transparent.
  EXPECT_EQ(target.pixel(0, 0).r, 41);
  EXPECT_EQ(target.pixel(1, 0).r, 51);
  EXPECT_EQ(target.pixel(0, 1).a, 0);
}

TEST(ImageTest, PngRoundTripAndRejectedInput) {
  const auto png = encode_png(asymmetric());
  ASSERT_FALSE(png.empty());
  std::string error;
  const auto decoded = decode_image(png, &error);
  ASSERT_TRUE(decoded.has_value()) << error;
  EXPECT_EQ(decoded->width, 3);
  EXPECT_EQ(decoded->height, 2);
  EXPECT_EQ(decoded->rgba, asymmetric().rgba);

  // The first four bytes match the PNG signature and the rest do not, so a decoder that looked no
  // further than the start would be fooled.
  const std::vector<std::uint8_t> garbage{0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  EXPECT_FALSE(decode_image(garbage, &error).has_value());
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(decode_image({}, &error).has_value());
  // A truncated file fails instead of reading past its end.
  const std::vector<std::uint8_t> half(png.begin(),
                                       png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  EXPECT_FALSE(decode_image(half).has_value());
  EXPECT_FALSE(load_image("/nonexistent/none.png", &error).has_value());
}

}  // namespace
}  // namespace morevanth::gfx
