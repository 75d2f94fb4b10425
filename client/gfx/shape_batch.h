// Untextured coloured triangles: rectangles, lines of any width, circles and
// rings, all drawn in one call. Like the sprite batch it keeps its content until
// clear(), so a shape list built once is uploaded once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/gfx/color.h"

namespace morevanth::gfx {

struct ShapeVertex {
  float x = 0.0F;
  float y = 0.0F;
  Color color;
};

class ShapeBatch {
 public:
  ShapeBatch() = default;
  ~ShapeBatch();
  ShapeBatch(const ShapeBatch&) = delete;
  ShapeBatch& operator=(const ShapeBatch&) = delete;

  void clear();

  // Bottom-left corner (x, y), size w x h.
  void add_rect(float x, float y, float w, float h, Color color);
  // The outline of a rectangle, `width` thick, inside its bounds.
  void add_rect_outline(float x, float y, float w, float h, float width, Color color);
  // A segment `width` thick (a quad of two triangles, square-ended at the points).
  void add_line(float x0, float y0, float x1, float y1, float width, Color color);
  void add_triangle(float x0, float y0, float x1, float y1, float x2, float y2, Color color);
  // Segment counts are clamped to 3..256.
  void add_circle(float cx, float cy, float radius, Color color, int segments = 32);
  void add_circle_outline(float cx, float cy, float radius, float width, Color color, int segments = 32);

  std::size_t vertex_count() const { return vertices_.size(); }
  bool empty() const { return vertices_.empty(); }

  // Uploads when changed and draws with one call; the shape program must be in
  // use. Returns the number of draw calls (0 or 1).
  int draw();

 private:
  void push(float x, float y, Color c) { vertices_.push_back({x, y, c}); }

  std::vector<ShapeVertex> vertices_;
  bool dirty_ = true;
  std::uint32_t vao_ = 0;
  std::uint32_t vbo_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace morevanth::gfx
