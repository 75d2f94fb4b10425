// Containment of a point in a raw outline by the even-odd crossing rule, for
// outlines that have no prepared test shape.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "shared/shape_types.h"

namespace morevanth {

// Even-odd rule over the edges (p1, p2), the closing edge included. An edge
// toggles "inside" when min(p1.y, p2.y) < y <= max(p1.y, p2.y), x <= max(p1.x,
// p2.x) and (p1.x == p2.x or x <= the x where the edge meets the line through
// y). Horizontal edges never toggle.
bool point_in_polygon_even_odd(double x, double y, const ShapePolygon& polygon);

// Remembers, per outline object, its bounds so that points far from it are
// rejected without walking its edges. Keyed by the outline's address; since an
// address can be reused by another outline, an entry is only trusted when its
// copy of the points still matches. Holds at most MAX_ENTRIES outlines: adding
// one more drops the EVICT_COUNT oldest.
class PolygonTestCache {
 public:
  static constexpr std::size_t MAX_ENTRIES = 500;
  static constexpr std::size_t EVICT_COUNT = 50;

  bool contains(double x, double y, const ShapePolygon& polygon);
  std::size_t size() const;

 private:
  struct Entry {
    ShapePolygon points;
    ShapeBounds bounds;
  };
  const Entry& entry_for(const ShapePolygon& polygon);

  mutable std::mutex mutex_;
  std::unordered_map<const ShapePolygon*, Entry> entries_;
  std::deque<const ShapePolygon*> order_;  // oldest first
};

}  // namespace morevanth
