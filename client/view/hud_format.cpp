/*
 * Maps raw HUD values to display strings, icon keys and colours, with no state between calls. The
 * clock and the time icon both go through wrap_day, so they agree on the time of day for negative
 * or multi-day input. Non-finite times and readings fall back to zero, and unlisted biomes and
 * levels to a default.
 */
#include "client/view/hud_format.h"

#include <fmt/core.h>

#include <cctype>
#include <cmath>

namespace morevanth {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Minutes in [0, 1440) of any finite game time; 0 for anything else.
double wrap_day(double game_minutes) {
  if (!std::isfinite(game_minutes)) return 0.0;
  const double t = std::fmod(game_minutes, 1440.0);
  // fmod keeps the sign of its input: -30 stays -30 and becomes 1410, shown as 23:30.
  return t < 0.0 ? t + 1440.0 : t;
}

}  // namespace

std::string format_hud_clock(double game_minutes) {
  const double t = wrap_day(game_minutes);
  // A tiny negative time plus 1440 can round to exactly 1440; the modulo then gives hour 0 instead
  // of 24.
  const int hours = static_cast<int>(std::floor(t / 60.0)) % 24;
  const int minutes = static_cast<int>(std::floor(std::fmod(t, 60.0)));
  return fmt::format("{:02d}:{:02d}", hours, minutes);
}

std::string format_playtime(double seconds) {
  // NaN, infinite and negative times count as 0 before the cast, which is undefined for NaN and
  // infinity.
  const auto total = std::isfinite(seconds) && seconds > 0.0 ? static_cast<std::int64_t>(std::floor(seconds))
                                                             : std::int64_t{0};
  const std::int64_t hours = total / 3600;
  const std::int64_t minutes = (total % 3600) / 60;
  const std::int64_t secs = total % 60;
  if (hours > 0) return fmt::format("{}h {}m {}s", hours, minutes, secs);
  return fmt::format("{}m {}s", minutes, secs);
}

std::string format_zoom(double zoom) {
  return fmt::format("{:.1f}", zoom);
}

std::string_view time_of_day_icon(double game_minutes) {
  const double t = wrap_day(game_minutes);
  // Each range includes its start and excludes its end, so 420 is already day. Night is what
  // remains, from 1080 across midnight to 300.
  if (t >= 300.0 && t < 420.0) return "sunrise";
  if (t >= 420.0 && t < 1020.0) return "day";
  if (t >= 1020.0 && t < 1080.0) return "sunset";
  return "night";
}

std::string capitalised(std::string_view icon_key) {
  std::string out(icon_key);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

std::string_view connection_dot_icon(bool connected, int ping_ms) {
  if (!connected) return "dot_red";
  // Exactly 50 ms still counts as green.
  return ping_ms > 50 ? "dot_orange" : "dot_green";
}

EnvironmentReading environment_reading(std::string_view biome_id, double radiation, double cold) {
  // Truncates towards zero, so 99.9 shows as 99. HudTextModel::tick truncates its cache key the
  // same way; keep the two in step.
  const auto whole = [](double v) { return std::isfinite(v) ? static_cast<int>(std::trunc(v)) : 0; };
  if (biome_id == "toxic_wasteland") {
    return {"radiation", "ui.environment.radiation_status", "Radiation: {value}%", whole(radiation)};
  }
  if (biome_id == "frozen_world")
    return {"cold", "ui.environment.cold_status", "Cold: {value}%", whole(cold)};
  // The empty icon is the signal by which HudTextModel::tick blanks the environment row.
  return {};
}

Rgba chat_level_color(std::string_view level) {
  if (equals_ignoring_case(level, "success")) return {50, 205, 50, 255};
  if (equals_ignoring_case(level, "warning")) return {255, 215, 0, 255};
  if (equals_ignoring_case(level, "error")) return {250, 128, 114, 255};
  return {255, 255, 255, 255};
}

}  // namespace morevanth
