// A text with its shadow twin: the same words in a dark colour, drawn first and
// offset by a pixel or two, so text stays readable over any ground.
#pragma once

#include <string_view>

#include "client/gfx/text_label.h"

namespace morevanth {

struct ShadowedLabel {
  gfx::TextLabel text;
  gfx::TextLabel shadow;

  void set_font(gfx::FontAtlas& font, gfx::AnchorX ax, gfx::AnchorY ay) {
    text.set_font(font);
    shadow.set_font(font);
    text.set_anchor(ax, ay);
    shadow.set_anchor(ax, ay);
  }
  void set_text(std::string_view s) {
    text.set_text(s);
    shadow.set_text(s);
  }
  void set_colors(gfx::Color fg, gfx::Color bg) {
    text.set_color(fg);
    shadow.set_color(bg);
  }
  bool empty() const { return text.text().empty(); }
  void draw_text(gfx::SpriteBatch& batch, float x, float y) { text.draw_into(batch, x, y); }
  void draw_shadow(gfx::SpriteBatch& batch, float x, float y, float dx, float dy) {
    shadow.draw_into(batch, x + dx, y + dy);
  }
};

}  // namespace morevanth
