/*
 * Checks the even-odd point test on raw outlines, then the PolygonTestCache that answers the same
 * question from stored data. The cache has to agree with the plain rule everywhere, edges
 * included, notice when an outline's points change in place, and stay bounded by dropping old
 * entries in a batch.
 */
#include "server/collision/point_in_polygon.h"

#include <gtest/gtest.h>

#include <list>

namespace morevanth {
namespace {

struct Probe {
  double x;
  double y;
  bool inside;
};

TEST(PointInPolygon, EvenOddRuleIsHalfOpen) {
  const ShapePolygon square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Left and bottom edges are outside, right and top edges inside.
  const Probe probes[] = {{5, 5, true},  {15, 5, false}, {-1, 5, false}, {0, 5, false},  {10, 5, true},
                          {5, 0, false}, {5, 10, true},  {5, 11, false}, {10, 10, true}, {0, 0, false}};
  for (const Probe& p : probes) {
    EXPECT_EQ(point_in_polygon_even_odd(p.x, p.y, square), p.inside) << p.x << "," << p.y;
  }
}

TEST(PointInPolygon, SlantedEdgesAndConcaveOutlines) {
  const ShapePolygon triangle = {{0, 0}, {10, 0}, {0, 10}};
  EXPECT_TRUE(point_in_polygon_even_odd(2, 2, triangle));
  EXPECT_TRUE(point_in_polygon_even_odd(5, 5, triangle));  // on the hypotenuse: x <= crossing
  EXPECT_FALSE(point_in_polygon_even_odd(6, 6, triangle));
  const ShapePolygon u_shape = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  EXPECT_TRUE(point_in_polygon_even_odd(5, 20, u_shape));
  EXPECT_FALSE(point_in_polygon_even_odd(15, 20, u_shape));  // in the notch
  EXPECT_TRUE(point_in_polygon_even_odd(25, 20, u_shape));
  // Two points enclose no area, so the answer is false even for a point on the segment.
  EXPECT_FALSE(point_in_polygon_even_odd(5, 5, ShapePolygon{{0, 0}, {10, 10}}));
}

TEST(PolygonTestCache, AgreesWithTheRuleAndRejectsOutsideTheBounds) {
  PolygonTestCache cache;
  const ShapePolygon u_shape = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  // Steps of 0.5 are exact in binary, so the grid lands precisely on the edges and corners, where
  // the two could differ. It also runs 2 units past each side to reach the bounds check.
  for (double x = -2; x <= 32; x += 0.5) {
    for (double y = -2; y <= 32; y += 0.5) {
      ASSERT_EQ(cache.contains(x, y, u_shape), point_in_polygon_even_odd(x, y, u_shape)) << x << "," << y;
    }
  }
  EXPECT_EQ(cache.size(), 1u);
}

TEST(PolygonTestCache, ReusedAddressWithNewPointsIsNotStale) {
  PolygonTestCache cache;
  ShapePolygon outline = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(cache.contains(5, 5, outline));
  // Assigning keeps the object's address, so a cache that trusted the address alone would answer
  // for the old square. The size of 1 below shows that the entry is replaced, not added beside the
  // old one.
  outline = {{100, 100}, {110, 100}, {110, 110}, {100, 110}};  // same object, other content
  EXPECT_FALSE(cache.contains(5, 5, outline));
  EXPECT_TRUE(cache.contains(105, 105, outline));
  EXPECT_EQ(cache.size(), 1u);
}

TEST(PolygonTestCache, DropsTheFiftyOldestWhenFull) {
  PolygonTestCache cache;
  // A vector could move its elements while growing, which would change the addresses during the
  // test.
  std::list<ShapePolygon> outlines;  // stable addresses
  for (std::size_t i = 0; i < PolygonTestCache::MAX_ENTRIES; ++i) {
    const double o = static_cast<double>(i) * 20.0;
    outlines.push_back({{o, 0}, {o + 10, 0}, {o + 10, 10}, {o, 10}});
    EXPECT_TRUE(cache.contains(o + 5, 5, outlines.back()));
  }
  EXPECT_EQ(cache.size(), 500u);
  outlines.push_back({{0, 50}, {10, 50}, {10, 60}, {0, 60}});
  EXPECT_TRUE(cache.contains(5, 55, outlines.back()));
  // 500 entries, less the 50 oldest, plus the new one.
  EXPECT_EQ(cache.size(), 451u);
  // An evicted outline is simply added again.
  EXPECT_TRUE(cache.contains(5, 5, outlines.front()));
  EXPECT_EQ(cache.size(), 452u);
}

}  // namespace
}  // namespace morevanth
