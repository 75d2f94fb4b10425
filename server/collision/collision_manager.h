// The server's collision shapes of trees, rocks, ores, scrap piles, walls and
// furniture: read once from the tilesets' collision objects, shrunk inward and
// prepared, then queried by the movement and placement rules.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "server/collision/point_in_polygon.h"
#include "server/collision/prepared_shape.h"
#include "shared/shape_types.h"
#include "shared/tileset_file.h"

namespace morevanth {

// Converts a world point into the pixel coordinates of an object's image. The
// object's world position is its sprite centre, which sits (cx, cy) from the
// image's left and bottom edges; h is the image height. World y grows upward,
// image y downward.
ShapePoint world_to_image(double x, double y, double object_x, double object_y, double cx, double cy,
                          double h);

class CollisionManager {
 public:
  // biome id -> object type -> tile id -> value
  template <typename T>
  using ShapeStore = std::map<std::string, std::map<std::string, std::map<int, T>, std::less<>>, std::less<>>;
  // furniture asset name -> direction ("S", "N", ...) -> tile id
  using FurnitureDirectionMap = std::map<std::string, std::map<std::string, int, std::less<>>, std::less<>>;

  static constexpr std::string_view BUILDING_GROUP = "building";
  static constexpr std::string_view FURNITURE_GROUP = "furniture";
  static constexpr std::string_view BRICK_WALL = "brick_wall";

  // Loads the resource tilesets of every biome directory under biomes_path.
  void load_all_biomes(const std::filesystem::path& biomes_path = "assets/biomes");
  // Loads the brick wall and every furniture tileset under base_path.
  void load_building_assets(const std::filesystem::path& base_path = "assets/building");
  // Loads one tileset; answers the number of shapes stored (0 when the file is
  // missing or unreadable).
  int load_tileset(std::string_view biome_id, std::string_view object_type,
                   const std::filesystem::path& file);

  // The outline as drawn, or nullptr.
  const ShapePolygon* get_collision_polygon(std::string_view biome_id, std::string_view object_type,
                                            int tile_id) const;
  // The prepared test shape (inset outline), or nullptr.
  const PreparedShape* get_test_shape(std::string_view biome_id, std::string_view object_type,
                                      int tile_id) const;
  std::optional<ImageSize> get_dimensions(std::string_view biome_id, std::string_view object_type,
                                          int tile_id) const;
  // True when any shape or image size is stored under biome_id.
  bool has_biome_data(std::string_view biome_id) const;
  // The tile a furniture asset uses for a facing, when its tileset declares it.
  std::optional<int> furniture_tile(std::string_view asset_name, std::string_view direction) const;

  // True when the world point (x, y) lies inside the shape of the object whose
  // sprite centre is at (object_x, object_y). Unknown shapes never collide.
  bool check_collision(double x, double y, std::string_view biome_id, std::string_view object_type,
                       double object_x, double object_y, int tile_id, double cx = 64.0, double cy = 96.0,
                       double h = 192.0) const;
  // Even-odd containment against a raw outline.
  bool point_in_polygon(double x, double y, const ShapePolygon& polygon) const;

  const ShapeStore<ShapePolygon>& collision_data() const { return collision_data_; }
  const ShapeStore<ImageSize>& dimensions() const { return dimensions_; }
  const FurnitureDirectionMap& furniture_direction_map() const { return furniture_direction_map_; }
  std::size_t shape_count() const;
  std::size_t polygon_cache_size() const { return polygon_cache_.size(); }

 private:
  std::optional<TilesetData> read_tileset(std::string_view biome_id, std::string_view object_type,
                                          const std::filesystem::path& file) const;
  int store_tileset(std::string_view biome_id, std::string_view object_type, const TilesetData& data);
  void load_furniture(const std::filesystem::path& furniture_dir);

  ShapeStore<ShapePolygon> collision_data_;
  ShapeStore<ImageSize> dimensions_;
  ShapeStore<PreparedShape> test_shapes_;
  FurnitureDirectionMap furniture_direction_map_;
  mutable PolygonTestCache polygon_cache_;
};

}  // namespace morevanth
