/*
 * Draws the drill holes and item drops near the view, each kind in its own pass. update pumps the
 * icon loader and discards the quantity labels of vanished drops; draw then refills the pass's
 * batches from the entity tables and submits them layer by layer. The batches are emptied before
 * each refill, so only the labels carry content from one frame to the next.
 */
#include "client/components/objects/ground_markers_component.h"

#include <string>

#include "client/components/assets/item_icon_atlas.h"
#include "client/components/objects/view_margin.h"
#include "client/view/game_view.h"
#include "client/view/wire_checks.h"
#include "client/view/world_markers.h"

namespace morevanth {
namespace {

constexpr gfx::Color kBarBack{193, 18, 31, 255};   // blood red
constexpr gfx::Color kBarFill{106, 153, 78, 255};  // radioactive green
constexpr gfx::Color kBarOutline{0, 0, 0, 200};
constexpr gfx::Color kNoIconDot{247, 147, 30, 255};  // warning yellow
constexpr gfx::Color kTextShadow{0, 0, 0, 220};
constexpr float kNoIconRadius = 8.0F;
// Larger quantities are shown as this number, which limits a label to nine digits.
constexpr std::int64_t kMaxShownQuantity = 999999999;

const std::string kHoleFolder = "assets/sprites/drill_hole/";

// The drop's item id ("item_type" from older senders), without copying it.
std::string_view drop_item(const Map& drop) {
  // item_id wins when both are present; a value that is empty or not a string counts as missing.
  // The returned view points into the drop's own string, so it must not outlive that entry.
  for (const char* key : {"item_id", "item_type"}) {
    const Value* v = drop.find(key);
    const std::string* s = v != nullptr ? v->as_str() : nullptr;
    if (s != nullptr && !s->empty()) return *s;
  }
  return {};
}

}  // namespace

void GroundMarkersComponent::update(FrameContext& frame) {
  // Drop icons load a few per frame; whoever pumps first in a frame does it.
  assets_.item_icons().pump(frame.frame);
  const EntityTable& drops = frame.view.state().world.item_entities;
  // Labels are kept across frames, so without this the map would grow with each stacked drop ever
  // shown.
  std::erase_if(quantities_, [&](const auto& entry) { return !drops.contains(entry.first); });
}

void GroundMarkersComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass == DrawPass::kHoles) draw_holes(frame);
  if (pass == DrawPass::kDrops) draw_drops(frame);
}

void GroundMarkersComponent::draw_holes(FrameContext& frame) {
  const GameViewState& state = frame.view.state();
  if (state.world.hole_entities.empty()) return;
  const gfx::ViewRect view = frame.world_camera.view_rect();
  hole_sprites_.clear();
  hole_bars_.clear();
  for (const auto& [id, hole] : state.world.hole_entities) {
    const auto pos = sane_position(*hole, "x", "y");
    // The test uses the centre alone, and the margin allows for a picture that reaches into the
    // view from a centre outside it.
    if (!pos || !within_view(pos->first, pos->second, view, kHoleMargin)) continue;
    const HoleLook look = hole_look(*hole, state.connection.layer());
    const auto sprite = assets_.atlas_sprite(kHoleFolder + look.file);
    if (!sprite) continue;
    const auto x = static_cast<float>(pos->first);
    const auto y = static_cast<float>(pos->second);
    const auto w = static_cast<float>(sprite->region.width);
    const auto h = static_cast<float>(sprite->region.height);
    hole_sprites_.add_centered(sprite->region, x, y, w, h);
    // A hole in another state is finished at this point: picture, no bar.
    if (look.state != HoleState::kDigging) continue;
    const ProgressBar bar = hole_progress_bar(pos->first, pos->second, w, h, look.progress);
    const auto bx = static_cast<float>(bar.back.x), by = static_cast<float>(bar.back.y);
    const auto bw = static_cast<float>(bar.back.w), bh = static_cast<float>(bar.back.h);
    hole_bars_.add_rect(bx, by, bw, bh, kBarBack);
    // The fill shares the back's corner and height and differs only in width. It is added between
    // back and outline so that it covers the first and is framed by the second.
    if (bar.fill.w > 0.0) hole_bars_.add_rect(bx, by, static_cast<float>(bar.fill.w), bh, kBarFill);
    hole_bars_.add_rect_outline(bx, by, bw, bh, 1.0F, kBarOutline);
  }
  // Pictures go first as one batch, so a bar also lies above the picture of a neighbouring hole.
  if (!hole_sprites_.empty()) frame.core.draw(hole_sprites_);
  if (!hole_bars_.empty()) frame.core.draw(hole_bars_);
}

void GroundMarkersComponent::draw_drops(FrameContext& frame) {
  const GameViewState& state = frame.view.state();
  if (state.world.item_entities.empty()) return;
  const gfx::ViewRect view = frame.world_camera.view_rect();
  gfx::FontAtlas* font = frame.core.font(gfx::FontStyle::kRegular, kQuantityFontSize);
  ItemIconAtlas& icons = assets_.item_icons();
  drop_icons_.clear();
  drop_dots_.clear();
  drop_texts_.clear();
  for (const auto& [id, drop] : state.world.item_entities) {
    const auto pos = sane_position(*drop, "x", "y");
    if (!pos || !within_view(pos->first, pos->second, view, kDropMargin)) continue;
    const auto x = static_cast<float>(pos->first);
    const auto y = static_cast<float>(pos->second);
    const std::string_view item = drop_item(*drop);
    constexpr float half = kDropSize / 2.0F;
    // Icons are placed by corner, so half of 28 is taken off: a drop centred at x 100 starts at
    // 86. A false from add can also mean the icon is still loading, so the dot waits until failed
    // confirms it and the drop shows neither until then.
    if (!icons.add(drop_icons_, item, x - half, y - half, kDropSize, IconSource::kRegistry) &&
        icons.failed(item, IconSource::kRegistry)) {
      drop_dots_.add_circle(x, y, kNoIconRadius, kNoIconDot);
    }
    const std::int64_t quantity = int_field(*drop, "quantity").value_or(1);
    // A missing quantity counts as 1 and gets no number. Without a font the icons and dots are
    // still drawn.
    if (quantity <= 1 || font == nullptr) continue;
    QuantityLabel& label = quantities_[id];
    // A new label does not have this font yet, so the block also does the first setup of both
    // colours; later frames skip it unless the font changes.
    if (label.main.font() != font) {
      label.main.set_font(*font);
      label.shadow.set_font(*font);
      label.main.set_color(gfx::kWhite);
      label.shadow.set_color(kTextShadow);
    }
    const std::string text = std::to_string(std::min(quantity, kMaxShownQuantity));
    label.main.set_text(text);  // laid out again only when the number changes
    label.shadow.set_text(text);
    // The shadow is added before the number so that it lies beneath, one unit off on each axis:
    // for a drop at (100, 40) the shadow goes to (111, 45) and the number to (110, 46).
    label.shadow.draw_into(drop_texts_, x + 11.0F, y + 5.0F);
    label.main.draw_into(drop_texts_, x + 10.0F, y + 6.0F);
  }
  // Numbers come last so that a neighbouring drop's icon cannot cover them.
  if (!drop_dots_.empty()) frame.core.draw(drop_dots_);
  if (!drop_icons_.empty()) frame.core.draw(drop_icons_);
  if (!drop_texts_.empty()) frame.core.draw(drop_texts_);
}

}  // namespace morevanth
