/*
 * Turns each living player's position into hazard exposure, exposure into radiation and cold, and
 * those into lost health. Dying is a separate pass: update_environmental_effects only lowers
 * health, and check_player_deaths later finds the players who fell too low and hands them to
 * handle_player_death. The is_dead flag set there keeps a player out of both passes until
 * handle_respawn restores the vitals. Players who log in without health take the shorter path
 * through auto_respawn_on_login.
 */
#include "server/rules/survival.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "server/config/diagnostics.h"
#include "server/entities/entity_manager.h"
#include "server/entities/player.h"
#include "server/entities/resource_node.h"
#include "server/rules/drilling.h"
#include "server/rules/harvesting.h"
#include "server/rules/movement_terrain.h"
#include "server/rules/rule_context.h"
#include "server/rules/water_nearby.h"
#include "server/world/world.h"
#include "shared/console.h"
#include "shared/kernels.h"
#include "shared/messages.h"

namespace morevanth {

namespace {

// The exposure fractions carry rounding noise (0.3 + 0.35 is just below 0.65);
// it must not cost a whole point when radiation is cut to an integer.
constexpr double PERCENT_ROUNDING = 1e-9;

// Prefers the tiles of a loaded chunk and otherwise asks the generator for this one tile, so no
// chunk has to be loaded for the answer. The coordinates must have passed usable_hazard_point,
// because hazard_tile casts them to integers.
int surface_code_at(const World& world, double x, double y) {
  const long long tx = hazard_tile(x);
  const long long ty = hazard_tile(y);
  TerrainReader reader(world, 0);
  if (const auto code = reader.tile_code(tx, ty)) return *code;
  const double xs[] = {static_cast<double>(tx)};
  const double ys[] = {static_cast<double>(ty)};
  const std::vector<int> codes = world.generator()._generate_tiles_vectorized(xs, ys);
  return codes.empty() ? -1 : codes.front();
}

double radiation_for_water_distance(double d) {
  // Falls in a straight line from 1.0 at the water to the base 0.3 at the radius, so there is no
  // jump at the edge. Halfway out it is 0.3 + 0.7 * 0.5 = 0.65.
  if (d < ENVIRONMENT_WATER_RADIUS)
    return BASE_EXPOSURE + WATER_RADIATION_EXTRA * (1.0 - d / ENVIRONMENT_WATER_RADIUS);
  return BASE_EXPOSURE;
}

// Covers vitals and the death flag only; position, layer and play time are up to the callers.
void restore_vitals(Player& player) {
  player.health = MAX_HEALTH;
  player.hunger = MAX_HUNGER;
  player.thirst = MAX_THIRST;
  player.radiation = 0.0;
  player.cold = 0.0;
  player.is_dead = false;
}

}  // namespace

double _find_nearest_water_distance(const World& world, double x, double y, double radius) {
  // Written as a negated comparison so that a NaN radius is rejected along with negative ones.
  if (!usable_hazard_point(x, y) || !(radius >= 0.0)) return NO_WATER_DISTANCE;
  const int n = water_window_half(radius);
  const long long cx = hazard_tile(x);
  const long long cy = hazard_tile(y);
  const int side = 2 * n + 1;
  // Starts as all 1, which is not water, because tiles of chunks that are not loaded are never
  // written. A half width of n = 3 gives a 7 by 7 window centred on the point's tile.
  std::vector<std::int32_t> grid(static_cast<std::size_t>(side) * side, 1);
  fill_surface_terrain_window(world, cx - n, cy - n, side, grid);
  const double d2 = water_grid_min_distance(grid, side, side, static_cast<int>(cx - n),
                                            static_cast<int>(cy - n), x, y, TILE_SIZE);
  // The kernel's result is a squared distance, so the "none" threshold is compared before the root
  // is taken.
  return d2 >= WATER_NONE_THRESHOLD ? NO_WATER_DISTANCE : std::sqrt(d2);
}

Exposure get_environmental_exposure(const World& world, double x, double y, int layer, WaterNearby* water,
                                    std::int64_t player_id) {
  Exposure out;
  const std::string& biome = world.generator().biome_id;
  if (biome == wire::BIOME_TOXIC_WASTELAND) {
    // The base dose holds on every layer; only the surface adds the part that depends on water.
    out.radiation = BASE_EXPOSURE;
    if (layer == 0 && usable_hazard_point(x, y)) {
      const double d = water != nullptr ? water->distance(world, player_id, x, y)
                                        : _find_nearest_water_distance(world, x, y, ENVIRONMENT_WATER_RADIUS);
      out.radiation = radiation_for_water_distance(d);
    }
  } else if (biome == wire::BIOME_FROZEN_WORLD) {
    out.cold = BASE_EXPOSURE;
    // The order of the tests matters: surface_code_at may only run once the point is known to be
    // usable.
    if (layer == 0 && usable_hazard_point(x, y) && surface_code_at(world, x, y) == 2)
      out.cold = HIGH_GROUND_COLD;
  }
  return out;
}

void update_environmental_effects(RuleContext& ctx, double dt, WaterNearby* water) {
  for (const auto& [id, player] : ctx.entities.players()) {
    if (player->is_dead) continue;
    const Exposure exposure =
        get_environmental_exposure(ctx.world, player->x, player->y, player->layer_id, water, id);
    // Assigned rather than accumulated, so moving away from water lowers radiation on the next
    // update.
    player->radiation = std::trunc(exposure.radiation * MAX_RADIATION + PERCENT_ROUNDING);
    const double target = exposure.cold * MAX_COLD;
    if (player->cold < target) {
      // Clamping to the target stops cold from overshooting and then swinging around it. At 5 per
      // second with dt = 0.1, a cold of 23.8 and a target of 24 ends at 24, not 24.3.
      player->cold = std::min(target, player->cold + ENVIRONMENT_BUILDUP_RATE * dt);
    } else if (player->cold > target) {
      player->cold = std::max(target, player->cold - ENVIRONMENT_DECAY_RATE * dt);
    }
    // Each hazard counts by how far it exceeds the threshold, relative to the threshold, and the
    // two add up. Radiation 75 with cold 50 gives 0.5 + 0 = 0.5, and values at or below 50 add
    // nothing.
    const double over =
        std::max(0.0, (player->radiation - HAZARD_DAMAGE_THRESHOLD) / HAZARD_DAMAGE_THRESHOLD) +
        std::max(0.0, (player->cold - HAZARD_DAMAGE_THRESHOLD) / HAZARD_DAMAGE_THRESHOLD);
    const double damage = over * ENVIRONMENT_DAMAGE_RATE * dt;
    if (damage > 0.0) player->health = std::max(0.0, player->health - damage);
  }
}

void handle_player_death(RuleContext& ctx, Player& player) {
  // Set before the steps that can throw, so a death that fails halfway is not picked up again by
  // the next check.
  player.is_dead = true;
  player.health = 0.0;
  player.vx = 0.0;
  player.vy = 0.0;
  player.deaths += 1;
  // A start time of 0 means no play time is running. Clearing it after adding the session keeps
  // time spent dead out of the total, and the max guards against a clock that was set back.
  if (player.play_start_time > 0.0) {
    player.total_playtime_seconds += std::max(0.0, ctx.events.now_seconds() - player.play_start_time);
    player.play_start_time = 0.0;
  }
  if (player.harvesting_target) {
    auto* node = ctx.entities.get_as<ResourceNode>(*player.harvesting_target);
    // The node is released only if this player still holds it, so another player's harvest is not
    // cancelled.
    if (node != nullptr && node->harvester_id == player.id) node->cancel_harvest();
  }
  player.harvesting_target.reset();
  player.harvest_progress = 0.0;
  handle_dig_cancel(ctx, player);

  std::uniform_real_distribution<double> scatter(-DEATH_DROP_SCATTER_PX, DEATH_DROP_SCATTER_PX);
  // A copy, because the loop removes items from the inventory while walking the list.
  const std::vector<Inventory::Entry> stacks = player.inventory.items();
  for (const auto& [slot, stack] : stacks) {
    // Integer division rounds in the player's favour: a stack of 5 drops 2, and a single item is
    // kept.
    const int drop = stack.quantity / 2;
    if (drop <= 0) continue;
    const int removed = player.inventory.remove_item_at(slot, drop);
    // The amount actually removed is what gets spawned, so a drop cannot create extra items.
    if (removed <= 0) continue;
    const double ox = scatter(ctx.entities.rng());
    const double oy = scatter(ctx.entities.rng());
    spawn_dropped_item(ctx, stack.item_id, removed, player.x + ox, player.y + oy, player.layer_id, false);
  }
  ctx.events.inventory_changed(player.id);
  ctx.events.send_to_player(player.id, Map{{field::TYPE, msg::PLAYER_DEATH},
                                           {field::DEATHS, player.deaths},
                                           {field::TOTAL_PLAYTIME_SECONDS, player.total_playtime_seconds}});
  if (diagnostic_enabled(DiagnosticCategory::Players)) {
    console_print("💀 {} died (deaths: {})", player.username, player.deaths);
  }
}

void check_player_deaths(RuleContext& ctx) {
  // Deaths are handled after the scan because they spawn dropped items, which should not happen
  // while the players are being iterated.
  std::vector<Player*> dying;
  for (const auto& [id, player] : ctx.entities.players()) {
    // The negated comparison also catches a health of NaN. Exactly 0.5 still counts as alive.
    if (!player->is_dead && !(player->health >= DEATH_HEALTH_BELOW)) dying.push_back(player);
  }
  for (Player* player : dying) {
    // Caught per player so that one failing death does not stop the others.
    try {
      handle_player_death(ctx, *player);
    } catch (const std::exception& e) {
      console_print("❌ Error in _handle_player_death: {}", std::string(e.what()));
    }
  }
}

void handle_respawn(RuleContext& ctx, Player& player) {
  if (!player.is_dead) return;
  const auto [sx, sy] = ctx.world.get_spawn_position();
  player.x = sx;
  player.y = sy;
  player.layer_id = 0;
  player.vx = 0.0;
  player.vy = 0.0;
  restore_vitals(player);
  // Restarts the play time that handle_player_death stopped.
  player.play_start_time = ctx.events.now_seconds();
  // Comes after position and layer are final, so the entity is filed under where it now stands.
  ctx.entities.refile_entity(player.id);
  ctx.events.inventory_changed(player.id);
  // Saved only after the reset, so the record holds the living player at the spawn point.
  if (ctx.database != nullptr) ctx.events.save_player(player);
  ctx.events.send_to_player(player.id,
                            Map{{field::TYPE, msg::PLAYER_RESPAWN}, {field::X, sx}, {field::Y, sy}});
  if (diagnostic_enabled(DiagnosticCategory::Players)) {
    console_print("✨ {} respawned at ({}, {})", player.username, static_cast<long long>(std::llround(sx)),
                  static_cast<long long>(std::llround(sy)));
  }
}

bool auto_respawn_on_login(RuleContext& ctx, Player& player) {
  // Decides by health alone, not by is_dead. Unlike handle_respawn it sends no message, saves
  // nothing and does not start the play time.
  if (player.health > 0.0) return false;
  const auto [sx, sy] = ctx.world.get_spawn_position();
  player.x = sx;
  player.y = sy;
  player.layer_id = 0;
  restore_vitals(player);
  ctx.entities.refile_entity(player.id);
  if (diagnostic_enabled(DiagnosticCategory::Players)) {
    console_print("   Auto-respawned \"{}\" (was dead on reconnect)", player.username);
  }
  return true;
}

}  // namespace morevanth
