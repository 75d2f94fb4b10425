// Where the death screen puts its parts in a window of w x h pixels (y up, the
// origin at the bottom-left), and which clicks ask for a respawn.
#pragma once

#include <string>

#include "client/view/screen_rect.h"

namespace morevanth {

struct DeathScreenLayout {
  float center_x = 0.0F, center_y = 0.0F;
  float title_y = 0.0F;  // centre of the title
  float stats_y = 0.0F;  // centre of the statistics line
  ScreenRect button;
};

DeathScreenLayout death_screen_layout(int window_width, int window_height);

// Mouse button numbers as the window reports them.
inline constexpr int kLeftMouseButton = 1;

// A press at window point (x, y_down) (y counted from the top): true when it is
// the left button on the respawn button.
bool death_click_requests_respawn(const DeathScreenLayout& layout, int window_height, int button, int x,
                                  int y_down);

}  // namespace morevanth
