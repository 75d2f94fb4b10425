/*
 * Tests a point by following a ray towards greater x and flipping the answer at each edge it
 * meets. The cache puts a bounds check in front, and contains holds the mutex for as long as it
 * uses the entry reference from entry_for.
 */
#include "server/collision/point_in_polygon.h"

#include <algorithm>

namespace morevanth {

bool point_in_polygon_even_odd(double x, double y, const ShapePolygon& polygon) {
  const std::size_t n = polygon.size();
  bool inside = false;
  for (std::size_t i = 0; i < n; ++i) {
    const ShapePoint& p1 = polygon[i];
    const ShapePoint& p2 = polygon[(i + 1) % n];
    // The half-open y range counts a vertex joining two rising edges once. In the square (0,0) to
    // (10,10), the point (5,5) toggles on the right edge alone.
    if (y > std::min(p1.y, p2.y) && y <= std::max(p1.y, p2.y) && x <= std::max(p1.x, p2.x)) {
      // p1.y != p2.y here: a horizontal edge cannot satisfy the strict lower bound.
      const double x_cross = (y - p1.y) * (p2.x - p1.x) / (p2.y - p1.y) + p1.x;
      if (p1.x == p2.x || x <= x_cross) inside = !inside;
    }
  }
  return inside;
}

namespace {

ShapeBounds bounds_of(const ShapePolygon& polygon) {
  ShapeBounds b;
  if (polygon.empty()) return b;
  b = {polygon[0].x, polygon[0].y, polygon[0].x, polygon[0].y};
  for (const ShapePoint& p : polygon) {
    b.min_x = std::min(b.min_x, p.x);
    b.min_y = std::min(b.min_y, p.y);
    b.max_x = std::max(b.max_x, p.x);
    b.max_y = std::max(b.max_y, p.y);
  }
  return b;
}

}  // namespace

const PolygonTestCache::Entry& PolygonTestCache::entry_for(const ShapePolygon& polygon) {
  const auto found = entries_.find(&polygon);
  if (found != entries_.end()) {
    // Refreshing in place keeps the address queued once in order_.
    if (found->second.points != polygon) found->second = Entry{polygon, bounds_of(polygon)};
    return found->second;
  }
  // Age is by insertion; lookups do not renew it. At 500 entries the 50 oldest go, leaving 451
  // after the new one.
  if (entries_.size() >= MAX_ENTRIES) {
    for (std::size_t i = 0; i < EVICT_COUNT && !order_.empty(); ++i) {
      entries_.erase(order_.front());
      order_.pop_front();
    }
  }
  order_.push_back(&polygon);
  return entries_.emplace(&polygon, Entry{polygon, bounds_of(polygon)}).first->second;
}

bool PolygonTestCache::contains(double x, double y, const ShapePolygon& polygon) {
  if (polygon.size() < 3) return false;
  std::lock_guard lock(mutex_);
  const Entry& entry = entry_for(polygon);
  // No edge can toggle for a point below, above or right of the bounds; the
  // comparisons mirror the half-open conditions of the rule.
  if (y <= entry.bounds.min_y || y > entry.bounds.max_y || x > entry.bounds.max_x) return false;
  return point_in_polygon_even_odd(x, y, entry.points);
}

std::size_t PolygonTestCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace morevanth
