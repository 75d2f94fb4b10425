/*
 * Places the death screen's parts at fixed pixel offsets from the window's centre and tests
 * presses against the respawn button.
 */
#include "client/view/death_screen_layout.h"

namespace morevanth {

DeathScreenLayout death_screen_layout(int window_width, int window_height) {
  DeathScreenLayout l;
  // Integer halves keep positions on whole pixels.
  const int cx = window_width / 2;
  const int cy = window_height / 2;
  l.center_x = static_cast<float>(cx);
  l.center_y = static_cast<float>(cy);
  l.title_y = static_cast<float>(cy + 60);
  l.stats_y = static_cast<float>(cy + 10);
  constexpr float kWidth = 200.0F;
  constexpr float kHeight = 50.0F;
  // In an 800 x 600 window the button spans x 300..500 and y 225..275.
  l.button = {static_cast<float>(cx) - kWidth / 2, static_cast<float>(cy - 50) - kHeight / 2, kWidth,
              kHeight};
  return l;
}

bool death_click_requests_respawn(const DeathScreenLayout& layout, int window_height, int button, int x,
                                  int y_down) {
  if (button != kLeftMouseButton) return false;
  // Flips y to match the layout: 350 from the top of 600 becomes 250.
  return layout.button.contains(static_cast<float>(x), static_cast<float>(window_height - y_down));
}

}  // namespace morevanth
