// What the interaction rules need from the rest of the window: sounds and
// character actions (the view's effects), turning the local character towards
// what it works on, and the console. Each may be absent.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "client/view/interaction_targets.h"

namespace morevanth {

class GameView;
class ViewEffects;

struct InteractionHooks {
  ViewEffects* effects = nullptr;
  // Turns the local character to face along (dx, dy) without restarting its
  // walk, and holds that facing for lock_s seconds even while it moves.
  std::function<void(double dx, double dy, double lock_s)> face_local;
  // One console line; absent: the process console.
  std::function<void(const std::string&)> log;
};

// Turns the local character from its feet towards a world point and holds the
// facing for lock_s seconds; the facing angle of the player follows. Answers
// the direction name ("north-east"); a point on the feet keeps the current
// facing and answers its name.
std::string face_local_towards(GameView& view, const InteractionHooks& hooks, WorldPoint point,
                               double lock_s);

}  // namespace morevanth
