// A collision outline in the prepared form used for fast "strictly inside" point
// tests. Built with the GEOS C API; geos_c.h stays inside the .cpp.
#pragma once

#include <optional>

#include "shared/shape_types.h"

struct GEOSGeom_t;
struct GEOSPrepGeom_t;

namespace morevanth {

class PreparedShape {
 public:
  // Builds the test shape of a drawn outline: the outline shrunk inward by
  // `inset` px with round joins (16 segments per quarter circle); when the
  // shrunk shape is empty or has an area of 1 px² or less, the outline itself.
  // Answers nothing when the outline is not a usable polygon.
  static std::optional<PreparedShape> build_inset(const ShapePolygon& outline, double inset);

  PreparedShape(PreparedShape&& other) noexcept;
  PreparedShape& operator=(PreparedShape&& other) noexcept;
  PreparedShape(const PreparedShape&) = delete;
  PreparedShape& operator=(const PreparedShape&) = delete;
  ~PreparedShape();

  // True only when (x, y) lies strictly inside; the boundary counts as outside.
  // Safe to call from several threads at once: the lazily built search index is
  // created when the shape is built.
  bool contains_strictly(double x, double y) const;

  double area() const { return area_; }
  ShapeBounds bounds() const { return bounds_; }
  // True when the shrunk shape vanished and the drawn outline is used instead.
  bool is_unshrunk() const { return unshrunk_; }

 private:
  PreparedShape() = default;
  void release() noexcept;

  GEOSGeom_t* geometry_ = nullptr;
  const GEOSPrepGeom_t* prepared_ = nullptr;
  double area_ = 0.0;
  ShapeBounds bounds_;
  bool unshrunk_ = false;
};

}  // namespace morevanth
