/*
 * Converts between world, window and clip coordinates from three values: viewport size, position
 * and zoom. The setters keep size and zoom above zero, which lets the conversions divide without
 * checking.
 */
#include "client/gfx/camera2d.h"

#include <algorithm>
#include <cmath>

namespace morevanth::gfx {

Camera2D::Camera2D(int viewport_width, int viewport_height) {
  set_viewport(viewport_width, viewport_height);
}

Camera2D Camera2D::for_ui(int viewport_width, int viewport_height) {
  Camera2D camera(viewport_width, viewport_height);
  camera.match_window_for_ui(viewport_width, viewport_height);
  return camera;
}

void Camera2D::set_viewport(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

void Camera2D::match_window_for_ui(int width, int height) {
  set_viewport(width, height);
  zoom_ = 1.0F;
  // Uses the clamped size, so it has to follow set_viewport().
  position_ = {static_cast<float>(width_) * 0.5F, static_cast<float>(height_) * 0.5F};
}

void Camera2D::set_zoom(float zoom) {
  // NaN needs the explicit test, since it would pass the comparison with zero.
  if (!std::isfinite(zoom) || zoom <= 0.0F) {
    return;
  }
  zoom_ = std::max(zoom, 0.001F);
}

ViewRect Camera2D::view_rect() const {
  // Half the visible world width: an 800 px viewport at zoom 2 shows 200 units either side of the
  // position.
  const double half_w = static_cast<double>(width_) * 0.5 / zoom_;
  const double half_h = static_cast<double>(height_) * 0.5 / zoom_;
  return {static_cast<float>(position_.x - half_w), static_cast<float>(position_.x + half_w),
          static_cast<float>(position_.y - half_h), static_cast<float>(position_.y + half_h)};
}

glm::mat4 Camera2D::projection() const {
  // Built in double so a camera far from the origin keeps its sub-pixel position.
  const double half_w = static_cast<double>(width_) * 0.5 / zoom_;
  const double half_h = static_cast<double>(height_) * 0.5 / zoom_;
  glm::mat4 m(1.0F);
  m[0][0] = static_cast<float>(1.0 / half_w);
  m[1][1] = static_cast<float>(1.0 / half_h);
  m[2][2] = -1.0F;
  // Moves the camera position to clip-space 0; the offset is divided by the half width because it
  // is applied after scaling.
  m[3][0] = static_cast<float>(-static_cast<double>(position_.x) / half_w);
  m[3][1] = static_cast<float>(-static_cast<double>(position_.y) / half_h);
  return m;
}

// Flips y about the viewport's centre. For 800x600 at zoom 1 and position (400, 300), screen (0,
// 0) is world (0, 600). world_to_screen() is the inverse.
glm::vec2 Camera2D::screen_to_world(glm::vec2 screen) const {
  return {position_.x + (screen.x - static_cast<float>(width_) * 0.5F) / zoom_,
          position_.y + (static_cast<float>(height_) * 0.5F - screen.y) / zoom_};
}

glm::vec2 Camera2D::world_to_screen(glm::vec2 world) const {
  return {(world.x - position_.x) * zoom_ + static_cast<float>(width_) * 0.5F,
          static_cast<float>(height_) * 0.5F - (world.y - position_.y) * zoom_};
}

}  // namespace morevanth::gfx
