// Text from the FreeType glyph atlas: where it lands, its colour, caching and the
// Czech letters.
#include <algorithm>
#include <cmath>

#include "client/gfx/text_label.h"
#include "gl_test_window.h"

namespace morevanth::gfx::testing {
namespace {

constexpr Color kClear{0, 0, 0, 255};

struct InkBox {
  int left = 1 << 30;
  int right = -1;
  int top = 1 << 30;
  int bottom = -1;
  int full_pixels = 0;  // pixels exactly the text colour
  int wrong_hue = 0;    // lit pixels that are not a shade of the text colour
};

InkBox ink(const std::vector<std::uint8_t>& pixels, Color text) {
  InkBox box;
  for (int y = 0; y < kWindowHeight; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      const Color c = pixel_at(pixels, kWindowWidth, x, y);
      if (c.r == 0 && c.g == 0 && c.b == 0) {
        continue;
      }
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
      if (same_rgb(c, text)) {
        ++box.full_pixels;
      }
      // Over black, a partly covered pixel is the colour times the coverage.
      const float k = static_cast<float>(c.r) / static_cast<float>(text.r);
      if (std::abs(static_cast<float>(text.g) * k - static_cast<float>(c.g)) > 2.0F || c.b != 0) {
        ++box.wrong_hue;
      }
    }
  }
  return box;
}

using TextRenderTest = GlTest;

TEST_F(TextRenderTest, TextInAKnownColourLandsAtItsAnchor) {
  FontAtlas* font = core_->font(FontStyle::kRegular, 24);
  ASSERT_NE(font, nullptr);
  const Color orange{240, 160, 0, 255};
  TextLabel label(*font, "Hello", orange);
  const float width = label.width();
  EXPECT_GT(width, 40.0F);
  EXPECT_LT(width, 80.0F);

  constexpr int kX = 30;
  constexpr int kBaseline = 150;  // UI units from the bottom
  const auto pixels = render_ui_frame(kClear, BlendMode::kAlpha,
                                      [&] { label.draw_into(core_->scratch_sprites(), kX, kBaseline); });

  const InkBox box = ink(pixels, orange);
  ASSERT_GE(box.right, 0) << "no text drawn";
  EXPECT_GT(box.full_pixels, 20);  // the stems are fully covered: exactly the colour
  EXPECT_EQ(box.wrong_hue, 0);
  const int baseline_row = kWindowHeight - kBaseline;
  EXPECT_GE(box.left, kX);
  EXPECT_LE(box.left, kX + 4);
  EXPECT_LE(box.right, kX + static_cast<int>(width) + 1);
  EXPECT_GE(box.right, kX + static_cast<int>(width) - 6);
  // "Hello" has no descender: the ink ends on the baseline; 'H' and 'l' rise about 17 px at 24 px.
  EXPECT_EQ(box.bottom, baseline_row - 1);
  EXPECT_GE(baseline_row - box.top, 15);
  EXPECT_LE(baseline_row - box.top, static_cast<int>(font->ascender()) + 1);
}

TEST_F(TextRenderTest, CentredLabelIsCentredOnItsPoint) {
  FontAtlas* font = core_->font(FontStyle::kBold, 20);
  ASSERT_NE(font, nullptr);
  const Color green{0, 220, 0, 255};
  TextLabel label(*font, "MOREVANTH", green);
  label.set_anchor(AnchorX::kCenter, AnchorY::kCenter);
  const auto pixels = render_ui_frame(kClear, BlendMode::kAlpha,
                                      [&] { label.draw_into(core_->scratch_sprites(), 160, 120); });
  const InkBox box = ink(pixels, green);
  ASSERT_GE(box.right, 0);
  EXPECT_NEAR((box.left + box.right) / 2.0, 160.0, 2.0);
  EXPECT_NEAR((box.top + box.bottom) / 2.0, 120.0, 4.0);
}

TEST_F(TextRenderTest, LayoutIsRebuiltOnlyWhenTheTextOrFontChanges) {
  FontAtlas* regular = core_->font(FontStyle::kRegular, 16);
  FontAtlas* large = core_->font(FontStyle::kRegular, 32);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(core_->font(FontStyle::kRegular, 16), regular);  // loaded once

  TextLabel label(*regular, "42");
  SpriteBatch batch;
  for (int i = 0; i < 5; ++i) {
    label.draw_into(batch, 0, 0);
  }
  EXPECT_EQ(label.build_count(), 1U);
  label.set_text("42");
  label.set_color(Color{1, 2, 3, 255});
  label.draw_into(batch, 0, 0);
  EXPECT_EQ(label.build_count(), 1U);
  const float small_width = label.width();
  label.set_font(*large);
  EXPECT_GT(label.width(), small_width * 1.5F);
  EXPECT_EQ(label.build_count(), 2U);
  label.set_text("43");
  label.draw_into(batch, 0, 0);
  EXPECT_EQ(label.build_count(), 3U);
  EXPECT_EQ(batch.size(), 5U * 2 + 2 + 2);
}

TEST_F(TextRenderTest, CzechLettersAreInTheAtlasAndMeasured) {
  FontAtlas* font = core_->font(FontStyle::kRegular, 18);
  ASSERT_NE(font, nullptr);
  const std::size_t preloaded = font->glyph_count();
  for (char32_t c : std::u32string_view(U"ěščřžýáíéůúťďňĚŠČŘŽÝÁÍÉŮÚŤĎŇ")) {
    EXPECT_TRUE(font->glyph(c).region.valid()) << static_cast<unsigned>(c);
  }
  EXPECT_EQ(font->glyph_count(), preloaded);  // none of them was missing
  EXPECT_NEAR(font->measure_width("ŘŘ"), 2 * font->glyph(U'Ř').advance, 0.01);
  EXPECT_GT(font->measure_height("a\nb"), font->measure_height("ab") + font->line_height() - 1);
  // A glyph first asked for later is added on demand.
  font->glyph(U'\u0151');  // ő
  EXPECT_EQ(font->glyph_count(), preloaded + 1);
  // Malformed UTF-8 lays out as replacement glyphs instead of failing.
  EXPECT_GT(font->measure_width("a\xFF"
                                "b"),
            font->measure_width("ab"));
}

TEST_F(TextRenderTest, MissingFontFileIsRefused) {
  TextureAtlas atlas(256, 1);
  std::string error;
  EXPECT_EQ(FontAtlas::load("/nonexistent/font.ttf", 12, atlas, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace morevanth::gfx::testing
