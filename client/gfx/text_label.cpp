/*
 * Lays out a string as glyph quads relative to an anchor point and keeps them for repeated
 * drawing. Setters that affect the layout only mark it dirty; width(), height() and draw_into()
 * call ensure_layout(), which rebuilds when needed. The label stores a plain pointer to its font
 * atlas, so the atlas must outlive any layout made from it.
 */
#include "client/gfx/text_label.h"

#include <algorithm>
#include <cmath>

#include "client/gfx/utf8.h"

namespace morevanth::gfx {

TextLabel::TextLabel(FontAtlas& font, std::string_view text, Color color)
    : font_(&font), text_(text), color_(color) {}

void TextLabel::set_text(std::string_view text) {
  if (text != text_) {
    text_.assign(text);
    dirty_ = true;
  }
}

void TextLabel::set_color(Color color) {
  // The colour is the quads' tint, applied when drawing: no new layout.
  color_ = color;
}

void TextLabel::set_font(FontAtlas& font) {
  if (&font != font_) {
    font_ = &font;
    dirty_ = true;
  }
}

void TextLabel::set_anchor(AnchorX x, AnchorY y) {
  if (x != anchor_x_ || y != anchor_y_) {
    anchor_x_ = x;
    anchor_y_ = y;
    dirty_ = true;
  }
}

float TextLabel::width() {
  ensure_layout();
  return width_;
}

float TextLabel::height() {
  ensure_layout();
  return height_;
}

void TextLabel::ensure_layout() {
  if (!dirty_) {
    return;
  }
  // Cleared before the early return, so an empty text or absent font counts as laid out, with size
  // 0, and isn't retried on each call.
  dirty_ = false;
  ++build_count_;
  quads_.clear();
  width_ = 0.0F;
  height_ = 0.0F;
  if (font_ == nullptr || text_.empty()) {
    return;
  }
  const std::u32string code_points = decode_utf8(text_);
  // Lay out with the first baseline at y = 0, pen positions on whole pixels so
  // glyph texels land on screen pixels.
  struct Line {
    std::size_t first_quad;
    float width;
  };
  std::vector<Line> lines{{0, 0.0F}};
  float pen = 0.0F;
  float baseline = 0.0F;
  char32_t previous = 0;
  for (char32_t c : code_points) {
    if (c == U'\n') {
      lines.back().width = pen;
      lines.push_back({quads_.size(), 0.0F});
      pen = 0.0F;
      baseline -= std::round(font_->line_height());
      // Stops kerning between the last character of one line and the first of the next.
      previous = 0;
      continue;
    }
    if (previous != 0) {
      pen += font_->kerning(previous, c);
    }
    const Glyph& g = font_->glyph(c);
    if (g.region.valid()) {
      // Only the drawn position is rounded; pen keeps its fraction, so rounding errors don't add
      // up along the line.
      const float gx = std::round(pen) + static_cast<float>(g.bearing_x);
      // The glyph's bottom edge: a bearing_y of 9 and a height of 12 put it 3 pixels below the
      // baseline.
      const float gy = baseline + static_cast<float>(g.bearing_y - g.height);
      quads_.push_back({g.region, gx, gy, static_cast<float>(g.width), static_cast<float>(g.height)});
    }
    pen += g.advance;
    previous = c;
  }
  lines.back().width = pen;
  for (const Line& line : lines) {
    width_ = std::max(width_, line.width);
  }
  const float top = std::round(font_->ascender());
  // The baseline has moved down once per line break. With ascender 12, descender -3, line height
  // 16 and two lines, bottom is -19 and the height 31.
  const float bottom = baseline + std::round(font_->descender());
  height_ = top - bottom;

  // Per-line horizontal alignment, then the vertical anchor.
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // An empty line shares its first_quad with the next line, so its range is empty.
    const std::size_t end = l + 1 < lines.size() ? lines[l + 1].first_quad : quads_.size();
    float shift = 0.0F;
    if (anchor_x_ == AnchorX::kCenter) {
      shift = -std::round(lines[l].width * 0.5F);
    } else if (anchor_x_ == AnchorX::kRight) {
      shift = -std::round(lines[l].width);
    }
    for (std::size_t q = lines[l].first_quad; q < end; ++q) {
      quads_[q].x += shift;
    }
  }
  float lift = 0.0F;
  switch (anchor_y_) {
    case AnchorY::kBaseline:
      break;
    case AnchorY::kBottom:
      lift = -bottom;
      break;
    case AnchorY::kTop:
      lift = -top;
      break;
    case AnchorY::kCenter:
      // Rounded to keep whole pixels: top 12 and bottom -3 give a lift of -5.
      lift = -std::round((top + bottom) * 0.5F);
      break;
  }
  for (GlyphQuad& q : quads_) {
    q.y += lift;
  }
}

void TextLabel::draw_into(SpriteBatch& batch, float x, float y) {
  ensure_layout();
  for (const GlyphQuad& q : quads_) {
    // x and y are added unrounded, so glyphs stay on whole pixels only if the caller passes whole
    // positions.
    batch.add(q.region, x + q.x, y + q.y, q.w, q.h, color_);
  }
}

}  // namespace morevanth::gfx
