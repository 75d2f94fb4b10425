// One font face at one pixel size, its glyphs rendered by FreeType into a
// texture atlas as white texels whose alpha is the coverage, so text draws
// through the sprite batch with the label's colour as tint. Latin-1 and the
// Czech letters are rendered up front; any other glyph when first asked for, up
// to a bound (text from other players cannot fill the atlas without limit).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "client/gfx/texture.h"
#include "client/gfx/texture_atlas.h"

namespace morevanth::gfx {

struct Glyph {
  TextureRegion region;  // invalid for glyphs with no pixels (space)
  int width = 0;         // bitmap size in pixels
  int height = 0;
  int bearing_x = 0;  // from the pen position to the bitmap's left edge
  int bearing_y = 0;  // from the baseline up to the bitmap's top edge
  float advance = 0.0F;
};

class FontAtlas {
 public:
  static constexpr std::size_t kMaxGlyphs = 2048;

  // Opens `ttf_path` at `pixel_size` (clamped to 4..256); glyphs go into `atlas`,
  // which several fonts may share (all text then draws from few pages). Null,
  // with a console line and the reason in `error`, when the face cannot be opened.
  static std::unique_ptr<FontAtlas> load(const std::string& ttf_path, int pixel_size, TextureAtlas& atlas,
                                         std::string* error = nullptr);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // The glyph of `code_point`, rendered now if needed; past the bound, or when
  // the face cannot render it, the glyph of '?'.
  const Glyph& glyph(char32_t code_point);
  // Horizontal adjustment between two glyphs in pixels (0 without kerning data).
  float kerning(char32_t left, char32_t right) const;

  int pixel_size() const { return pixel_size_; }
  float ascender() const { return ascender_; }    // above the baseline, positive
  float descender() const { return descender_; }  // below the baseline, negative
  float line_height() const { return line_height_; }
  std::size_t glyph_count() const { return glyphs_.size(); }

  // Width of the widest line and height of all lines of UTF-8 text.
  float measure_width(std::string_view utf8);
  float measure_height(std::string_view utf8);

 private:
  struct Face;
  FontAtlas(std::unique_ptr<Face> face, int pixel_size, TextureAtlas& atlas);
  bool render(char32_t code_point, Glyph& out);

  std::unique_ptr<Face> face_;
  int pixel_size_;
  TextureAtlas& atlas_;
  float ascender_ = 0.0F;
  float descender_ = 0.0F;
  float line_height_ = 0.0F;
  std::unordered_map<char32_t, Glyph> glyphs_;
  Glyph fallback_;
};

}  // namespace morevanth::gfx
