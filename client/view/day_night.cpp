/*
 * Turns the game clock into darkness, brightness and tint values through linear ramps. The
 * clock-based functions fold the time through time_of_day() first, and layer 0 is the surface
 * while any other layer is underground. The values form a chain that the caller links: a darkness
 * alpha goes into ambient_brightness(), and that result into room_darkness_alpha().
 */
#include "client/view/day_night.h"

#include <algorithm>
#include <cmath>

namespace morevanth {
namespace {

constexpr double kDayMinutes = 1440.0;
constexpr double kDusk = 1080.0;           // 18:00, where the evening ramp starts
constexpr double kLightsOffAt = 330.0;     // 05:30
constexpr double kDawnStart = 360.0;       // 06:00
constexpr double kDawnEnd = 420.0;         // 07:00
constexpr double kDuskRampStart = 1020.0;  // 17:00

int truncate(double v) {
  return static_cast<int>(v);
}

}  // namespace

double time_of_day(double game_time) {
  if (!std::isfinite(game_time)) return kDawnStart;
  double t = std::fmod(game_time, kDayMinutes);
  // fmod keeps the sign, so -60 becomes 1380 (23:00). Adding 1440 to a tiny negative value can
  // round to exactly 1440, which the return folds to 0.
  if (t < 0.0) t += kDayMinutes;
  return t >= kDayMinutes ? 0.0 : t;
}

int surface_darkness_alpha(double game_time) {
  const double t = time_of_day(game_time);
  // Falls from 50 at 06:00 to 0 at 07:00; 06:30 gives 25.
  if (t >= kDawnStart && t < kDawnEnd) return truncate(50.0 * (1.0 - (t - kDawnStart) / 60.0));
  if (t >= kDawnEnd && t < kDuskRampStart) return 0;
  if (t >= kDuskRampStart && t < kDusk) {
    // Rises to 40 by 17:18 and then faster to 100 at 18:00, where the evening ramp takes over at
    // the same value.
    const double p = (t - kDuskRampStart) / 60.0;
    if (p < 0.3) return truncate(40.0 * p / 0.3);
    return truncate(40.0 + 60.0 * (p - 0.3) / 0.7);
  }
  // Minutes since 18:00, across midnight.
  const double n = t >= kDusk ? t - kDusk : t + (kDayMinutes - kDusk);
  if (n < 240.0) return truncate(100.0 + 140.0 * n / 240.0);
  if (n < 660.0) return 240;
  // From 05:00 the alpha drops from 240 to 50 at 06:00, meeting the start of the dawn ramp without
  // a jump.
  return truncate(240.0 - 190.0 * (n - 660.0) / 60.0);
}

int darkness_alpha(double game_time, std::int64_t layer) {
  return layer != 0 ? UNDERGROUND_DARKNESS_ALPHA : surface_darkness_alpha(game_time);
}

int ambient_brightness(int darkness_alpha) {
  return std::max(MIN_AMBIENT_BRIGHTNESS, 255 - darkness_alpha);
}

bool flashlights_on(double game_time, std::int64_t layer) {
  if (layer != 0) return true;
  const double t = time_of_day(game_time);
  return t >= kDusk || t < kLightsOffAt;
}

int room_darkness_alpha(int ambient_brightness) {
  const double night = std::clamp((255.0 - ambient_brightness) / 255.0, 0.0, 1.0);
  // Brightness 255 gives 85 and 70 gives 193; 15 would give 226 and is capped at 200.
  return truncate(std::clamp(85.0 + 150.0 * night, 70.0, 200.0));
}

std::optional<WorldTint> biome_tint(std::string_view biome, bool fog_enabled, double radiation, double cold,
                                    std::int64_t layer) {
  if (layer != 0) return std::nullopt;
  // A NaN would pass through std::clamp, and converting it to int is undefined, so non-finite
  // values count as 0.
  const auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v / 100.0, 0.0, 1.0) : 0.0; };
  if (biome == "toxic_wasteland" && fog_enabled) {
    const double r = unit(radiation);
    // The fog shows even without radiation: alpha is 25 at 0 and 100 at full radiation.
    return WorldTint{110, truncate(180.0 + 65.0 * r), 50, truncate(25.0 + 75.0 * r)};
  }
  if (biome == "frozen_world") {
    const double c = unit(cold);
    const int alpha = truncate(150.0 * c);
    const int w = truncate(220.0 + 35.0 * c);
    // Cold below about 0.67 truncates to alpha 0 and gives no tint.
    if (alpha > 0) return WorldTint{w, w, 255, alpha};
  }
  return std::nullopt;
}

}  // namespace morevanth
