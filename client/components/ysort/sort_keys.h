// Depth keys of the y-sorted pass: the world y of the line where a thing meets
// the ground. Larger keys are drawn first (further up the screen, further away).
#pragma once

#include <optional>
#include <string_view>

namespace morevanth::ysort {

// Coal ore lies flat on the ground: it is drawn behind everything else.
inline constexpr double kFlatResourceKey = 999999.0;
inline constexpr double kFeetOffsetY = 30.0;

// A character: its feet, 30 px below its position.
constexpr double character_key(double y) {
  return y - kFeetOffsetY;
}

// A wall sprite centred at y, `height` tall; its tileset's horizon point is in
// image pixels from the top-left. Without one, the sprite's centre.
constexpr double wall_key(double y, double height, std::optional<double> horizon_y) {
  return horizon_y ? y + (height / 2.0 - *horizon_y) : y;
}

// A furniture sprite centred at y: its bottom edge.
constexpr double furniture_key(double y, double height) {
  return y - height / 2.0;
}

// Half the image height assumed for a resource whose image size is unknown.
constexpr double resource_default_half_height(std::string_view resource_type) {
  return resource_type == "tree" ? 96.0 : 24.0;
}

// A resource sprite centred at y: coal ore always at the back; otherwise the
// horizon line of its tileset when it has one (half its image height from the
// biome's size table, else the default above), else its centre.
constexpr double resource_key(std::string_view resource_type, double y, std::optional<double> horizon_y,
                              std::optional<double> image_height) {
  if (resource_type == "coal_ore") return kFlatResourceKey;
  if (!horizon_y) return y;
  const double half = image_height ? *image_height / 2.0 : resource_default_half_height(resource_type);
  return y + (half - *horizon_y);
}

}  // namespace morevanth::ysort
