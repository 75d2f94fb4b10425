// The point tests of the movement rules and the searches built on them.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "server/collision/collision_manager.h"
#include "server/entities/entity_manager.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/hole.h"
#include "server/entities/resource_node.h"
#include "server/rules/movement.h"
#include "server/rules/movement_internal.h"
#include "server/rules/movement_terrain.h"
#include "server/rules/rule_context.h"
#include "server/world/world.h"
#include "shared/collision_art.h"
#include "shared/constants.h"

namespace morevanth {

namespace {

// Guards the three entity queries below, so the registry is asked only about finite points.
bool finite_point(double x, double y) {
  return std::isfinite(x) && std::isfinite(y);
}

}  // namespace

// Off the surface the `_underground` shapes are used only when the collision data has them;
// otherwise the biome's surface shapes serve there too. For a biome `forest`, layer 1 tries
// `forest_underground`, then `forest`.
std::string resource_shape_biome(const RuleContext& ctx, int layer) {
  std::string biome = ctx.world.generator().biome_id;
  if (layer != 0 && ctx.collision != nullptr) {
    std::string underground = biome + "_underground";
    if (ctx.collision->has_biome_data(underground)) return underground;
  }
  return biome;
}

bool point_in_resource(const RuleContext& ctx, const ResourceNode& node, std::string_view biome, double x,
                       double y) {
  if (ctx.collision == nullptr || !node.variant_id) return false;
  const std::optional<ResourceArt> art = blocking_resource_art(node.resource_type);
  if (!art) return false;
  const int tile = *node.variant_id;
  // Trees pass no dimensions, so their frame comes from the art alone; other nodes are framed by
  // the size recorded for their variant, if there is one.
  const SpriteFrame frame = resource_sprite_frame(
      *art, art->tree ? std::nullopt : ctx.collision->get_dimensions(biome, art->object_type, tile));
  return ctx.collision->check_collision(x, y, biome, art->object_type, node.x, node.y, tile, frame.centre_x,
                                        frame.centre_y, frame.height);
}

bool point_in_furniture(const RuleContext& ctx, const FurnitureEntity& piece, double x, double y) {
  if (ctx.collision == nullptr) return false;
  const std::string_view art = furniture_art_name(piece.furniture_id);
  if (art.empty()) return false;
  // An empty direction, and a direction without a tile of its own, each fall back to a constant,
  // so a piece with art is still tested instead of letting players through.
  const std::string_view direction = piece.direction.empty() ? FURNITURE_FALLBACK_DIRECTION : piece.direction;
  const int tile = ctx.collision->furniture_tile(art, direction).value_or(FURNITURE_FALLBACK_TILE);
  constexpr double half = FURNITURE_IMAGE_SIZE / 2.0;
  return ctx.collision->check_collision(x, y, CollisionManager::FURNITURE_GROUP, art, piece.x, piece.y, tile,
                                        half, half, FURNITURE_IMAGE_SIZE);
}

// Compares squared distances, with the edge counting as blocked. At radius 14 the limit is 196: a
// hole 14 px straight away blocks, one offset by (10, 10) gives 200 and does not.
bool hole_blocks(const Hole& hole, double x, double y, bool include_finished, double radius) {
  if (hole.trough.has_value() && !include_finished) return false;
  const double dx = hole.x - x;
  const double dy = hole.y - y;
  return dx * dx + dy * dy <= radius * radius;
}

bool _point_has_water(const RuleContext& ctx, double x, double y, int layer) {
  const auto tx = tile_index_of(x);
  const auto ty = tile_index_of(y);
  if (!tx || !ty) return true;
  TerrainReader reader(ctx.world, layer);
  // Standing needs known ground, so an empty answer from the reader counts as blocked. The move
  // correction takes the same empty answer as free.
  return reader.tile_blocked(*tx, *ty).value_or(true);
}

bool _point_collides_with_resources(const RuleContext& ctx, double x, double y, int layer) {
  if (ctx.collision == nullptr || !finite_point(x, y)) return false;
  const std::string biome = resource_shape_biome(ctx, layer);
  // Nodes are found by their own position, so a shape has to stay within RESOURCE_QUERY_RADIUS of
  // its node for this test to notice it.
  for (Entity* e :
       ctx.entities.get_entities_near(x, y, RESOURCE_QUERY_RADIUS, ENTITY_TYPES::RESOURCE, layer)) {
    const auto* node = dynamic_cast<const ResourceNode*>(e);
    if (node != nullptr && point_in_resource(ctx, *node, biome, x, y)) return true;
  }
  return false;
}

namespace {

// The wall piece on the point's tile, tested against its shape kept 5 px in
// from the edges (`inset`) or against the whole outline.
bool in_wall_piece(const RuleContext& ctx, TerrainReader& terrain, double x, double y, bool inset) {
  const auto gx = tile_index_of(x);
  const auto gy = tile_index_of(y);
  if (!gx || !gy) return false;
  if (terrain.wall_code(*gx, *gy) == 0) return false;
  // A wall with another wall south of it is drawn as the taller middle piece.
  const int tile = terrain.wall_code(*gx, *gy - 1) != 0 ? 1 : 0;
  double w = BRICK_WALL_DEFAULT_SIZE.width;
  double h = BRICK_WALL_DEFAULT_SIZE.height;
  if (const auto size = ctx.collision->get_dimensions(CollisionManager::BUILDING_GROUP,
                                                      CollisionManager::BRICK_WALL, tile)) {
    w = size->width;
    h = size->height;
  }
  // The piece is centred across its tile and stands on the tile's lower edge, so a tall one
  // reaches past the upper edge. If tiles were 64 px and the piece 80 px high, row 2 would put its
  // centre at 168, spanning 128 to 208.
  const double object_x = static_cast<double>(*gx) * TILE_SIZE + TILE_SIZE / 2.0;
  const double object_y = static_cast<double>(*gy) * TILE_SIZE + h / 2.0;
  if (inset) {
    return ctx.collision->check_collision(x, y, CollisionManager::BUILDING_GROUP,
                                          CollisionManager::BRICK_WALL, object_x, object_y, tile, w / 2.0,
                                          h / 2.0, h);
  }
  const ShapePolygon* outline = ctx.collision->get_collision_polygon(CollisionManager::BUILDING_GROUP,
                                                                     CollisionManager::BRICK_WALL, tile);
  if (outline == nullptr) return false;
  // The outline is in image coordinates, so the point has to be converted with the same centre and
  // height that the inset test passes on.
  const ShapePoint local = world_to_image(x, y, object_x, object_y, w / 2.0, h / 2.0, h);
  return ctx.collision->point_in_polygon(local.x, local.y, *outline);
}

}  // namespace

bool building_wall_blocks(const RuleContext& ctx, TerrainReader& terrain, double x, double y) {
  if (ctx.collision == nullptr) return false;
  if (in_wall_piece(ctx, terrain, x, y, true)) return true;
  // Each piece keeps a player 5 px off its edges, but where the next wall
  // continues it that edge lies inside the wall: without this, every seam of a
  // built wall was a 10 px gap to walk through. The point is as deep in the
  // walls together when the square of 5 px around it lies in wall outlines.
  const double d = SERVER_COLLISION_INSET_PX;
  // Say two walls meet at x = 100 and the point is at x = 98. The inset test misses it, but the
  // corners at 93 and 103 each lie in a wall, so it blocks. At a free end the corners at 103 find
  // no wall and the point stays free.
  for (const auto& [cx, cy] :
       {std::pair{x - d, y - d}, std::pair{x + d, y - d}, std::pair{x - d, y + d}, std::pair{x + d, y + d}}) {
    if (!in_wall_piece(ctx, terrain, cx, cy, false)) return false;
  }
  return true;
}

bool _point_collides_with_building_walls(const RuleContext& ctx, double x, double y, int layer) {
  // No finite check is needed: in_wall_piece treats a coordinate without a tile index as having no
  // wall.
  if (ctx.collision == nullptr) return false;
  TerrainReader terrain(ctx.world, layer);
  return building_wall_blocks(ctx, terrain, x, y);
}

bool _point_collides_with_furniture(const RuleContext& ctx, double x, double y, int layer) {
  if (ctx.collision == nullptr || !finite_point(x, y)) return false;
  // Searched by distance and not by tile, so a piece placed in a neighbouring tile can still block
  // the point.
  for (Entity* e :
       ctx.entities.get_entities_near(x, y, FURNITURE_QUERY_RADIUS, ENTITY_TYPES::FURNITURE, layer)) {
    const auto* piece = dynamic_cast<const FurnitureEntity*>(e);
    if (piece != nullptr && point_in_furniture(ctx, *piece, x, y)) return true;
  }
  return false;
}

bool _point_collides_with_holes(const RuleContext& ctx, double x, double y, int layer, bool include_finished,
                                double radius) {
  // The negated comparison also refuses NaN. A negative radius must stop here because hole_blocks
  // squares it, and -14 would act like 14.
  if (layer != 0 || !finite_point(x, y) || !(radius >= 0.0)) return false;
  for (Entity* e : ctx.entities.get_entities_near(x, y, HOLE_QUERY_RADIUS, ENTITY_TYPES::HOLE, 0)) {
    const auto* hole = dynamic_cast<const Hole*>(e);
    if (hole != nullptr && hole_blocks(*hole, x, y, include_finished, radius)) return true;
  }
  return false;
}

bool feet_point_standable(const RuleContext& ctx, double fx, double fy, int layer) {
  if (!finite_point(fx, fy)) return false;
  // Terrain goes first, so a blocked or unloaded tile ends the test before any entity query runs.
  // Without collision data the resource, wall and furniture tests answer false, leaving terrain
  // and holes to decide.
  return !_point_has_water(ctx, fx, fy, layer) && !_point_collides_with_resources(ctx, fx, fy, layer) &&
         !_point_collides_with_building_walls(ctx, fx, fy, layer) &&
         !_point_collides_with_furniture(ctx, fx, fy, layer) &&
         !_point_collides_with_holes(ctx, fx, fy, layer);
}

bool _is_layer_switch_spot_walkable(const RuleContext& ctx, double x, double y, int layer) {
  return feet_point_standable(ctx, x, y - PLAYER_FEET_OFFSET_Y, layer);
}

bool _is_layer_switch_area_walkable(const RuleContext& ctx, double x, double y, int layer, double half_width,
                                    double half_height, double step) {
  // The centre is tested on its own because the grid can miss it: half extent 100 with step 64
  // samples -100, -36, 28 and 92.
  if (!_is_layer_switch_spot_walkable(ctx, x, y, layer)) return false;
  const double hx_in = std::isfinite(half_width) ? half_width : 0.0;
  const double hy_in = std::isfinite(half_height) ? half_height : 0.0;
  if (hx_in <= 0.0 && hy_in <= 0.0) return true;
  constexpr double MAX_HALF = 512.0;
  // A negative extent on one axis samples only along the other one.
  const double hx = std::clamp(hx_in, 0.0, MAX_HALF);
  const double hy = std::clamp(hy_in, 0.0, MAX_HALF);
  // The sign of the step is ignored and its size limited, which with the capped extents bounds the
  // work to 129 samples per axis.
  double s = (std::isfinite(step) && step != 0.0) ? std::fabs(step) : 25.0;
  s = std::clamp(s, 8.0, 64.0);
  constexpr double REACH_TOLERANCE = 1e-4;
  // The tolerance keeps the last sample when rounding leaves the quotient just under a whole
  // number. Half extent 100 and step 25 give 8, so nine samples run from -100 to 100.
  const int nx = static_cast<int>(std::floor((2.0 * hx + REACH_TOLERANCE) / s));
  const int ny = static_cast<int>(std::floor((2.0 * hy + REACH_TOLERANCE) / s));
  for (int i = 0; i <= nx; ++i) {
    const double sx = -hx + i * s;
    for (int j = 0; j <= ny; ++j) {
      const double sy = -hy + j * s;
      if (!_is_layer_switch_spot_walkable(ctx, x + sx, y + sy, layer)) return false;
    }
  }
  return true;
}

std::optional<std::pair<double, double>> _find_nearest_walkable_xy(const RuleContext& ctx, double x, double y,
                                                                   int layer, int max_radius_tiles) {
  const auto bx = tile_index_of(x);
  const auto by = tile_index_of(y);
  if (!bx || !by) return std::nullopt;
  const int limit = std::clamp(max_radius_tiles, 0, NEAREST_WALKABLE_MAX_RADIUS);
  // Only tile centres are tried, and tiles of unloaded chunks are refused, so an answer always
  // lies on loaded ground.
  auto qualifies = [&](long long tx, long long ty) -> std::optional<std::pair<double, double>> {
    const double cx = static_cast<double>(tx) * TILE_SIZE + TILE_SIZE / 2.0;
    const double cy = static_cast<double>(ty) * TILE_SIZE + TILE_SIZE / 2.0;
    if (feet_point_standable(ctx, cx, cy, layer)) return std::make_pair(cx, cy);
    return std::nullopt;
  };
  // Nearest means the lowest ring, not the shortest distance: in ring 1 a diagonal tile is tried
  // before the one straight below and wins if both are free.
  for (int r = 0; r <= limit; ++r) {
    // Ring 0 is a single tile, which the row loop would test twice.
    if (r == 0) {
      if (auto hit = qualifies(*bx, *by)) return hit;
      continue;
    }
    for (int dx = -r; dx <= r; ++dx) {
      if (auto hit = qualifies(*bx + dx, *by - r)) return hit;
      if (auto hit = qualifies(*bx + dx, *by + r)) return hit;
    }
    // The rows above already covered the corners, so the sides leave them out. Ring 2 tests 10
    // tiles in rows and 6 on the sides, 16 in all.
    for (int dy = -r + 1; dy <= r - 1; ++dy) {
      if (auto hit = qualifies(*bx - r, *by + dy)) return hit;
      if (auto hit = qualifies(*bx + r, *by + dy)) return hit;
    }
  }
  return std::nullopt;
}

bool _is_drop_location_valid(const RuleContext& ctx, double x, double y, int layer) {
  // Items follow the standing rules with no feet offset, so unloaded ground and holes still being
  // dug refuse them too.
  return feet_point_standable(ctx, x, y, layer);
}

}  // namespace morevanth
