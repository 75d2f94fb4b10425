// What lies flat on the ground: drill holes (their picture for the dig
// progress or the finished state, a progress bar while digging) and item
// drops (the item's icon at 28 x 28, or a yellow dot for an item without
// one, with the quantity written beside it above 1). Each pass draws its
// pictures as one batch, its bars or dots as one shape list and its numbers
// as one text batch; the numbers are laid out once per drop.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "client/components/assets/asset_manager.h"
#include "client/components/component.h"
#include "client/gfx/shape_batch.h"
#include "client/gfx/sprite_batch.h"
#include "client/gfx/text_label.h"

namespace morevanth {

class GroundMarkersComponent final : public Component {
 public:
  static constexpr double kHoleMargin = 256.0;
  static constexpr double kDropMargin = 600.0;
  static constexpr float kDropSize = 28.0F;
  static constexpr int kQuantityFontSize = 10;

  explicit GroundMarkersComponent(AssetManager& assets) : assets_(assets) {}

  void update(FrameContext& frame) override;
  void draw(DrawPass pass, FrameContext& frame) override;

 private:
  struct QuantityLabel {
    gfx::TextLabel main;
    gfx::TextLabel shadow;
  };
  void draw_holes(FrameContext& frame);
  void draw_drops(FrameContext& frame);

  AssetManager& assets_;
  gfx::SpriteBatch hole_sprites_;
  gfx::ShapeBatch hole_bars_;
  gfx::SpriteBatch drop_icons_;
  gfx::ShapeBatch drop_dots_;
  gfx::SpriteBatch drop_texts_;
  std::unordered_map<std::int64_t, QuantityLabel> quantities_;  // by drop id
};

}  // namespace morevanth
