/*
 * Moves a hostile creature in a straight line by its velocity and adds its type and health to the
 * snapshot.
 */
#include "server/entities/enemy.h"

#include <utility>

#include "shared/constants.h"

namespace morevanth {

Enemy::Enemy(double x_px, double y_px, std::string type)
    : Entity(ENTITY_TYPES::ENEMY, x_px, y_px), enemy_type(std::move(type)) {}

void Enemy::update(double dt) {
  x += vx * dt;
  y += vy * dt;
}

void Enemy::add_kind_fields(Map& out) const {
  out.set("enemy_type", enemy_type);
  out.set("health", health);
}

}  // namespace morevanth
