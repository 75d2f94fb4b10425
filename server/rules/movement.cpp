// The correction after a move: the move is cut into sub-steps of at most one
// pixel (at most 20), terrain is checked for all of them in one kernel call, and
// the object tests run for the sub-steps before the first terrain hit.
#include "server/rules/movement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "server/collision/collision_manager.h"
#include "server/entities/entity_manager.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/hole.h"
#include "server/entities/player.h"
#include "server/entities/resource_node.h"
#include "server/rules/move_nearby.h"
#include "server/rules/movement_internal.h"
#include "server/rules/movement_terrain.h"
#include "server/rules/rule_context.h"
#include "shared/constants.h"
#include "shared/kernels.h"

namespace morevanth {

namespace {

// Terrain windows larger than this (a move far beyond any walking speed) are
// not gathered; the sub-steps are then tested one by one.
constexpr long long MAX_WINDOW_TILES = 64;

// Entities that could block some sub-step of one move, gathered once.
struct MoveObstacles {
  std::vector<const ResourceNode*> resources;
  std::vector<const FurnitureEntity*> furniture;
  std::vector<const Hole*> holes;
};

bool within(const Entity& e, double x, double y, double radius) {
  const double dx = e.x - x;
  const double dy = e.y - y;
  return dx * dx + dy * dy <= radius * radius;
}

// One walk of the entities near the path for all three kinds (the widest
// radius), each kind then kept within its own radius: the same sets as three
// queries. The walk goes over what `kept` keeps for the player, if given.
MoveObstacles gather_obstacles(const RuleContext& ctx, double cx, double cy, double reach, int layer,
                               std::int64_t player_id, MoveNearby* kept) {
  MoveObstacles out;
  const bool shapes = ctx.collision != nullptr;
  const bool holes = layer == 0;
  if (!shapes && !holes) return out;
  const double resource_radius = RESOURCE_QUERY_RADIUS + reach;
  const double furniture_radius = FURNITURE_QUERY_RADIUS + reach;
  const double hole_radius = HOLE_QUERY_RADIUS + reach;
  double widest = holes ? hole_radius : 0.0;
  if (shapes) widest = std::max({widest, resource_radius, furniture_radius});
  std::vector<Entity*> local;
  std::vector<Entity*>& near = kept != nullptr ? kept->near : local;
  near.clear();
  if (kept != nullptr) {
    kept->around(player_id).collect(ctx.entities, cx, cy, widest, layer, near);
  } else {
    ctx.entities.collect_entities_near(near, cx, cy, widest, std::nullopt, layer);
  }
  for (Entity* e : near) {
    if (e->entity_type == ENTITY_TYPES::RESOURCE) {
      if (!shapes || !within(*e, cx, cy, resource_radius)) continue;
      if (const auto* node = dynamic_cast<const ResourceNode*>(e)) out.resources.push_back(node);
    } else if (e->entity_type == ENTITY_TYPES::FURNITURE) {
      if (!shapes || !within(*e, cx, cy, furniture_radius)) continue;
      if (const auto* piece = dynamic_cast<const FurnitureEntity*>(e)) out.furniture.push_back(piece);
    } else if (e->entity_type == ENTITY_TYPES::HOLE) {
      if (!holes || !within(*e, cx, cy, hole_radius)) continue;
      if (const auto* hole = dynamic_cast<const Hole*>(e)) out.holes.push_back(hole);
    }
  }
  return out;
}

// The object part of a sub-step's test (terrain is decided elsewhere).
bool objects_block(const RuleContext& ctx, const MoveObstacles& obstacles, const std::string& biome,
                   TerrainReader& terrain, double fx, double fy) {
  for (const ResourceNode* node : obstacles.resources) {
    if (within(*node, fx, fy, RESOURCE_QUERY_RADIUS) && point_in_resource(ctx, *node, biome, fx, fy))
      return true;
  }
  if (building_wall_blocks(ctx, terrain, fx, fy)) return true;
  for (const FurnitureEntity* piece : obstacles.furniture) {
    if (within(*piece, fx, fy, FURNITURE_QUERY_RADIUS) && point_in_furniture(ctx, *piece, fx, fy))
      return true;
  }
  for (const Hole* hole : obstacles.holes) {
    if (within(*hole, fx, fy, HOLE_QUERY_RADIUS) && hole_blocks(*hole, fx, fy, false, HOLE_BLOCK_RADIUS)) {
      return true;
    }
  }
  return false;
}

// Index of the first sub-step whose feet point is on blocking terrain (unloaded
// chunks never block a walk), or `steps`.
int first_terrain_block(TerrainReader& reader, double feet_x, double feet_y, double step_x, double step_y,
                        int steps, MoveNearby* kept) {
  const auto x0 = tile_index_of(std::min(feet_x, feet_x + step_x * steps));
  const auto x1 = tile_index_of(std::max(feet_x, feet_x + step_x * steps));
  const auto y0 = tile_index_of(std::min(feet_y, feet_y + step_y * steps));
  const auto y1 = tile_index_of(std::max(feet_y, feet_y + step_y * steps));
  if (x0 && x1 && y0 && y1 && *x1 - *x0 + 3 <= MAX_WINDOW_TILES && *y1 - *y0 + 3 <= MAX_WINDOW_TILES) {
    const long long base_x = *x0 - 1;
    const long long base_y = *y0 - 1;
    const int w = static_cast<int>(*x1 - *x0 + 3);
    const int h = static_cast<int>(*y1 - *y0 + 3);
    std::vector<std::int32_t> local_tiles;
    std::vector<std::int32_t> local_corners;
    std::vector<std::int32_t>& tiles = kept != nullptr ? kept->tiles : local_tiles;
    std::vector<std::int32_t>& corners = kept != nullptr ? kept->corners : local_corners;
    reader.fill_move_window(base_x, base_y, w, h, tiles, corners);
    return terrain_check_substeps(feet_x, feet_y, step_x, step_y, steps, TILE_SIZE, static_cast<int>(base_x),
                                  static_cast<int>(base_y), w, h, tiles, corners, reader.layer() != 0);
  }
  for (int i = 0; i < steps; ++i) {
    const double k = static_cast<double>(i + 1);
    const auto tx = tile_index_of(feet_x + step_x * k);
    const auto ty = tile_index_of(feet_y + step_y * k);
    if (tx && ty && reader.tile_blocked(*tx, *ty).value_or(false)) return i;
  }
  return steps;
}

}  // namespace

void check_player_collision_after_move(RuleContext& ctx, Player& player, double dt, MoveNearby* kept) {
  if (!ctx.server_collision || player.is_dead) return;
  const double dx = player.vx * dt;
  const double dy = player.vy * dt;
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(player.x) || !std::isfinite(player.y))
    return;
  if (dx == 0.0 && dy == 0.0) return;
  const double start_x = player.x - dx;
  const double start_y = player.y - dy;
  const int steps = move_substep_count(dx, dy);
  const double step_x = dx / steps;
  const double step_y = dy / steps;
  const int layer = player.layer_id;
  const double feet_x = start_x;
  const double feet_y = start_y - PLAYER_FEET_OFFSET_Y;

