// Which tileset art gives each blocking object its collision outline, and the
// image geometry assumed when a tileset does not record it. The server's move
// correction and the client's prediction both read these tables, so the two
// can never disagree about what blocks a player.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "shared/shape_types.h"

namespace morevanth {

// Resource tilesets of a biome directory, in loading order; each lives at
// objects/<type>/<type>.tsx.
inline constexpr std::array<std::string_view, 5> RESOURCE_OBJECT_TYPES = {"trees", "rocks", "iron_ore",
                                                                          "copper_ore", "scrap_piles"};

// The brick wall's tileset, relative to the building assets directory, and the
// image size of a wall piece when the tileset gives none.
inline constexpr std::string_view BRICK_WALL_TILESET = "walls/brick/brick_wall.tsx";
inline constexpr ImageSize BRICK_WALL_DEFAULT_SIZE{32, 64};

// Furniture images are 64 x 64, centred on the entity.
inline constexpr double FURNITURE_IMAGE_SIZE = 64.0;
// Facing used for a piece that names none, and the tile used when its tileset
// has no tile for the facing.
inline constexpr std::string_view FURNITURE_FALLBACK_DIRECTION = "S";
inline constexpr int FURNITURE_FALLBACK_TILE = 0;

struct ResourceArt {
  std::string_view object_type;  // tileset folder under objects/
  bool tree = false;             // trees stand on a fixed 192 x 192 frame
  ImageSize default_size{48, 48};
};

// Where an object's image lies around its world position: the position is
// the sprite centre, (centre_x, centre_y) from the image's left and bottom
// edges; `height` turns world y (up) into image y (down).
struct SpriteFrame {
  double centre_x = 0.0;
  double centre_y = 0.0;
  double height = 0.0;
};

// A resource type as the server names it in snapshots, singular; plural
// folder names are read as their singular ("trees" -> "tree").
std::string_view canonical_resource_type(std::string_view resource_type);

// The art of a resource type that blocks movement (tree, rock, iron and copper
// ore, scrap pile); nothing for every other type, which never blocks.
std::optional<ResourceArt> blocking_resource_art(std::string_view resource_type);

// The image frame of a resource, from the tileset's recorded image size when
// there is one.
SpriteFrame resource_sprite_frame(const ResourceArt& art, std::optional<ImageSize> recorded);

// The furniture art folder of a furniture item id; empty for furniture that
// never blocks (for instance the workbench).
std::string_view furniture_art_name(std::string_view furniture_id);

// The world point (x, y) in the pixel coordinates of an image whose frame is
// placed at (object_x, object_y): x right, y down from the top-left corner.
ShapePoint world_to_image(double x, double y, double object_x, double object_y, const SpriteFrame& frame);

}  // namespace morevanth
