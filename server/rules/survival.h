// Survival: the hazards of the world's biome (radiation near toxic water, cold
// on high ground in the frozen world), the damage they do, deaths with half of
// every stack left on the ground, and respawning at the world's spawn point.
#pragma once

#include <cstdint>

#include "shared/constants.h"

namespace morevanth {

struct RuleContext;
class Player;
class World;
class WaterNearby;

inline constexpr double BASE_EXPOSURE = 0.3;
inline constexpr double WATER_RADIATION_EXTRA = 0.7;
inline constexpr double HIGH_GROUND_COLD = 0.8;
inline constexpr double HAZARD_DAMAGE_THRESHOLD = 50.0;
inline constexpr double NO_WATER_DISTANCE = 999999.0;
inline constexpr double DEATH_HEALTH_BELOW = 0.5;
inline constexpr double DEATH_DROP_SCATTER_PX = 30.0;

struct Exposure {
  double radiation = 0.0;  // fractions 0..1
  double cold = 0.0;
};

// Distance from (x, y) to the lower-left corner of the nearest water tile of
// the loaded surface chunks within `radius` px (a square window of tiles around
// the point); NO_WATER_DISTANCE when there is none.
double _find_nearest_water_distance(const World& world, double x, double y,
                                    double radius = ENVIRONMENT_WATER_RADIUS);
// The hazard fractions at a position of a layer for the world's biome. With
// `water`, the distance to water comes from what it keeps for `player_id`
// (the same result, cheaper while the player stays in one tile).
Exposure get_environmental_exposure(const World& world, double x, double y, int layer,
                                    WaterNearby* water = nullptr, std::int64_t player_id = 0);

// Radiation follows the exposure at once; cold moves toward it at 5 per s up
// and 2 per s down; values above 50 cost health. `water` as above, per player.
void update_environmental_effects(RuleContext& ctx, double dt, WaterNearby* water = nullptr);
// Every living player whose health fell below 0.5 dies.
void check_player_deaths(RuleContext& ctx);
// One death: drops half of every main stack around the player and tells it.
void handle_player_death(RuleContext& ctx, Player& player);
// `respawn`: only a dead player comes back, at the spawn point on the surface.
void handle_respawn(RuleContext& ctx, Player& player);
// Login of a player stored with no health left: moved to the spawn point with
// full vitals. Answers whether it did so.
bool auto_respawn_on_login(RuleContext& ctx, Player& player);

}  // namespace morevanth
