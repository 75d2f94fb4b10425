// Harvesting with a held left button: while it is held over a resource in
// reach, harvest_start goes to the server at most ten times a second (the
// server ends each cycle, the client starts the next); the local player hears
// and sees its own hits at most once per hit period per target and turns to a
// new target once. Releasing the button cancels the harvest.
#pragma once

#include <cstdint>
#include <optional>

#include "client/view/local_facing.h"

namespace morevanth {

class GameView;

class HarvestControl {
 public:
  static constexpr double REQUEST_INTERVAL_S = 0.1;

  // A left press that harvests: the next update asks at once.
  void start_holding(GameView& view);
  // The held-harvest step of the frame. Skipped while the overlay is open:
  // the world under a panel is not being pointed at.
  void update(GameView& view, double dt, WorldPoint mouse, double now, const InteractionHooks& hooks);
  // Asks to harvest the resource under the mouse; whether a request was sent.
  bool try_harvest_at(GameView& view, WorldPoint mouse, double now, const InteractionHooks& hooks);
  // The left button went up, wherever it was released: holding ends and a
  // harvest that was held is cancelled.
  void release(GameView& view);

 private:
  double cooldown_ = 0.0;
  std::optional<std::int64_t> feedback_target_;
  double feedback_at_ = 0.0;
  std::optional<std::int64_t> facing_target_;
};

}  // namespace morevanth
