/*
 * Draws short-lived feedback over the world in three passes: bursts, loot pop-ups, and hint and
 * hover labels. update() drops expired effects from the view's feedback state, and the draw
 * methods then work out every position and alpha from the age of what remains, so no animation
 * state is kept here. texts_ is shared by the pop-up and label passes: each clears it, fills it
 * through put() and submits it before returning. Labels persist between frames so that their text
 * can be reused.
 */
#include "client/components/objects/world_feedback_component.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "client/components/assets/item_icon_atlas.h"
#include "client/components/objects/view_margin.h"
#include "client/services/i18n.h"
#include "client/view/game_view.h"
#include "client/view/item_texts.h"
#include "client/view/wire_checks.h"
#include "client/view/world_markers.h"
#include "shared/item_registry.h"

namespace morevanth {
namespace {

constexpr gfx::Color kPopupGreen{50, 205, 50, 255};
constexpr std::uint8_t kLabelShadowAlpha = 210;
constexpr std::uint8_t kPopupShadowAlpha = 220;
// Distance from the player's x to the centre of the text when an icon is shown. The icon covers 9
// units either side of that x, so the text moves right to make room.
constexpr float kPopupTextOffset = 22.8F;
// Multiplies seconds directly inside sin(), so it acts as radians per second: one full bob takes
// 2π / 4, about 1.57 s.
constexpr double kHintBobHz = 4.0;
constexpr double kHintBob = 2.0;
// Holes are culled by their centre, so one whose centre is up to 256 units outside the view can
// still be hovered by its visible edge.
constexpr double kHoleMargin = 256.0;
const std::string kHoleFolder = "assets/sprites/drill_hole/";

// Gives only the phase of the hint's bob. Effect ages use the view's monotonic clock instead,
// because a system clock adjustment would make them expire early or late.
double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Empty for no id, an id no longer in the table, or a position that sane_position rejects, so
// callers can treat a stale id like no target at all.
std::optional<std::pair<double, double>> entity_pos(const EntityTable& table,
                                                    std::optional<std::int64_t> id) {
  if (!id) return std::nullopt;
  const auto it = table.find(*id);
  if (it == table.end()) return std::nullopt;
  return sane_position(*it->second, "x", "y");
}

// The callback fetches the i18n service each time it is called, so it holds no reference to a
// particular language.
ItemTexts label_texts() {
  return {[](std::string_view key, std::string_view fallback) { return get_i18n().t(key, fallback); }, {}};
}

}  // namespace

void WorldFeedbackComponent::update(FrameContext& frame) {
  FeedbackState& fb = frame.view.state().feedback;
  const double now = frame.view.monotonic_now();
  std::erase_if(fb.harvest_complete_fx, [&](const HarvestCompleteFx& fx) {
    return now - fx.started_at >= fb.harvest_complete_fx_duration_s;
  });
  std::erase_if(fb.loot_popups,
                [&](const LootPopup& p) { return now - p.started_at >= fb.loot_popup_duration_s; });
}

void WorldFeedbackComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass == DrawPass::kWorldEffects) draw_bursts(frame);
  if (pass == DrawPass::kPopups) draw_popups(frame);
  if (pass == DrawPass::kWorldLabels) draw_labels(frame);
}

void WorldFeedbackComponent::draw_bursts(FrameContext& frame) {
  const GameViewState& state = frame.view.state();
  const FeedbackState& fb = state.feedback;
  if (fb.harvest_complete_fx.empty()) return;
  const double now = frame.view.monotonic_now();
  // Stands in for effects that carry no resource type of their own; it is empty when the player
  // has no recorded harvest.
  const std::string last_type = fb.last_local_harvest ? fb.last_local_harvest->resource_type : std::string();
  shapes_.clear();
  for (const HarvestCompleteFx& fx : fb.harvest_complete_fx) {
    const auto moment = burst_moment(now - fx.started_at, fb.harvest_complete_fx_duration_s);
    if (!moment) continue;
    const std::string& type = fx.resource_type.empty() ? last_type : fx.resource_type;
    // Stays empty when the effect has no variant or the biome has no art for it, and burst_place
    // then has to place the burst without a picture size.
    std::optional<std::pair<double, double>> size;
    if (fx.variant_id) {
      if (const auto art = resources_.art_size(type, *fx.variant_id)) size = *art;
    }
    const BurstPlace at = burst_place(fx, size, state.player.x, state.player.y, last_type);
    const gfx::Color c{255, 255, 255, moment->alpha};
    shapes_.add_circle_outline(static_cast<float>(at.x), static_cast<float>(at.base_y),
                               static_cast<float>(moment->ring_radius),
                               static_cast<float>(moment->ring_width), c);
    // The particles are derived again from the target id on each frame, and progress alone moves
    // them along their path.
    for (const BurstParticle& p : burst_particles(fx.target_id)) {
      const Segment s = burst_spark(p, at, moment->progress);
      shapes_.add_line(static_cast<float>(s.x0), static_cast<float>(s.y0), static_cast<float>(s.x1),
                       static_cast<float>(s.y1), static_cast<float>(p.width), c);
    }
  }
  if (!shapes_.empty()) frame.core.draw(shapes_);
}

