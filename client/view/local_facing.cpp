/*
 * Turns the vector from the local player's feet to a world point into a named direction, snaps the
 * player's facing angle to that direction and passes the unsnapped vector to the optional hook.
 */
#include "client/view/local_facing.h"

#include <cmath>

#include "client/view/game_view.h"
#include "shared/geometry.h"

namespace morevanth {

std::string face_local_towards(GameView& view, const InteractionHooks& hooks, WorldPoint point,
                               double lock_s) {
  auto& player = view.state().player;
  const WorldPoint feet = local_feet_point(view.state());
  const double dx = point.x - feet.x;
  const double dy = point.y - feet.y;
  // A zero or non-finite vector has no direction, so the angle stays and the hook isn't called.
  if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0 && dy == 0.0)) {
    return std::string(DIRECTION_INDEX_TO_STRING[angle_degrees_to_direction_index(player.facing_angle)]);
  }
  const std::string_view name = DIRECTION_INDEX_TO_STRING[velocity_to_direction_index(dx, dy)];
  player.facing_angle = direction_to_angle_degrees(name);
  if (hooks.face_local) hooks.face_local(dx, dy, lock_s);
  return std::string(name);
}

}  // namespace morevanth
