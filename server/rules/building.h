// Placing and removing floor and wall tiles. A change writes the chunk's floor
// or wall layer through the world (which marks the chunk for saving) and asks
// the server to send the changed chunk to everyone on that layer.
#pragma once

#include "server/rules/inventory_actions_probes.h"
#include "shared/value.h"

namespace morevanth {

class Player;
struct RuleContext;

inline constexpr std::string_view BUILD_HAMMER_ID = "tool_scrap_hammer";
// Half-width of the resource samples around a tile centre.
inline constexpr double BUILD_RESOURCE_SAMPLE_OFFSET = 14.0;

// The tile a world point lies in and its centre.
struct TileTarget {
  int tile_x = 0;
  int tile_y = 0;
  double centre_x = 0.0;
  double centre_y = 0.0;
};
TileTarget tile_target_at(double world_x, double world_y);
// Distance from a point to the player's feet (position minus the feet offset).
double distance_to_feet(const Player& player, double x, double y);
// True when any of the nine samples around the tile centre (the centre, four
// points along the axes and four on the diagonals) lies inside a resource.
bool tile_hits_resource(const WorldProbes& probes, const TileTarget& tile, int layer_id);

// `place_tile` {world_x, world_y, tile_type, item_id}. The chunk is loaded or
// generated first when needed; the checks run again once it is there.
void place_tile(RuleContext& ctx, const WorldProbes& probes, Player& player, const Map& request);
// `remove_tile` {world_x, world_y, tile_type, item_id}: needs the hammer.
void remove_tile(RuleContext& ctx, Player& player, const Map& request);

}  // namespace morevanth
