// Draws the placement preview under the world camera, after the lighting so
// it is never darkened: the ghost picture at alpha 170 and the tile square in
// the status colour (green allowed, orange too far, red blocked); the hammer
// adds a cross over its square.
#pragma once

#include "client/components/assets/asset_manager.h"
#include "client/gfx/render_core.h"
#include "client/gfx/shape_batch.h"
#include "client/gfx/sprite_batch.h"
#include "client/view/placement_preview.h"

namespace morevanth {

gfx::Color preview_status_color(PlaceStatus status);

class PlacementPreviewView {
 public:
  void draw(gfx::RenderCore& core, AssetManager* assets, const PreviewPlan& plan);

 private:
  void add_ghost(AssetManager& assets, const PreviewPlan& plan);

  gfx::SpriteBatch sprites_{gfx::SpriteOrder::kSubmission};
  gfx::ShapeBatch shapes_;
};

}  // namespace morevanth
