// The words and numbers of the head-up display as plain functions: the clock,
// play time, icon choices and colours, so the rules are tested without a window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morevanth {

struct Rgba {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// "HH:MM" of a game time in minutes since midnight (any real value).
std::string format_hud_clock(double game_minutes);
// Whole hours, minutes and seconds: "1h 2m 3s" from one hour on, else "2m 3s".
std::string format_playtime(double seconds);
// One decimal, as the zoom row shows it.
std::string format_zoom(double zoom);

// "sunrise", "day", "sunset" or "night" for a game time.
std::string_view time_of_day_icon(double game_minutes);
// Default tooltip text of a time icon: the key with its first letter capitalised.
std::string capitalised(std::string_view icon_key);
// "dot_red" while disconnected, "dot_orange" above 50 ms of ping, else "dot_green".
std::string_view connection_dot_icon(bool connected, int ping_ms);

// The environment row: which biome shows which reading.
struct EnvironmentReading {
  std::string_view icon;  // empty: the biome shows no reading
  std::string_view key;
  std::string_view default_text;
  int value = 0;
};
EnvironmentReading environment_reading(std::string_view biome_id, double radiation, double cold);

// Chat line colour of a level, compared case-insensitively; unknown levels are white.
Rgba chat_level_color(std::string_view level);

}  // namespace morevanth
