// The batches a panel draws in one go, in this order: slot backgrounds, item
// icons, shapes over the icons (durability bars, outlines), then texts. A panel
// fills them when what it shows changes and draws them every frame; labels
// come from a pool whose entries keep their glyph layout while their text,
// font and colour stay the same.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "client/components/hud/shadowed_label.h"
#include "client/gfx/render_core.h"
#include "client/gfx/shape_batch.h"
#include "client/gfx/sprite_batch.h"

namespace morevanth {

struct UiLayers {
  gfx::ShapeBatch under;
  gfx::SpriteBatch icons;
  gfx::ShapeBatch over;
  gfx::SpriteBatch text;

  void clear() {
    under.clear();
    icons.clear();
    over.clear();
    text.clear();
  }
  void draw(gfx::RenderCore& core) {
    if (!under.empty()) core.draw(under);
    if (!icons.empty()) core.draw(icons);
    if (!over.empty()) core.draw(over);
    if (!text.empty()) core.draw(text);
  }
};

// Labels handed out in the same order on every rebuild, so the n-th label of a
// rebuild is the n-th of the last one and is laid out again only on a change.
class LabelPool {
 public:
  void restart() { used_ = 0; }

  // Adds a text with its shadow (at +1, -1) to `batch`; nothing without a font.
  void add(gfx::SpriteBatch& batch, gfx::FontAtlas* font, std::string_view text, float x, float y,
           gfx::AnchorX ax, gfx::AnchorY ay, gfx::Color color, gfx::Color shadow) {
    ShadowedLabel& label = next(font, text, ax, ay, color, shadow);
    if (font == nullptr) return;
    label.draw_shadow(batch, x, y, 1.0F, -1.0F);
    label.draw_text(batch, x, y);
  }
  // A text without a shadow.
  void add_plain(gfx::SpriteBatch& batch, gfx::FontAtlas* font, std::string_view text, float x, float y,
                 gfx::AnchorX ax, gfx::AnchorY ay, gfx::Color color) {
    ShadowedLabel& label = next(font, text, ax, ay, color, color);
    if (font != nullptr) label.draw_text(batch, x, y);
  }
  // The width a text would take in a font (laid out in the next pool entry).
  float width(gfx::FontAtlas* font, std::string_view text) {
    if (font == nullptr) return 0.0F;
    ShadowedLabel& label =
        next(font, text, gfx::AnchorX::kLeft, gfx::AnchorY::kBaseline, gfx::kWhite, gfx::kWhite);
    return label.text.width();
  }

 private:
  ShadowedLabel& next(gfx::FontAtlas* font, std::string_view text, gfx::AnchorX ax, gfx::AnchorY ay,
                      gfx::Color color, gfx::Color shadow) {
    if (used_ == labels_.size()) labels_.push_back(std::make_unique<ShadowedLabel>());
    ShadowedLabel& label = *labels_[used_++];
    if (font != nullptr) {
      label.set_font(*font, ax, ay);
      label.set_colors(color, shadow);
      label.set_text(text);
    }
    return label;
  }

  std::vector<std::unique_ptr<ShadowedLabel>> labels_;
  std::size_t used_ = 0;
};

}  // namespace morevanth
