/*
 * Keeps a shown copy of health and food that follows gains at once but losses only at a flush.
 * Each update first raises the copy, then notes a damage cause, and at the end of a period turns
 * the accumulated drop into popups. The remaining functions are stateless helpers for bar width,
 * pulse and popup text.
 */
#include "client/view/vitals_display.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace morevanth {
namespace {

std::int64_t whole(double v) {
  return std::isfinite(v) ? static_cast<std::int64_t>(std::floor(v)) : 0;
}

}  // namespace

VitalsStep update_vitals_display(VitalsDisplay& display, const LocalPlayerState& player,
                                 std::string_view biome_id, double now_s, std::vector<VitalsPopup>& popups) {
  VitalsStep step;
  // The first call adopts the current vitals, so joining with low health is not reported as a
  // loss.
  if (!display.started) {
    display.started = true;
    display.hp = player.health;
    display.food = player.hunger;
    display.last_flush_s = now_s;
    display.pending_icon.clear();
    return step;
  }
  if (player.health > display.hp) display.hp = player.health;
  if (player.hunger > display.food) display.food = player.hunger;
  // Tested on every call, not just at a flush, so a cause that has passed by then still counts.
  if (player.health < display.hp) {
    if (biome_id == "toxic_wasteland" && player.radiation > 50.0) {
      display.pending_icon = "radiation";
    } else if (biome_id == "frozen_world" && player.cold > 50.0) {
      display.pending_icon = "cold";
    }
  }
  if (now_s - display.last_flush_s < VitalsDisplay::kFlushPeriodS) return step;

  // Flooring before subtracting matches whole-number steps: 80.2 down to 77.9 reports 80 - 77 = 3.
  const std::int64_t hp_loss = whole(display.hp) - whole(player.health);
  const std::int64_t food_loss = whole(display.food) - whole(player.hunger);
  display.hp = player.health;
  display.food = player.hunger;
  display.last_flush_s = now_s;
  if (hp_loss > 0 && !display.pending_icon.empty()) {
    popups.push_back({"hp", -hp_loss, display.pending_icon, now_s});
    step.damage_sound = true;
  }
  if (food_loss > 0) popups.push_back({"food", -food_loss, "food", now_s});
  display.pending_icon.clear();
  return step;
}

double vital_fraction(double value, double maximum) {
  // The negated comparison also rejects a NaN maximum.
  if (!(maximum > 0.0) || !std::isfinite(value)) return 0.0;
  return std::clamp(value / maximum, 0.0, 1.0);
}

int vital_fill_width(double fraction, int bar_width) {
  return static_cast<int>(std::floor(static_cast<double>(bar_width) * std::clamp(fraction, 0.0, 1.0)));
}

// Swings between 65 and 255, so the bar never vanishes.
int vital_pulse_alpha(double t_s) {
  return static_cast<int>(std::floor(160.0 + 95.0 * std::sin(8.0 * t_s)));
}

bool vital_pulses(double fraction) {
  return fraction < 0.2;
}

std::string vitals_popup_text(std::int64_t amount) {
  if (amount >= 0) return fmt::format("+{}", amount);
  return fmt::format("-{}", -amount);
}

}  // namespace morevanth
