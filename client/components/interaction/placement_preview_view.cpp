/*
 * Turns a finished PreviewPlan into one frame's drawing. The status picks the square's colour, the
 * hammer gets its cross, and a ghost picture is added if the plan names one that can be loaded.
 * Both batches are refilled on every call, and the plan's kind decides which of them is drawn on
 * top.
 */
#include "client/components/interaction/placement_preview_view.h"

namespace morevanth {

namespace {

constexpr std::uint8_t kGhostAlpha = 170;
constexpr std::uint8_t kCrossAlpha = 220;
constexpr float kCrossInset = 5.0F;

}  // namespace

gfx::Color preview_status_color(PlaceStatus status) {
  switch (status) {
    case PlaceStatus::kValid:
      return {0, 255, 0, 110};
    case PlaceStatus::kTooFar:
      return {255, 107, 53, 110};
    case PlaceStatus::kBlocked:
      break;
  }
  // Blocked leaves the switch and ends here, as would a value without a case, so an unknown status
  // shows as not allowed.
  return {255, 0, 0, 110};
}

void PlacementPreviewView::add_ghost(AssetManager& assets, const PreviewPlan& plan) {
  if (plan.ghost.empty()) return;
  const auto sprite = assets.atlas_sprite(plan.ghost, true);
  // A picture that is absent or has no size is skipped; the width is a divisor below.
  if (!sprite || sprite->image == nullptr || sprite->image->width <= 0 || sprite->image->height <= 0) return;
  const double iw = sprite->image->width, ih = sprite->image->height;
  double w = iw * plan.ghost_scale, h = ih * plan.ghost_scale;
  // A positive width overrides the scale. Standing on the tile, the picture keeps its proportions:
  // 64 by 96 at width 32 becomes 32 * 96 / 64 = 48 high. Otherwise it is drawn square.
  if (plan.ghost_width > 0.0) {
    w = plan.ghost_width;
    h = plan.ghost_bottom_on_tile ? plan.ghost_width * ih / iw : plan.ghost_width;
  }
  double cy = plan.ghost_centre.y;
  // Puts the ghost's lower edge on the square's: with the centre at 16, size 32 and height 48, cy
  // is 16 - 16 + 24 = 24, so the picture spans 0 to 48.
  if (plan.ghost_bottom_on_tile) cy = plan.square_centre.y - plan.square_size / 2.0 + h / 2.0;
  sprites_.add_centered(sprite->region, static_cast<float>(plan.ghost_centre.x), static_cast<float>(cy),
                        static_cast<float>(w), static_cast<float>(h), gfx::Color{255, 255, 255, kGhostAlpha});
}

void PlacementPreviewView::draw(gfx::RenderCore& core, AssetManager* assets, const PreviewPlan& plan) {
  if (plan.kind == PreviewPlan::Kind::kNone) return;
  sprites_.clear();
  shapes_.clear();
  const gfx::Color colour = preview_status_color(plan.status);
  const auto half = static_cast<float>(plan.square_size / 2.0);
  const auto x = static_cast<float>(plan.square_centre.x) - half;
  const auto y = static_cast<float>(plan.square_centre.y) - half;
  const auto side = static_cast<float>(plan.square_size);
  shapes_.add_rect(x, y, side, side, colour);
  if (plan.kind == PreviewPlan::Kind::kHammer) {
    // Same hue as the square but more opaque, so the cross stands out against it.
    const gfx::Color line{colour.r, colour.g, colour.b, kCrossAlpha};
    const float a = x + kCrossInset, b = x + side - kCrossInset, c = y + kCrossInset,
                d = y + side - kCrossInset;
    shapes_.add_line(a, c, b, d, 2.0F, line);
    shapes_.add_line(a, d, b, c, 2.0F, line);
  }
  if (assets != nullptr) add_ghost(*assets, plan);
  // Furniture shows its square under the ghost; the other ghosts lie under their square.
  if (plan.kind == PreviewPlan::Kind::kFurniture) {
    core.draw(shapes_);
    core.draw(sprites_);
  } else {
    core.draw(sprites_);
    core.draw(shapes_);
  }
}

}  // namespace morevanth
