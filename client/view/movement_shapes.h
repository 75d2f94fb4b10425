// The collision outlines the client predicts its own movement with, read from
// the same tilesets, through the same reader and art tables as the server's,
// and kept as flat coordinate arrays with their bounds for the numeric kernels.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/collision_art.h"
#include "shared/shape_types.h"

namespace morevanth {

// One outline in its image's pixels (origin top-left, y down).
struct CollisionOutline {
  std::vector<double> xs, ys;
  double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0;
  double centre_x = 0.0, centre_y = 0.0;  // the middle of its bounds

  // Nothing for fewer than three points or a non-finite coordinate.
  static std::optional<CollisionOutline> from(const ShapePolygon& polygon);
  bool contains(double x, double y) const;
  // How far inside the outline a point lies: its distance to the nearest
  // edge (meaningful for points inside).
  double depth(double x, double y) const;
};

struct ObjectShapes {
  std::map<int, CollisionOutline> outlines;  // by tile (variant) id
  std::map<int, ImageSize> sizes;
};

class MovementShapes {
 public:
  // The biome assets id the resource outlines were read for ("" before any).
  const std::string& resources_id() const { return resources_id_; }

  // Reads the resource tilesets of assets/biomes/<assets_id>; when that folder
  // holds none, those of assets/biomes/<fallback_id> (the surface biome of an
  // underground layer without its own art). Missing or unreadable files leave
  // their objects without outlines: they never block.
  void load_resources(const std::filesystem::path& assets_dir, std::string_view assets_id,
                      std::string_view fallback_id);
  // Reads the brick wall and every furniture tileset under assets/building.
  void load_building(const std::filesystem::path& assets_dir);

  // Resource outline and image frame of a blocking resource type; nullptr or
  // nothing for types that never block and variants without an outline.
  const CollisionOutline* resource_outline(std::string_view resource_type, std::int64_t variant,
                                           SpriteFrame& frame) const;
  // Wall piece 0 (alone or topmost) or 1 (a wall south of it).
  const CollisionOutline* wall_outline(int piece) const;
  ImageSize wall_size(int piece) const;
  // The outline of a furniture item placed facing `direction`: an empty or
  // unknown facing falls back as the server's does.
  const CollisionOutline* furniture_outline(std::string_view furniture_id, std::string_view direction) const;

  std::size_t outline_count() const;

  // Direct entry for tests and tools.
  void set_resource_shapes(std::string_view object_type, ObjectShapes shapes);
  void set_wall(int piece, CollisionOutline outline, ImageSize size);
  void set_furniture(std::string_view art, std::map<std::string, int, std::less<>> tile_by_direction,
                     std::map<int, CollisionOutline> outlines);

 private:
  struct FurnitureShapes {
    std::map<std::string, int, std::less<>> tile_by_direction;
    std::map<int, CollisionOutline> outlines;
  };
  std::string resources_id_;
  std::map<std::string, ObjectShapes, std::less<>> resources_;  // by tileset folder ("trees")
  std::array<std::optional<CollisionOutline>, 2> walls_;
  std::array<ImageSize, 2> wall_sizes_{BRICK_WALL_DEFAULT_SIZE, BRICK_WALL_DEFAULT_SIZE};
  std::map<std::string, FurnitureShapes, std::less<>> furniture_;  // by art name
};

}  // namespace morevanth
