// The local player's movement in the window: each frame it runs the headless
// movement block on the view and keeps the world camera on the player. It
// neither draws nor consumes input (held keys reach it through the view's
// input state).
#pragma once

#include "client/components/component.h"
#include "client/view/movement_block.h"

namespace morevanth {

class MovementComponent final : public Component {
 public:
  void update(FrameContext& frame) override;

  // Stops a walk in progress at once (for instance when a panel opens).
  void request_stop(GameView& view);
  MovementController& controller() { return controller_; }

 private:
  MovementController controller_;
};

}  // namespace morevanth
