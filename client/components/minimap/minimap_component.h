// The minimap panel: the model's picture in one texture per map size, updated
// in place when the picture is rebuilt; the panel, the player marker and, when
// expanded, the dimmed window and the closing hint.
#pragma once

#include <string>

#include "client/components/component.h"
#include "client/gfx/shape_batch.h"
#include "client/gfx/sprite_batch.h"
#include "client/gfx/text_label.h"
#include "client/gfx/texture.h"
#include "client/view/minimap_model.h"

namespace morevanth {

class MinimapComponent final : public Component {
 public:
  bool on_event(const gfx::WindowEvent& event, FrameContext& frame) override;
  void update(FrameContext& frame) override;
  void draw(DrawPass pass, FrameContext& frame) override;

  const MiniMapModel& model() const { return model_; }

 private:
  void refresh(FrameContext& frame);
  void upload_picture();

  MiniMapModel model_;
  gfx::Texture normal_texture_;
  gfx::Texture expanded_texture_;
  gfx::SpriteBatch picture_batch_;
  gfx::ShapeBatch panel_shapes_;
  gfx::TextLabel hint_label_;
};

}  // namespace morevanth
