/*
 * Looks up the blocking outline art of resources and furniture by name and converts world points
 * into image pixels. A resource type is made singular and matched to its art, and the art with the
 * recorded image size gives the frame that world_to_image needs.
 */
#include "shared/collision_art.h"

namespace morevanth {

std::string_view canonical_resource_type(std::string_view resource_type) {
  if (resource_type == "trees") return "tree";
  if (resource_type == "rocks") return "rock";
  if (resource_type == "scrap_piles") return "scrap_pile";
  if (resource_type == "toxic_crystals") return "toxic_crystal";
  if (resource_type == "ice_crystals") return "ice_crystal";
  // Other names come back as the caller's own view, so the result must not outlive the argument's
  // text.
  return resource_type;
}

std::optional<ResourceArt> blocking_resource_art(std::string_view resource_type) {
  const std::string_view type = canonical_resource_type(resource_type);
  if (type == "tree") return ResourceArt{"trees", true, {192, 192}};
  if (type == "rock") return ResourceArt{"rocks"};
  if (type == "iron_ore") return ResourceArt{"iron_ore"};
  if (type == "copper_ore") return ResourceArt{"copper_ore"};
  if (type == "scrap_pile") return ResourceArt{"scrap_piles", false, {64, 64}};
  return std::nullopt;
}

SpriteFrame resource_sprite_frame(const ResourceArt& art, std::optional<ImageSize> recorded) {
  if (art.tree) return {96.0, 96.0, 192.0};
  const ImageSize size = recorded.value_or(art.default_size);
  const double w = size.width;
  const double h = size.height;
  return {w / 2.0, h / 2.0, h};
}

std::string_view furniture_art_name(std::string_view furniture_id) {
  if (furniture_id == "furniture_chest") return "scrap_chest";
  if (furniture_id == "furniture_smelter") return "scrap_furnace";
  if (furniture_id == "furniture_solar_panel") return "scrap_solar_panel";
  if (furniture_id == "furniture_battery") return "scrap_battery";
  return {};
}

ShapePoint world_to_image(double x, double y, double object_x, double object_y, const SpriteFrame& frame) {
  // With frame {24, 24, 48}, a point 10 above the object maps to (24, 48 - 34) = (24, 14): up in
  // the world is a smaller image y.
  return {x - object_x + frame.centre_x, frame.height - (y - object_y + frame.centre_y)};
}

}  // namespace morevanth
