// A piece of text laid out once: its glyph quads are rebuilt only when the text,
// the font (face and size) or the colour changes; drawing copies the cached quads
// into a sprite batch at the label's position. Lines break at '\n'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "client/gfx/color.h"
#include "client/gfx/font_atlas.h"
#include "client/gfx/sprite_batch.h"

namespace morevanth::gfx {

enum class AnchorX { kLeft, kCenter, kRight };
// kBaseline: the first line's baseline; kBottom: the lowest descender of the last
// line; kTop: the ascender of the first line.
enum class AnchorY { kBaseline, kBottom, kCenter, kTop };

class TextLabel {
 public:
  TextLabel() = default;
  explicit TextLabel(FontAtlas& font, std::string_view text = {}, Color color = kWhite);

  void set_text(std::string_view text);
  void set_color(Color color);
  void set_font(FontAtlas& font);
  void set_anchor(AnchorX x, AnchorY y);

  const std::string& text() const { return text_; }
  Color color() const { return color_; }
  FontAtlas* font() const { return font_; }

  // Size of the laid-out text in pixels.
  float width();
  float height();

  // Adds the glyph quads with the anchor point at (x, y).
  void draw_into(SpriteBatch& batch, float x, float y);

  // How many times the layout was built (caching is observable in tests).
  std::size_t build_count() const { return build_count_; }

 private:
  struct GlyphQuad {
    TextureRegion region;
    float x;  // bottom-left corner relative to the anchor point
    float y;
    float w;
    float h;
  };
  void ensure_layout();

  FontAtlas* font_ = nullptr;
  std::string text_;
  Color color_ = kWhite;
  AnchorX anchor_x_ = AnchorX::kLeft;
  AnchorY anchor_y_ = AnchorY::kBaseline;
  bool dirty_ = true;
  float width_ = 0.0F;
  float height_ = 0.0F;
  std::vector<GlyphQuad> quads_;
  std::size_t build_count_ = 0;
};

}  // namespace morevanth::gfx
