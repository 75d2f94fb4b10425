/*
 * Keeps a drawn position and facing for remote players that trails the entity table, and works out
 * the world rectangle in view. A call of interpolate first drops display entries that no longer
 * match a remote player, then moves the rest by the share of the gap that step_factor returns.
 */
#include "client/view/remote_players.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/view/game_view_state.h"
#include "shared/constants.h"
#include "shared/geometry.h"

namespace morevanth::remote_players {

// The result is capped at 1, so a long frame lands on the target and does not overshoot. A
// negative or non-finite dt counts as 0, yet a standing player within the snap distance still gets
// 1.
double step_factor(bool standing, double d_sq, double dt) {
  if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
  const double base = std::min(1.0, kBaseRate * dt);
  const double fast = std::min(1.0, kFastRate * dt);
  if (standing) return d_sq <= kSnapDistanceSq ? 1.0 : fast;
  return d_sq >= kFarDistanceSq ? fast : base;
}

void interpolate(GameViewState& state, std::int64_t local_player_id, double dt) {
  auto& display = state.remote_players.display;
  const EntityTable& entities = state.world.entities;
  std::erase_if(display, [&](const auto& entry) {
    const auto it = entities.find(entry.first);
    return it == entities.end() || entry.first == local_player_id ||
           it->second->get_int("type", -1) != ENTITY_TYPES::PLAYER;
  });
  for (const auto& [id, e] : entities) {
    if (id == local_player_id || e->get_int("type", -1) != ENTITY_TYPES::PLAYER) continue;
    const double tx = e->get_number("x");
    const double ty = e->get_number("y");
    // An entry already on display keeps its last place and angle.
    if (!std::isfinite(tx) || !std::isfinite(ty)) continue;
    const double vx = e->get_number("vx");
    const double vy = e->get_number("vy");
    auto [it, fresh] = display.try_emplace(id);
    RemoteDisplay& d = it->second;
    // A new player appears at its position instead of gliding there from the origin.
    if (fresh) {
      d.x = tx;
      d.y = ty;
    } else {
      const double dx = tx - d.x;
      const double dy = ty - d.y;
      const bool standing = !(vx * vx + vy * vy > kStandingSpeedSq);  // NaN counts as standing
      const double f = step_factor(standing, dx * dx + dy * dy, dt);
      d.x += dx * f;
      d.y += dy * f;
    }
    d.facing_angle = facing_angle(vx, vy, e->get_str("facing_direction"), d.facing_angle);
  }
}

double facing_angle(double vx, double vy, std::string_view facing_direction, double previous) {
  // Movement wins over the named direction: velocity (0, 5) gives 90 degrees.
  if (std::isfinite(vx) && std::isfinite(vy) && (vx != 0.0 || vy != 0.0)) {
    return std::atan2(vy, vx) * 180.0 / std::numbers::pi;
  }
  for (std::string_view name : DIRECTION_INDEX_TO_STRING) {
    if (name == facing_direction) return direction_to_angle_degrees(name);
  }
  return previous;
}

Rect view_rect(double camera_x, double camera_y, double zoom, int window_width, int window_height,
               double extra) {
  if (!(zoom > 0.0) || !std::isfinite(zoom)) zoom = 1.0;
  const double width = std::max(static_cast<double>(window_width), kDesignWidth);
  const double height = std::max(static_cast<double>(window_height), kDesignHeight);
  // Zoom 2 gives 100 px plus `extra`; at zoom 0.4 and below the first part stays at 500.
  const double margin = std::min(500.0, 200.0 / zoom) + extra;
  const double half_w = std::floor(width / zoom / 2.0) + margin;
  const double half_h = std::floor(height / zoom / 2.0) + margin;
  return {camera_x - half_w, camera_x + half_w, camera_y - half_h, camera_y + half_h};
}

}  // namespace morevanth::remote_players
