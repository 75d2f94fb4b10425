// The death screen: a red veil over the window, "YOU DIED", the death count and
// play time, and a respawn button that lights up under the mouse. While the
// player is dead it takes every mouse press; a left click on the button asks
// the server for a respawn (as often as the player clicks).
#pragma once

#include "client/components/component.h"
#include "client/components/hud/shadowed_label.h"
#include "client/view/death_screen_layout.h"
#include "client/view/view_requests.h"

namespace morevanth {

class DeathScreenComponent final : public Component {
 public:
  explicit DeathScreenComponent(ViewRequests* requests) : requests_(requests) {}

  bool on_event(const gfx::WindowEvent& event, FrameContext& frame) override;
  void draw(DrawPass pass, FrameContext& frame) override;

  static constexpr gfx::Color kButton{40, 160, 40, 255};
  static constexpr gfx::Color kButtonHover{60, 200, 60, 255};

 private:
  ViewRequests* requests_;
  int mouse_x_ = -1, mouse_y_down_ = -1;
  gfx::ShapeBatch shapes_;
  gfx::SpriteBatch text_;
  ShadowedLabel title_;
  gfx::TextLabel stats_;
  gfx::TextLabel button_label_;
};

}  // namespace morevanth
