/*
 * Builds rectangles, lines, circles and rings as a flat list of coloured triangles in CPU memory
 * and draws them together. The shape methods append three vertices per triangle and mark the batch
 * dirty; draw() creates the GL objects on first use, uploads only when dirty, then issues the
 * draw. There is no index buffer, so a corner shared by two triangles is stored twice. Filling the
 * batch makes no GL call, but draw() needs a current context.
 */
#include "client/gfx/shape_batch.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/gfx/gl_garbage.h"

namespace morevanth::gfx {

ShapeBatch::~ShapeBatch() {
  gl_garbage().push(GlGarbage::Kind::kVertexArray, vao_);
  gl_garbage().push(GlGarbage::Kind::kBuffer, vbo_);
}

// The GL buffer and capacity_ survive, so refilling to a similar size needs no new storage.
void ShapeBatch::clear() {
  vertices_.clear();
  dirty_ = true;
}

void ShapeBatch::add_rect(float x, float y, float w, float h, Color c) {
  push(x, y, c);
  push(x + w, y, c);
  push(x + w, y + h, c);
  push(x, y, c);
  push(x + w, y + h, c);
  push(x, y + h, c);
  dirty_ = true;
}

void ShapeBatch::add_rect_outline(float x, float y, float w, float h, float width, Color c) {
  // Capped at half the smaller side so opposite bars can't overlap: a 10 x 4 rectangle with width
  // 3 gets t = 2, and its side bars shrink to height 0.
  const float t = std::min({width, w * 0.5F, h * 0.5F});
  if (t <= 0.0F) {
    return;
  }
  add_rect(x, y, w, t, c);                      // bottom
  add_rect(x, y + h - t, w, t, c);              // top
  // The side bars fit between the bottom and top bars, so a translucent colour isn't blended twice
  // in the corners.
  add_rect(x, y + t, t, h - 2 * t, c);          // left
  add_rect(x + w - t, y + t, t, h - 2 * t, c);  // right
}

void ShapeBatch::add_line(float x0, float y0, float x1, float y1, float width, Color c) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A zero length would divide by zero below; the isfinite test also catches NaN, which passes the
  // other comparisons.
  if (length <= 0.0F || width <= 0.0F || !std::isfinite(length)) {
    return;
  }
  // Offset perpendicular to the segment by half the width on each side.
  const float nx = -dy / length * width * 0.5F;
  // For a segment from (0, 0) to (10, 0) with width 4 the offset is (0, 2), so the quad covers y
  // from -2 to 2.
  const float ny = dx / length * width * 0.5F;
  push(x0 + nx, y0 + ny, c);
  push(x0 - nx, y0 - ny, c);
  push(x1 - nx, y1 - ny, c);
  push(x0 + nx, y0 + ny, c);
  push(x1 - nx, y1 - ny, c);
  push(x1 + nx, y1 + ny, c);
  dirty_ = true;
}

void ShapeBatch::add_triangle(float x0, float y0, float x1, float y1, float x2, float y2, Color c) {
  push(x0, y0, c);
  push(x1, y1, c);
  push(x2, y2, c);
  dirty_ = true;
}

void ShapeBatch::add_circle(float cx, float cy, float radius, Color c, int segments) {
  if (radius <= 0.0F) {
    return;
  }
  // The lower bound also keeps the division below away from zero.
  segments = std::clamp(segments, 3, 256);
  const float step = 2.0F * std::numbers::pi_v<float> / static_cast<float>(segments);
  float px = cx + radius;
  float py = cy;
  for (int i = 1; i <= segments; ++i) {
    const float a = step * static_cast<float>(i);
    const float nx = cx + radius * std::cos(a);
    const float ny = cy + radius * std::sin(a);
    push(cx, cy, c);
    push(px, py, c);
    push(nx, ny, c);
    // The end point is reused as the next wedge's start, so neighbouring wedges share the exact
    // same edge and leave no crack.
    px = nx;
    py = ny;
  }
  dirty_ = true;
}

void ShapeBatch::add_circle_outline(float cx, float cy, float radius, float width, Color c, int segments) {
  if (radius <= 0.0F || width <= 0.0F) {
    return;
  }
  segments = std::clamp(segments, 3, 256);
  const float outer = radius + width * 0.5F;
  // The band straddles the radius. With radius 3 and width 10, outer is 8 and inner stops at 0,
  // which gives a filled disc.
  const float inner = std::max(0.0F, radius - width * 0.5F);
  const float step = 2.0F * std::numbers::pi_v<float> / static_cast<float>(segments);
  for (int i = 0; i < segments; ++i) {
    const float a0 = step * static_cast<float>(i);
    const float a1 = step * static_cast<float>(i + 1);
    const float c0 = std::cos(a0);
    const float s0 = std::sin(a0);
    const float c1 = std::cos(a1);
    const float s1 = std::sin(a1);
    push(cx + inner * c0, cy + inner * s0, c);
    push(cx + outer * c0, cy + outer * s0, c);
    push(cx + outer * c1, cy + outer * s1, c);
    push(cx + inner * c0, cy + inner * s0, c);
    push(cx + outer * c1, cy + outer * s1, c);
    push(cx + inner * c1, cy + inner * s1, c);
  }
  dirty_ = true;
}

int ShapeBatch::draw() {
  if (vertices_.empty()) {
    return 0;
  }
  if (vao_ == 0) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(ShapeVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ShapeVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(ShapeVertex, color)));
  } else {
    glBindVertexArray(vao_);
    // The vertex array object doesn't record the GL_ARRAY_BUFFER binding, so the upload below
    // needs it set again.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  }
  if (dirty_) {
    if (vertices_.size() > capacity_) {
      // Half as much again is reserved to make reallocation rare: 300 vertices reserve 450, and
      // 100 reserve the minimum of 256.
      capacity_ = std::max<std::size_t>(256, vertices_.size() + vertices_.size() / 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(ShapeVertex)), nullptr,
                   GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(ShapeVertex)),
                    vertices_.data());
    dirty_ = false;
  }
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  glBindVertexArray(0);
  return 1;
}

}  // namespace morevanth::gfx
