// The images of built floors and walls, on one small atlas so floors and walls
// share a texture, and the horizon points of the wall tileset (where a wall
// meets the ground; its depth key in the y-sort).
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "client/gfx/texture_atlas.h"

namespace morevanth {

// Wall variant ids: the tile ids of the wall tileset.
inline constexpr int WALL_VARIANT_FACE = 0;
inline constexpr int WALL_VARIANT_TOP = 1;

// Tile id -> horizon point (image px from the top-left, y down) of a Tiled
// tileset text: the first point object named "horizon" (or "horizont") of each
// tile. Malformed text gives an empty map.
std::map<int, glm::vec2> parse_horizon_points(std::string_view tsx_text);

class BuildingArt {
 public:
  // Loads the floor, wall face and wall top images and the wall tileset from
  // `assets_root`/building; what is missing stays absent (reported once).
  void load(const std::filesystem::path& assets_root);

  const std::optional<gfx::TextureRegion>& floor() const { return floor_; }
  const std::optional<gfx::TextureRegion>& wall_face() const { return wall_face_; }
  const std::optional<gfx::TextureRegion>& wall_top() const { return wall_top_; }
  // Horizon point of a wall variant, when the tileset gives one.
  std::optional<glm::vec2> horizon(int variant) const;

  // Tests and tools: put the regions and horizon points in directly.
  void set_images(std::optional<gfx::TextureRegion> floor, std::optional<gfx::TextureRegion> face,
                  std::optional<gfx::TextureRegion> top);
  void set_horizon(std::map<int, glm::vec2> points) { horizon_ = std::move(points); }

 private:
  gfx::TextureAtlas atlas_{256, 1};
  std::optional<gfx::TextureRegion> floor_, wall_face_, wall_top_;
  std::map<int, glm::vec2> horizon_;
};

}  // namespace morevanth