// Both labels must get the same font, anchors and text, or the shadow would no longer match the
// letters above it.
void WorldFeedbackComponent::put(Label& label, gfx::FontAtlas& font, std::string_view text, float x, float y,
                                 std::uint8_t shadow_alpha, gfx::Color color) {
  // Font and anchors are set on first use and when the font object changes; a reused label skips
  // this.
  if (label.main.font() != &font) {
    label.main.set_font(font);
    label.shadow.set_font(font);
    label.main.set_anchor(gfx::AnchorX::kCenter, gfx::AnchorY::kBaseline);
    label.shadow.set_anchor(gfx::AnchorX::kCenter, gfx::AnchorY::kBaseline);
  }
  label.main.set_color(color);
  label.shadow.set_color(gfx::Color{0, 0, 0, shadow_alpha});
  label.main.set_text(text);
  label.shadow.set_text(text);
  // The shadow goes into the batch first so that the main text covers it.
  label.shadow.draw_into(texts_, x + 1.0F, y - 1.0F);
  label.main.draw_into(texts_, x, y);
}

void WorldFeedbackComponent::draw_popups(FrameContext& frame) {
  const GameViewState& state = frame.view.state();
  const FeedbackState& fb = state.feedback;
  if (fb.loot_popups.empty()) return;
  gfx::FontAtlas* font = frame.core.font(gfx::FontStyle::kRegular, kPopupSize);
  if (font == nullptr) return;
  // Each line holds its height and an index into fb.loot_popups, so that list must not change
  // until the loop below is done.
  loot_lines(fb.loot_popups, frame.view.monotonic_now(), fb.loot_popup_duration_s, state.player.y,
             loot_lines_);
  // The pool grows but does not shrink. Labels belong to line positions, not to pop-ups, so when a
  // pop-up expires the later ones may move to another label and set its text again.
  if (popup_labels_.size() < loot_lines_.size()) popup_labels_.resize(loot_lines_.size());
  icons_.clear();
  texts_.clear();
  const auto px = static_cast<float>(state.player.x);
  ItemIconAtlas& icons = assets_.item_icons();
  for (std::size_t i = 0; i < loot_lines_.size(); ++i) {
    const LootPopup& popup = fb.loot_popups[loot_lines_[i].popup];
    const auto y = static_cast<float>(loot_lines_[i].y);
    constexpr float half = kPopupIcon / 2.0F;
    // False when the pop-up has no item or its icon could not be added; the text is then centred
    // on the player instead of being shifted beside an icon.
    const bool icon = popup.item_id && icons.add(icons_, *popup.item_id, px - half, y - half, kPopupIcon,
                                                 IconSource::kRegistry);
    put(popup_labels_[i], *font, "+" + std::to_string(popup.quantity), icon ? px + kPopupTextOffset : px,
        y - 6.0F, kPopupShadowAlpha, kPopupGreen);
  }
  if (!icons_.empty()) frame.core.draw(icons_);
  if (!texts_.empty()) frame.core.draw(texts_);
}

// Picks the hole whose sprite rectangle contains the mouse. Where several overlap, the one with
// the nearest centre wins.
std::optional<std::int64_t> WorldFeedbackComponent::hole_under_mouse(const FrameContext& frame) const {
  const GameViewState& state = frame.view.state();
  const glm::vec2 mouse = frame.world_camera.screen_to_world(
      {static_cast<float>(state.input.mouse_x), static_cast<float>(state.input.mouse_y)});
  const gfx::ViewRect view = frame.world_camera.view_rect();
  std::optional<std::int64_t> best;
  double best_d = std::numeric_limits<double>::infinity();
  for (const auto& [id, hole] : state.world.hole_entities) {
    // This hole already has the key hint, which floats at the same rise of 48 as the ladder label,
    // so showing both would overlap. With no nearby hole the comparison is false and nothing is
    // skipped.
    if (id == state.interaction.nearby_ladder_hole_id) continue;
    const auto pos = sane_position(*hole, "x", "y");
    if (!pos || !within_view(pos->first, pos->second, view, kHoleMargin)) continue;
    const HoleLook look = hole_look(*hole, state.connection.layer());
    if (look.state == HoleState::kDigging) continue;
    const auto sprite = assets_.atlas_sprite(kHoleFolder + look.file);
    // The sprite's size is the hover area, so a hole without a sprite in the atlas cannot be
    // hovered.
    if (!sprite) continue;
    const double dx = mouse.x - pos->first, dy = mouse.y - pos->second;
    if (std::abs(dx) > sprite->region.width / 2.0 || std::abs(dy) > sprite->region.height / 2.0) continue;
    // Squared distance is enough for comparing, which saves the square root.
    const double d = dx * dx + dy * dy;
    if (d < best_d) {
      best_d = d;
      best = id;
    }
  }
  return best;
}

