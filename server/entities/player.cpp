/*
 * Advances a player's position and vitals by the elapsed time and builds the player's map form.
 * Hunger and thirst fall before their damage is tested, so reaching zero costs health in that same
 * step. Health stops at 0 here, but is_dead is not set.
 */
#include "server/entities/player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "shared/constants.h"

namespace morevanth {

namespace {
// At these rates 30 points of hunger last 300 seconds and 30 points of thirst last 200.
constexpr double HUNGER_PER_SECOND = 0.1;
constexpr double THIRST_PER_SECOND = 0.15;
constexpr double STARVING_DAMAGE_PER_SECOND = 1.0;
constexpr double PARCHED_DAMAGE_PER_SECOND = 1.0;
}  // namespace

Player::Player(double x_px, double y_px, std::string name)
    : Entity(ENTITY_TYPES::PLAYER, x_px, y_px),
      username(std::move(name)),
      health(MAX_HEALTH),
      max_health(MAX_HEALTH),
      hunger(MAX_HUNGER),
      thirst(MAX_THIRST),
      max_thirst(MAX_THIRST) {}

void Player::update(double dt) {
  if (is_dead) return;
  x += vx * dt;
  y += vy * dt;
  hunger = std::max(0.0, hunger - HUNGER_PER_SECOND * dt);
  // The exact comparison works because std::max returns 0.0 itself. The whole step is charged even
  // if hunger ran out partway, and with thirst also at 0 the loss is 2 per second.
  if (hunger == 0.0) health = std::max(0.0, health - STARVING_DAMAGE_PER_SECOND * dt);
  thirst = std::max(0.0, thirst - THIRST_PER_SECOND * dt);
  if (thirst == 0.0) health = std::max(0.0, health - PARCHED_DAMAGE_PER_SECOND * dt);
}

Map Player::to_dict_with_inventory() const {
  Map out = to_dict();
  out.set("inventory", inventory_to_map(inventory));
  return out;
}

void Player::add_kind_fields(Map& out) const {
  out.set("username", username);
  out.set("health", health);
  out.set("max_health", max_health);
  out.set("hunger", hunger);
  out.set("thirst", thirst);
  out.set("max_thirst", max_thirst);
  // Sent as a whole number, so 12.9 becomes 12. Casting NaN or infinity to an integer is
  // undefined, hence the 0.
  out.set("radiation", static_cast<std::int64_t>(std::isfinite(radiation) ? std::trunc(radiation) : 0.0));
  out.set("cold", static_cast<std::int64_t>(std::isfinite(cold) ? std::trunc(cold) : 0.0));
  out.set("harvesting_target", harvesting_target ? Value(*harvesting_target) : Value());
  out.set("harvest_progress", harvest_progress);
  out.set("facing_direction", facing_direction.empty() ? std::string("south") : facing_direction);
  out.set("is_dead", is_dead);
}

}  // namespace morevanth
