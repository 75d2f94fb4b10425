// The light of the game day: how dark the sky is at each minute, the ambient
// grey the world is multiplied by, and when the flashlights burn. Pure
// functions of the game clock and the layer, shared by the drawing and its
// tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morevanth {

// Darkness alpha of the underground, whatever the time.
inline constexpr int UNDERGROUND_DARKNESS_ALPHA = 185;
// Ambient brightness never falls below this, so a night is dark, not black.
inline constexpr int MIN_AMBIENT_BRIGHTNESS = 10;

// Minutes since midnight folded into [0, 1440); a non-finite time counts as 06:00.
double time_of_day(double game_time);
// Darkness alpha (0 by day, 240 in deep night) of the surface sky at that time.
int surface_darkness_alpha(double game_time);
// 185 below the surface, the sky's alpha on it (layer 0).
int darkness_alpha(double game_time, std::int64_t layer);
// max(10, 255 - alpha).
int ambient_brightness(int darkness_alpha);
// Flashlights burn underground always, on the surface from 18:00 to 05:30.
bool flashlights_on(double game_time, std::int64_t layer);
// Opacity of the black drawn over a room's inside, from the ambient brightness
// (10..255): about 85 by day, 200 in deep night.
int room_darkness_alpha(int ambient_brightness);

// A colour laid over the whole world view (0..255 per channel).
struct WorldTint {
  int r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const WorldTint&, const WorldTint&) = default;
};
// The biome's tint on the surface: the toxic wasteland's fog greens with the
// radiation, the frozen world whitens with the cold (0..100 each). Nothing
// underground, in other biomes, or when it would be invisible.
std::optional<WorldTint> biome_tint(std::string_view biome, bool fog_enabled, double radiation, double cold,
                                    std::int64_t layer);

}  // namespace morevanth
