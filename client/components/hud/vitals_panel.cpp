/*
 * Draws the health and food bars with their labels, values and floating change popups. update()
 * must run before draw(): it advances the shown values in display_, which draw() sets against the
 * maxima from the player state. Panel, fills and texts each keep a batch and are refilled only
 * when the geometry, percentage or wording they depend on changes. Pulsing bars and popups are
 * refilled on each draw because their alpha follows the time.
 */
#include "client/components/hud/vitals_panel.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "client/services/i18n.h"

namespace morevanth {
namespace {

constexpr gfx::Color kPanel{20, 20, 25, 190};
constexpr gfx::Color kBorder{70, 70, 90, 220};
constexpr gfx::Color kHpTrack{255, 0, 0, 55};
constexpr gfx::Color kFoodTrack{255, 165, 0, 60};
constexpr gfx::Color kHpFill{255, 0, 0, 255};
constexpr gfx::Color kFoodFill{255, 165, 0, 255};
constexpr gfx::Color kGain{50, 255, 50, 255};
constexpr gfx::Color kHpLoss{255, 60, 60, 255};
constexpr gfx::Color kFoodLoss{255, 165, 0, 255};

// Rounds down, so 99.7 reads 99. NaN and infinity become 0, as converting them to an integer is
// undefined.
std::string whole_text(double v) {
  return fmt::format("{}", std::isfinite(v) ? static_cast<std::int64_t>(std::floor(v)) : 0);
}

gfx::Color with_alpha(gfx::Color c, int alpha) {
  // Clamped before the cast, which would otherwise wrap 256 round to 0.
  c.a = static_cast<std::uint8_t>(std::clamp(alpha, 0, 255));
  return c;
}

}  // namespace

// Keeps 16 pixels free at the window's right edge and sits 10 below the hotbar's bottom, but never
// under the window: a hotbar at 6 gives 0, not -4.
VitalsGeometry vitals_geometry(int window_width, float hotbar_y) {
  return {static_cast<float>(window_width) - VitalsGeometry::kWidth - 16.0F,
          std::max(0.0F, hotbar_y - 10.0F)};
}

void VitalsPanel::update(GameViewState& state, double now_s, const std::function<void()>& on_damage) {
  const std::string biome = state.connection.biome_id.value_or("");
  // The call stands first in the condition because it must run every frame; with on_damage tested
  // first, an empty callback would stop the display from advancing.
  if (update_vitals_display(display_, state.player, biome, now_s, state.feedback.vitals_popups)
          .damage_sound &&
      on_damage) {
    on_damage();
  }
  auto& popups = state.feedback.vitals_popups;
  // Expired popups are removed here because draw() gets the state as const and can only skip them.
  std::erase_if(popups,
                [&](const VitalsPopup& p) { return now_s - p.started_at >= VitalsDisplay::kPopupLifeS; });
}

void VitalsPanel::rebuild_texts(gfx::RenderCore& core, const GameViewState& state,
                                const std::string& language) {
  gfx::FontAtlas* font = core.font(gfx::FontStyle::kRegular, 11);
  if (font == nullptr) return;
  for (gfx::TextLabel* l : {&hp_label_, &food_label_}) {
    l->set_font(*font);
    l->set_anchor(gfx::AnchorX::kLeft, gfx::AnchorY::kCenter);
  }
  // Values are anchored on the right, so their right edge stays put as the number of digits
  // changes.
  for (gfx::TextLabel* l : {&hp_value_, &food_value_}) {
    l->set_font(*font);
    l->set_anchor(gfx::AnchorX::kRight, gfx::AnchorY::kCenter);
  }
  // The test for an empty label covers the first call, when the language may already equal the
  // stored one.
  if (language != labels_language_ || hp_label_.text().empty()) {
    labels_language_ = language;
    hp_label_.set_text(get_i18n().t("ui.hud.hp", "HP"));
    food_label_.set_text(get_i18n().t("ui.hud.food", "FOOD"));
    texts_dirty_ = true;
  }
  const std::string hp = whole_text(display_.hp) + "/" + whole_text(state.player.max_health);
  const std::string food = whole_text(display_.food) + "/" + whole_text(state.player.max_hunger);
  // Compared as finished text, so a change from 57.9 to 57.2 costs no new layout.
  if (hp != hp_value_.text() || food != food_value_.text()) {
    hp_value_.set_text(hp);
    food_value_.set_text(food);
    texts_dirty_ = true;
  }
}

void VitalsPanel::draw(gfx::RenderCore& core, const GameViewState& state, const HudIcons& icons,
                       const VitalsGeometry& g, double now_s, const std::string& language) {
  if (panel_geometry_ != g) {
    panel_geometry_ = g;
    panel_.clear();
    panel_.add_rect(g.x, g.y, VitalsGeometry::kWidth, VitalsGeometry::kHeight, kPanel);
    panel_.add_rect_outline(g.x, g.y, VitalsGeometry::kWidth, VitalsGeometry::kHeight, 1.0F, kBorder);
    panel_.add_rect(g.bar_x(), g.hp_bar_y(), VitalsGeometry::kBarWidth, VitalsGeometry::kBarHeight, kHpTrack);
    panel_.add_rect(g.bar_x(), g.food_bar_y(), VitalsGeometry::kBarWidth, VitalsGeometry::kBarHeight,
                    kFoodTrack);
  }
  core.draw(panel_);

  const double hp_p = vital_fraction(display_.hp, state.player.max_health);
  const double food_p = vital_fraction(display_.food, state.player.max_hunger);
  const int bar_w = static_cast<int>(VitalsGeometry::kBarWidth);
  // Fractions are keyed in whole percent: 0.504 and 0.509 both give 50 and keep the fill already
  // built.
  const FillKey key{static_cast<int>(std::floor(hp_p * 100.0)), static_cast<int>(std::floor(food_p * 100.0)),
                    vital_pulses(hp_p), vital_pulses(food_p), g};
  const int hp_w = vital_fill_width(hp_p, bar_w);
  const int food_w = vital_fill_width(food_p, bar_w);
  if (fill_key_ != key) {
    fill_key_ = key;
    fills_.clear();
    // A pulsing bar is left out of this kept batch and drawn from pulse_ instead; in both it would
    // be painted twice and the fading would not show.
    if (!key.hp_pulse && hp_w > 0) {
      fills_.add_rect(g.bar_x(), g.hp_bar_y(), static_cast<float>(hp_w), VitalsGeometry::kBarHeight, kHpFill);
    }
    if (!key.food_pulse && food_w > 0) {
      fills_.add_rect(g.bar_x(), g.food_bar_y(), static_cast<float>(food_w), VitalsGeometry::kBarHeight,
                      kFoodFill);
    }
  }
  if (!fills_.empty()) core.draw(fills_);
  if (key.hp_pulse || key.food_pulse) {
    const int alpha = vital_pulse_alpha(now_s);
    pulse_.clear();
    if (key.hp_pulse && hp_w > 0) {
      pulse_.add_rect(g.bar_x(), g.hp_bar_y(), static_cast<float>(hp_w), VitalsGeometry::kBarHeight,
                      with_alpha(kHpFill, alpha));
    }
    if (key.food_pulse && food_w > 0) {
      pulse_.add_rect(g.bar_x(), g.food_bar_y(), static_cast<float>(food_w), VitalsGeometry::kBarHeight,
                      with_alpha(kFoodFill, alpha));
    }
    if (!pulse_.empty()) core.draw(pulse_);
  }

  rebuild_texts(core, state, language);
  // The flag is set by rebuild_texts() just above; the geometry is checked as well because the
  // batch holds final positions.
  if (texts_dirty_ || text_geometry_ != g) {
    texts_dirty_ = false;
    text_geometry_ = g;
    text_batch_.clear();
    const float hp_cy = g.hp_bar_y() + VitalsGeometry::kBarHeight / 2.0F;
    const float food_cy = g.food_bar_y() + VitalsGeometry::kBarHeight / 2.0F;
    hp_label_.draw_into(text_batch_, g.x + 10.0F, hp_cy);
    food_label_.draw_into(text_batch_, g.x + 10.0F, food_cy);
    hp_value_.draw_into(text_batch_, g.x + 250.0F, hp_cy);
    food_value_.draw_into(text_batch_, g.x + 250.0F, food_cy);
  }
  if (!text_batch_.empty()) core.draw(text_batch_);

  // Popups, newest first from the panel's top edge upwards.
  const auto& popups = state.feedback.vitals_popups;
  popup_text_.clear();
  popup_icons_.clear();
  gfx::FontAtlas* bold = core.font(gfx::FontStyle::kBold, 16);
  if (bold == nullptr || popups.empty()) return;
  // Labels are reused by slot from frame to frame and only grow in number.
  if (popup_labels_.size() < popups.size()) popup_labels_.resize(popups.size());
  std::size_t slot = 0;
  for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
    const double f = (now_s - it->started_at) / VitalsDisplay::kPopupLifeS;
    // A popup outside its life takes no slot, so the visible ones stack without gaps.
    if (f < 0.0 || f >= 1.0) continue;
    // Fades evenly with age: at half life, 127.5 is rounded down to 127.
    const int alpha = static_cast<int>(std::floor(255.0 * (1.0 - f)));
    gfx::TextLabel& label = popup_labels_[slot];
    label.set_font(*bold);
    label.set_anchor(gfx::AnchorX::kRight, gfx::AnchorY::kCenter);
    label.set_text(vitals_popup_text(it->amount));
    // An amount of zero takes the gain colour.
    const gfx::Color color = it->amount >= 0 ? kGain : (it->vital == "hp" ? kHpLoss : kFoodLoss);
    label.set_color(with_alpha(color, alpha));
    const float right = g.x + VitalsGeometry::kWidth;
    // Slots are 24 apart and each popup rises 10 over its life: slot 1 at half life is 6 + 24 + 5
    // = 35 above the panel's top edge.
    const float cy = g.y + VitalsGeometry::kHeight + 6.0F + 24.0F * static_cast<float>(slot) +
                     10.0F * static_cast<float>(f);
    label.draw_into(popup_text_, right, cy);
    if (!it->icon.empty()) {
      // The icon ends 4 pixels left of the text, so the label's width must be read after its text
      // is set.
      icons.add(popup_icons_, it->icon, right - label.width() - 4.0F - 20.0F, cy, 20.0F,
                with_alpha(gfx::kWhite, alpha));
    }
    ++slot;
  }
  if (!popup_icons_.empty()) core.draw(popup_icons_);
  if (!popup_text_.empty()) core.draw(popup_text_);
}

}  // namespace morevanth
