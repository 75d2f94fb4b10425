// A rectangle of the window in screen pixels, y up from the bottom-left
// corner, as the panels lay themselves out and test clicks.
#pragma once

namespace morevanth {

struct ScreenRect {
  float x = 0.0F, y = 0.0F, w = 0.0F, h = 0.0F;  // bottom-left corner and size
  float top() const { return y + h; }
  float right() const { return x + w; }
  // Edges count as inside.
  bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

}  // namespace morevanth
