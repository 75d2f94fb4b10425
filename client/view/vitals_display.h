// What the vitals panel shows of health and food. Gains show at once; losses are
// gathered and shown in steps every 5 s, so a steady drain reads as one number
// per step instead of a flicker. A health loss gets a floating number (and the
// damage sound) only when a cause was seen meanwhile: strong radiation in the
// toxic wasteland or strong cold in the frozen world.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/view/game_view_state.h"

namespace morevanth {

struct VitalsDisplay {
  static constexpr double kFlushPeriodS = 5.0;
  static constexpr double kPopupLifeS = 1.2;

  bool started = false;
  double hp = 0.0;
  double food = 0.0;
  std::string pending_icon;  // cause of the damage seen since the last flush
  double last_flush_s = 0.0;
};

struct VitalsStep {
  bool damage_sound = false;  // an HP popup with a cause was added
};

// Advances the display to `now_s` (monotonic seconds, the clock the popups use)
// from the player's current vitals in world biome `biome_id`; adds popups.
VitalsStep update_vitals_display(VitalsDisplay& display, const LocalPlayerState& player,
                                 std::string_view biome_id, double now_s, std::vector<VitalsPopup>& popups);

// Fill fraction of a bar, 0 to 1 (0 when the maximum is not positive).
double vital_fraction(double value, double maximum);
// Width in whole pixels of a fill of `fraction` in a bar `bar_width` wide.
int vital_fill_width(double fraction, int bar_width);
// Alpha of a pulsing bar (fraction below 0.2) at time t seconds.
int vital_pulse_alpha(double t_s);
bool vital_pulses(double fraction);

// The popup text and whether it is a gain: "+N" or "-N".
std::string vitals_popup_text(std::int64_t amount);

}  // namespace morevanth
