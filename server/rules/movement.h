// Where a player may stand and walk. Every test works on a point, usually the
// feet point (PLAYER_FEET_OFFSET_Y below the player's position, world y grows
// upward): terrain, resource shapes, placed walls, furniture and holes that are
// still being dug. The same point tests decide the correction after a move, the
// safe spots for layer switches and where dropped items may lie.
#pragma once

#include <optional>
#include <utility>

#include "shared/kernels.h"  // move_substep_count, shared with the client's prediction

namespace morevanth {

struct RuleContext;
class Player;
class MoveNearby;

inline constexpr double HOLE_BLOCK_RADIUS = 14.0;
inline constexpr double RESOURCE_QUERY_RADIUS = 200.0;
inline constexpr double FURNITURE_QUERY_RADIUS = 64.0;
inline constexpr double HOLE_QUERY_RADIUS = 96.0;
inline constexpr int NEAREST_WALKABLE_DEFAULT_RADIUS = 24;
inline constexpr int NEAREST_WALKABLE_MAX_RADIUS = 128;

// Terrain blocks the point: rock underground, any water corner on the surface
// (or a tile without corner data). A point whose chunk is not loaded, or that
// is not a finite coordinate, counts as blocked.
bool _point_has_water(const RuleContext& ctx, double x, double y, int layer);
// Inside the collision shape of a resource node within 200 px.
bool _point_collides_with_resources(const RuleContext& ctx, double x, double y, int layer);
// Inside the shape of the wall placed in the point's own tile.
bool _point_collides_with_building_walls(const RuleContext& ctx, double x, double y, int layer);
// Inside the shape of a chest, smelter, solar panel or battery within 64 px.
bool _point_collides_with_furniture(const RuleContext& ctx, double x, double y, int layer);
// A hole centre within `radius` px (inclusive); surface only. Holes whose
// outcome is decided are ignored unless `include_finished`.
bool _point_collides_with_holes(const RuleContext& ctx, double x, double y, int layer,
                                bool include_finished = false, double radius = HOLE_BLOCK_RADIUS);

// A player at position (x, y) could stand there (its feet point is free).
bool _is_layer_switch_spot_walkable(const RuleContext& ctx, double x, double y, int layer);
// The spot and a grid of positions around it (half extents capped at 512 px,
// step clamped to 8..64 px; 0 means 25) are all standable.
bool _is_layer_switch_area_walkable(const RuleContext& ctx, double x, double y, int layer,
                                    double half_width = 100.0, double half_height = 100.0,
                                    double step = 25.0);
// Centre of the nearest tile a player's feet can stand on, searched in square
// rings around the tile holding (x, y) up to `max_radius_tiles` (0..128). The
// answer is a feet point: add PLAYER_FEET_OFFSET_Y to y for a player position.
std::optional<std::pair<double, double>> _find_nearest_walkable_xy(
    const RuleContext& ctx, double x, double y, int layer,
    int max_radius_tiles = NEAREST_WALKABLE_DEFAULT_RADIUS);
// An item may lie at the point itself (not a feet point).
bool _is_drop_location_valid(const RuleContext& ctx, double x, double y, int layer);

// Pulls the player back to the last free sub-step of this tick's move
// (velocity × dt); a blocked first sub-step leaves it where the tick started.
// Terrain of unloaded chunks does not stop a walk. Does nothing when server
// collision is switched off or the player is dead. With `kept`, the obstacles
// near the path come from what it keeps for the player (the same entities as
// a query of the registry).
void check_player_collision_after_move(RuleContext& ctx, Player& player, double dt,
                                       MoveNearby* kept = nullptr);
// The correction for every player in the registry (one simulation step).
void apply_collision_correction(RuleContext& ctx, double dt, MoveNearby* kept = nullptr);

}  // namespace morevanth
