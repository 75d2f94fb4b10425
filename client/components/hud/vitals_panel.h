// The health and food panel in the bottom-right corner: a cached background
// with its tracks, fills cached per whole percent (a bar under a fifth pulses
// instead), the values, and the floating change numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/components/hud/hud_icons.h"
#include "client/gfx/render_core.h"
#include "client/view/game_view_state.h"
#include "client/view/vitals_display.h"

namespace morevanth {

struct VitalsGeometry {
  static constexpr float kWidth = 260.0F;
  static constexpr float kHeight = 54.0F;
  static constexpr float kBarWidth = 174.0F;
  static constexpr float kBarHeight = 14.0F;
  float x = 0.0F;
  float y = 0.0F;
  float bar_x() const { return x + 76.0F; }
  // Bottom edges of the bars (y grows upwards): food at the margin, HP above it.
  float hp_bar_y() const { return y + 30.0F; }
  float food_bar_y() const { return y + 10.0F; }
  friend bool operator==(const VitalsGeometry&, const VitalsGeometry&) = default;
};

// Bottom-left corner of the panel in a window `window_width` wide beside a
// hotbar whose bottom is at `hotbar_y`.
VitalsGeometry vitals_geometry(int window_width, float hotbar_y);

class VitalsPanel {
 public:
  // Gathers losses and adds popups; calls on_damage when one was caused by the world.
  void update(GameViewState& state, double now_s, const std::function<void()>& on_damage);
  void draw(gfx::RenderCore& core, const GameViewState& state, const HudIcons& icons, const VitalsGeometry& g,
            double now_s, const std::string& language);

  const VitalsDisplay& display() const { return display_; }

 private:
  void rebuild_texts(gfx::RenderCore& core, const GameViewState& state, const std::string& language);

  VitalsDisplay display_;
  gfx::ShapeBatch panel_;
  gfx::ShapeBatch fills_;
  gfx::ShapeBatch pulse_;
  gfx::SpriteBatch text_batch_;
  gfx::SpriteBatch popup_text_;
  gfx::SpriteBatch popup_icons_;
  std::optional<VitalsGeometry> panel_geometry_;
  struct FillKey {
    int hp_percent = -1, food_percent = -1;
    bool hp_pulse = false, food_pulse = false;
    VitalsGeometry geometry;
    friend bool operator==(const FillKey&, const FillKey&) = default;
  };
  std::optional<FillKey> fill_key_;
  gfx::TextLabel hp_label_, food_label_, hp_value_, food_value_;
  std::string labels_language_;
  bool texts_dirty_ = true;
  std::optional<VitalsGeometry> text_geometry_;
  std::vector<gfx::TextLabel> popup_labels_;
};

}  // namespace morevanth