// A registered item gives its display name and a type without an item gives its title-cased type.
// An item id missing from the registry is still looked up by its translation key, with the
// title-cased type as fallback.
std::string WorldFeedbackComponent::hover_resource_text(const std::string& type) {
  const std::string_view item = resource_item_id(type);
  if (!item.empty() && get_item(item) != nullptr) return item_display_name(label_texts(), item);
  if (item.empty()) return title_case_type(type);
  return get_i18n().t(item_text_key(item, ".name"), title_case_type(type));
}

std::string WorldFeedbackComponent::hover_furniture_text(const std::string& id) {
  if (get_item(id) != nullptr) return item_display_name(label_texts(), id);
  return title_case_type(id);
}

void WorldFeedbackComponent::draw_labels(FrameContext& frame) {
  GameViewState& state = frame.view.state();
  gfx::FontAtlas* font = frame.core.font(gfx::FontStyle::kBold, kLabelSize);
  if (font == nullptr) return;
  texts_.clear();
  const InteractionState& ia = state.interaction;

  // A ladder in reach takes precedence; furniture gets the hint only when no ladder position was
  // found.
  auto hint_at = entity_pos(state.world.hole_entities, ia.nearby_ladder_hole_id);
  if (!hint_at) hint_at = entity_pos(state.world.furniture_entities, ia.nearby_furniture_id);
  if (hint_at) {
    const double bob = kHintBob * std::sin(kHintBobHz * wall_seconds());
    put(hint_, *font, text_for(hint_, interact_label_, [this] { return "[" + interact_label_ + "]"; }),
        static_cast<float>(hint_at->first), static_cast<float>(hint_at->second + kHintRise + bob),
        kLabelShadowAlpha);
  }

  if (const auto hole_id = hole_under_mouse(frame)) {
    // The id was taken from this same map just above, so at() finds it.
    const Map& hole = *state.world.hole_entities.at(*hole_id);
    const HoleLook look = hole_look(hole, state.connection.layer());
    // A hole without a layer_id counts as being on the player's layer. Blocked wins over
    // direction; otherwise layer 0 reads "down" and any other layer reads "up".
    const std::int64_t layer = int_field(hole, "layer_id").value_or(state.connection.layer());
    const std::string_view kind =
        look.state == HoleState::kBlocked ? "blocked" : (layer == 0 ? "down" : "up");
    const std::string& text = text_for(ladder_, kind, [kind] {
      if (kind == "blocked") return get_i18n().t("ui.ladder.blocked", "Impassable");
      return kind == "down" ? get_i18n().t("ui.ladder.down", "Down") : get_i18n().t("ui.ladder.up", "Up");
    });
    put(ladder_, *font, text, static_cast<float>(hole.get_number("x")),
        static_cast<float>(hole.get_number("y") + kLadderLabelRise), kLabelShadowAlpha);
  }

  // Hover names are hidden while a harvest target is in reach.
  if (!ia.harvest_target_in_reach) {
    if (const auto id = ia.hover_resource_id) {
      const auto it = state.world.resource_entities.find(*id);
      const auto size = resources_.sprite_size(*id);
      const auto pos =
          it != state.world.resource_entities.end() ? sane_position(*it->second, "x", "y") : std::nullopt;
      // pos is set only when the entity was found, so this check also guards the use of the
      // iterator below.
      if (pos && size) {
        const std::string type = it->second->get_str("resource_type");
        const std::string& text =
            text_for(hover_resource_, type, [&type] { return hover_resource_text(type); });
        // The label clears the top of the picture: for a sprite 64 high the baseline sits 32 + 14
        // = 46 above the resource's position.
        put(hover_resource_, *font, text, static_cast<float>(pos->first),
            static_cast<float>(pos->second) + size->second / 2.0F + kHoverLabelGap, kLabelShadowAlpha);
      }
    }
    if (const auto id = ia.hover_furniture_id) {
      const auto it = state.world.furniture_entities.find(*id);
      const FurnitureComponent::Sprite* sprite = furniture_.sprite(*id);
      if (it != state.world.furniture_entities.end() && sprite != nullptr) {
        // This id is the kind of furniture and hides the outer id, which is the placed entity's
        // number. The label's text depends on the kind, so two pieces of the same kind share the
        // cached name.
        const std::string id = it->second->get_str("furniture_id");
        const std::string& text = text_for(hover_furniture_, id, [&id] { return hover_furniture_text(id); });
        put(hover_furniture_, *font, text, sprite->x, sprite->y + sprite->height / 2.0F + kHoverLabelGap,
            kLabelShadowAlpha);
      }
    }
  }
  if (!texts_.empty()) frame.core.draw(texts_);
}

}  // namespace morevanth
