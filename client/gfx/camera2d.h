// 2D cameras. A camera looks at `position` (the centre of the view) with a zoom
// (2 = things drawn twice as large) over a viewport of window pixels; world y
// grows upwards on screen. The UI camera is the same thing placed so that one
// unit is one window pixel with the origin at the bottom-left corner (y up, like
// the world), which is what for_ui() builds. Screen coordinates (mouse events)
// are window pixels with the origin at the top-left and y growing downwards.
// No GL here: the matrices are handed to the shaders by the render core.
#pragma once

#include <glm/glm.hpp>

namespace morevanth::gfx {

struct ViewRect {
  float left = 0.0F;
  float right = 0.0F;
  float bottom = 0.0F;
  float top = 0.0F;
};

class Camera2D {
 public:
  Camera2D() = default;
  Camera2D(int viewport_width, int viewport_height);

  // Origin bottom-left, one unit per window pixel.
  static Camera2D for_ui(int viewport_width, int viewport_height);

  void set_viewport(int width, int height);
  // Keeps a UI camera matched to a resized window.
  void match_window_for_ui(int width, int height);
  void set_position(glm::vec2 centre) { position_ = centre; }
  // Non-finite or non-positive zooms are ignored; the zoom is floored at 0.001.
  void set_zoom(float zoom);

  glm::vec2 position() const { return position_; }
  float zoom() const { return zoom_; }
  int viewport_width() const { return width_; }
  int viewport_height() const { return height_; }

  // World rectangle the viewport shows.
  ViewRect view_rect() const;
  // World to clip space (an orthographic projection).
  glm::mat4 projection() const;

  glm::vec2 screen_to_world(glm::vec2 screen) const;
  glm::vec2 world_to_screen(glm::vec2 world) const;

 private:
  int width_ = 1;
  int height_ = 1;
  glm::vec2 position_{0.0F, 0.0F};
  float zoom_ = 1.0F;
};

}  // namespace morevanth::gfx
