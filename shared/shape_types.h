// Plain geometry records of the collision shapes: points in a tile image's own
// pixel coordinates (origin top-left, y down) and image sizes.
#pragma once

#include <vector>

namespace morevanth {

struct ShapePoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const ShapePoint&, const ShapePoint&) = default;
};

// An outline as drawn: the closing edge from the last point back to the first is
// implied, so the first point is not repeated.
using ShapePolygon = std::vector<ShapePoint>;

struct ImageSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// Axis-aligned bounds of a shape.
struct ShapeBounds {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
};

}  // namespace morevanth
