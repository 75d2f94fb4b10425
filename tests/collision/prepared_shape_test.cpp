/*
 * Builds shapes with PreparedShape::build_inset and checks what survives the shrinking. An outline
 * normally loses the given distance on every side; one that would vanish or nearly vanish keeps
 * its drawn form and says so through is_unshrunk, and an unusable outline gives no shape.
 * Containment is strict, so edge points are outside. The last test covers moving shapes by
 * construction and by assignment.
 */
#include "server/collision/prepared_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morevanth {
namespace {

// Corners run in order around the rectangle, starting at (x, y), and the last is not repeated: the
// outline closes itself.
ShapePolygon rectangle(double x, double y, double w, double h) {
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

TEST(PreparedShape, RectangleShrinksByFivePixelsOnEachSide) {
  const auto shape = PreparedShape::build_inset(rectangle(10, 100, 40, 20), 5.0);
  ASSERT_TRUE(shape.has_value());
  EXPECT_FALSE(shape->is_unshrunk());
  EXPECT_DOUBLE_EQ(shape->bounds().min_x, 15.0);
  EXPECT_DOUBLE_EQ(shape->bounds().max_x, 45.0);
  EXPECT_DOUBLE_EQ(shape->bounds().min_y, 105.0);
  EXPECT_DOUBLE_EQ(shape->bounds().max_y, 115.0);
  EXPECT_NEAR(shape->area(), 300.0, 1e-9);
  EXPECT_TRUE(shape->contains_strictly(30, 110));
  // Just 0.01 px inside the corner at (15, 105), which shows that a rectangle's corners stay sharp
  // when shrunk.
  EXPECT_TRUE(shape->contains_strictly(15.01, 105.01));
  EXPECT_FALSE(shape->contains_strictly(12, 110));  // inside the drawing, outside the inset
}

TEST(PreparedShape, BoundaryPointsAreOutside) {
  const auto shape = PreparedShape::build_inset(rectangle(10, 100, 40, 20), 5.0);
  ASSERT_TRUE(shape.has_value());
  // One point on each of the four edges and one corner. The even-odd rule would accept some of
  // these, so this shape needs its own stricter test.
  for (const ShapePoint p : {ShapePoint{15, 110}, ShapePoint{45, 110}, ShapePoint{30, 105},
                             ShapePoint{30, 115}, ShapePoint{15, 105}}) {
    EXPECT_FALSE(shape->contains_strictly(p.x, p.y)) << p.x << "," << p.y;
  }
}

struct SliverCase {
  double width;
  double height;
  bool unshrunk;
};

class Slivers : public ::testing::TestWithParam<SliverCase> {};

TEST_P(Slivers, VanishingShapesFallBackToTheDrawing) {
  const auto [w, h, unshrunk] = GetParam();
  const auto shape = PreparedShape::build_inset(rectangle(60, 100, w, h), 5.0);
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(shape->is_unshrunk(), unshrunk);
  // With a 5 px inset each dimension loses 10: 12 x 60 gives 2 x 50 = 100, while a fallback keeps
  // the full w * h.
  const double expected_area = unshrunk ? w * h : (w - 10) * (h - 10);
  EXPECT_NEAR(shape->area(), expected_area, 1e-9);
  // The centre collides either way.
  EXPECT_TRUE(shape->contains_strictly(60 + w / 2, 100 + h / 2));
}

// The cases close in on the limit from both sides: 10.5 x 11 would leave an area of 0.5 and falls
// back, 11 x 12 leaves 2 and is kept. Without the fallback, thin obstacles would stop colliding.
INSTANTIATE_TEST_SUITE_P(Widths, Slivers,
                         ::testing::Values(SliverCase{8, 60, true},     // gone entirely
                                           SliverCase{10, 60, true},    // collapses to a line
                                           SliverCase{10.5, 11, true},  // 0.5 x 1: area not above 1
                                           SliverCase{11, 12, false},   // 1 x 2: area 2
                                           SliverCase{12, 60, false}));

TEST(PreparedShape, ConcaveCornersAreRounded) {
  // An L: the inset keeps 5 px from the inner corner at (20, 20) as an arc.
  const ShapePolygon l_shape = {{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}};
  const auto shape = PreparedShape::build_inset(l_shape, 5.0);
  ASSERT_TRUE(shape.has_value());
  // A mitred inset would have its inner corner at (15, 15) and so exclude this point.
  EXPECT_TRUE(shape->contains_strictly(16, 16));   // 5.66 px from the corner: a mitred inset would drop it
  EXPECT_FALSE(shape->contains_strictly(17, 17));  // 4.24 px from the corner
  // Each arm is 20 px wide and keeps a 10 px strip; this point and the next lie on the centre
  // lines.
  EXPECT_TRUE(shape->contains_strictly(10, 30));
  EXPECT_TRUE(shape->contains_strictly(30, 10));
}

TEST(PreparedShape, UnusableOutlinesGiveNoShape) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(PreparedShape::build_inset({}, 5.0).has_value());
  EXPECT_FALSE(PreparedShape::build_inset({{0, 0}, {10, 0}}, 5.0).has_value());
  // One NaN coordinate spoils the whole outline, even though the other two points are fine.
  EXPECT_FALSE(PreparedShape::build_inset({{0, 0}, {10, 0}, {nan, 10}}, 5.0).has_value());
}

TEST(PreparedShape, NonFinitePointsNeverCollide) {
  const auto shape = PreparedShape::build_inset(rectangle(0, 0, 100, 100), 5.0);
  ASSERT_TRUE(shape.has_value());
  // The other coordinate is well inside the shape, so only the non-finite one can cause the
  // rejection.
  EXPECT_FALSE(shape->contains_strictly(std::nan(""), 50));
  EXPECT_FALSE(shape->contains_strictly(50, std::numeric_limits<double>::infinity()));
}

TEST(PreparedShape, MovedShapeStaysUsable) {
  auto shape = PreparedShape::build_inset(rectangle(0, 0, 100, 100), 5.0);
  ASSERT_TRUE(shape.has_value());
  PreparedShape moved = std::move(*shape);
  EXPECT_TRUE(moved.contains_strictly(50, 50));
  auto other = PreparedShape::build_inset(rectangle(200, 200, 20, 20), 5.0);
  ASSERT_TRUE(other.has_value());
  // Assignment has to release the old shape and take over the new one completely. The new square
  // is tested as 205..215, so the old centre must miss and the new centre must hit.
  moved = std::move(*other);
  EXPECT_FALSE(moved.contains_strictly(50, 50));
  EXPECT_TRUE(moved.contains_strictly(210, 210));
}

}  // namespace
}  // namespace morevanth