  // One reader for the whole move: the terrain window and the walls of every
  // sub-step come from the same few chunks.
  TerrainReader terrain(ctx.world, layer);
  const int terrain_limit = first_terrain_block(terrain, feet_x, feet_y, step_x, step_y, steps, kept);
  const double reach = std::hypot(dx, dy);
  // Terrain stops the first sub-step already: no object can change that.
  const MoveObstacles obstacles =
      terrain_limit > 0
          ? gather_obstacles(ctx, feet_x + dx / 2.0, feet_y + dy / 2.0, reach / 2.0, layer, player.id, kept)
          : MoveObstacles{};
  const std::string biome = resource_shape_biome(ctx, layer);

  int accepted = 0;
  for (int i = 0; i < terrain_limit; ++i) {
    const double k = static_cast<double>(i + 1);
    if (objects_block(ctx, obstacles, biome, terrain, feet_x + step_x * k, feet_y + step_y * k)) break;
    accepted = i + 1;
  }
  const double new_x = start_x + step_x * accepted;
  const double new_y = start_y + step_y * accepted;
  if (new_x != player.x || new_y != player.y) {
    player.x = new_x;
    player.y = new_y;
    ctx.entities.refile_entity(player.id);
  }
}

void apply_collision_correction(RuleContext& ctx, double dt, MoveNearby* kept) {
  if (!ctx.server_collision) return;
  for (const auto& [id, player] : ctx.entities.players())
    check_player_collision_after_move(ctx, *player, dt, kept);
}

}  // namespace morevanth
