/*
 * Runs the movement controller first and then centres the camera on the resulting position, since
 * the reverse order would leave the view a frame behind the player.
 */
#include "client/components/movement/movement_component.h"

#include "client/view/game_view.h"

namespace morevanth {

void MovementComponent::update(FrameContext& frame) {
  GameView& view = frame.view;
  controller_.update(view, frame.dt_s, view.monotonic_now());
  const auto& p = view.state().player;
  frame.world_camera.set_position({static_cast<float>(p.x), static_cast<float>(p.y)});
}

void MovementComponent::request_stop(GameView& view) {
  controller_.request_stop(view, view.monotonic_now());
}

}  // namespace morevanth
