// The burst of a broken resource and the rising "+N" lines: repeatable shapes,
// their place over the resource, their fading, and which pop-ups take a line.
#include "client/view/harvest_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace morevanth {
namespace {

// The shape must depend on the resource id alone. A generator that carried state from one call to
// the next would make the second burst of 1234 differ, while the neighbouring id 1235 has to
// change the angle of every spark.
TEST(HarvestBurstTest, SameResourceAlwaysBurstsTheSameWay) {
  const auto a = burst_particles(1234);
  const auto b = burst_particles(1234);
  const auto other = burst_particles(1235);
  int differing = 0;
  for (int i = 0; i < kBurstParticles; ++i) {
    EXPECT_EQ(a[i].angle, b[i].angle);
    EXPECT_EQ(a[i].speed, b[i].speed);
    EXPECT_EQ(a[i].length, b[i].length);
    EXPECT_EQ(a[i].width, b[i].width);
    differing += a[i].angle != other[i].angle ? 1 : 0;
  }
  EXPECT_EQ(differing, kBurstParticles);
}

TEST(HarvestBurstTest, SparksStayWithinTheirRanges) {
  int thin = 0, total = 0;
  // Negative ids and zero are included, so deriving a shape from the id must not leave the ranges
  // for them. The angles span 1.3 pi, or 234 degrees, centred on straight up, which leaves out the
  // steep downward directions.
  for (std::int64_t id = -50; id < 400; ++id) {
    for (const BurstParticle& p : burst_particles(id)) {
      ASSERT_GE(p.angle, -0.15 * std::numbers::pi);
      ASSERT_LE(p.angle, 1.15 * std::numbers::pi);
      ASSERT_GE(p.speed, 10.0);
      ASSERT_LE(p.speed, 26.0);
      ASSERT_GE(p.length, 6.0);
      ASSERT_LE(p.length, 12.0);
      ASSERT_TRUE(p.width == 2.0 || p.width == 3.0);
      thin += p.width == 2.0 ? 1 : 0;
      ++total;
    }
  }
  // Two sparks in three are thin.
  EXPECT_NEAR(static_cast<double>(thin) / total, 2.0 / 3.0, 0.04);
}

TEST(HarvestBurstTest, PlaceAndBaseLineByTypeAndPicture) {
  // The base line is y minus a share of the picture height: 0.38 for a tree, 0.2 for a rock. With
  // a 192 px picture that is 50 - 72.96 = -22.96. Without a picture the height falls back to 96
  // for a tree and 48 for a rock, or to 32 for the rock without a variant.
  struct Case {
    const char* name;
    HarvestCompleteFx fx;
    std::optional<std::pair<double, double>> art;
    std::string last_type;
    double x, y, base_y;
  };
  const Case cases[] = {
      {"tree with its picture",
       {1, 100.0, 50.0, "tree", 3, 0.0},
       std::pair{192.0, 192.0},
       "",
       100.0,
       50.0,
       50.0 - 192.0 * 0.38},
      {"tree without a picture",
       {1, 100.0, 50.0, "tree", 3, 0.0},
       std::nullopt,
       "",
       100.0,
       50.0,
       50.0 - 96.0 * 0.38},
      {"rock without a picture",
       {1, 100.0, 50.0, "rock", 3, 0.0},
       std::nullopt,
       "",
       100.0,
       50.0,
       50.0 - 48.0 * 0.2},
      {"no variant: a 32 px square",
       {1, 100.0, 50.0, "rock", std::nullopt, 0.0},
       std::nullopt,
       "",
       100.0,
       50.0,
       50.0 - 32.0 * 0.2},
      {"unknown place: the player's",
       {1, 0.0, 0.0, "rock", std::nullopt, 0.0},
       std::nullopt,
       "",
       7.0,
       9.0,
       9.0 - 32.0 * 0.2},
      {"unknown type: the last one harvested here",
       {1, 10.0, 20.0, "", 2, 0.0},
       std::nullopt,
       "tree",
       10.0,
       20.0,
       20.0 - 96.0 * 0.38},
  };
  for (const Case& c : cases) {
    // The player's position 7,9 is a fallback for an effect at exactly 0,0, and the last type is
    // used where the effect's own type is empty. The other cases must ignore both.
    const BurstPlace at = burst_place(c.fx, c.art, 7.0, 9.0, c.last_type);
    EXPECT_DOUBLE_EQ(at.x, c.x) << c.name;
    EXPECT_DOUBLE_EQ(at.y, c.y) << c.name;
    EXPECT_DOUBLE_EQ(at.base_y, c.base_y) << c.name;
  }
}

TEST(HarvestBurstTest, RingGrowsAndFadesThenTheBurstEnds) {
  // A moment exists from age 0 up to, but not including, the duration. NaN has to be turned away
  // as well, or it would spread into the radius and the alpha.
  EXPECT_FALSE(burst_moment(-0.01, 0.38));
  EXPECT_FALSE(burst_moment(0.38, 0.38));
  EXPECT_FALSE(burst_moment(std::nan(""), 0.38));
  const auto start = burst_moment(0.0, 0.38);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->alpha, 255);
  EXPECT_DOUBLE_EQ(start->ring_radius, 6.0);
  EXPECT_DOUBLE_EQ(start->ring_width, 3.0);
  const auto half = burst_moment(0.19, 0.38);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->alpha, 174);  // 255 x 0.5^0.55, rounded down
  EXPECT_DOUBLE_EQ(half->ring_radius, 16.0);
  EXPECT_DOUBLE_EQ(half->ring_width, 2.0);

  // A spark flies out along its angle, sinks a little and shortens.
  const BurstParticle up{std::numbers::pi / 2.0, 20.0, 10.0, 2.0};
  const Segment s0 = burst_spark(up, {0.0, 0.0, 100.0}, 0.0);
  EXPECT_NEAR(s0.x0, 0.0, 1e-9);
  EXPECT_NEAR(s0.y0, 106.0, 1e-9);
  EXPECT_NEAR(s0.y1 - s0.y0, 10.0, 1e-9);
  const Segment s1 = burst_spark(up, {0.0, 0.0, 100.0}, 0.5);
  EXPECT_NEAR(s1.y0, 100.0 + 20.0 * 0.75 - 2.5, 1e-9);
  EXPECT_NEAR(s1.y1 - s1.y0, 5.0, 1e-9);
}

TEST(LootLinesTest, LivePopupsTakeLinesInQueueOrderAndRise) {
  const std::vector<LootPopup> popups = {
      {"resource_wood", 5, 9.0},     // expired at 10.0
      {"resource_stone", 3, 9.5},    // 0.5 s old
      {"resource_scrap", 2, 9.5},    // 0.5 s old
      {std::nullopt, 1, 10.0},       // just started
      {"resource_copper", 1, 10.5},  // not yet started
  };
  std::vector<LootLine> lines;
  // Each y is 200 + 42, plus 16 for each live line before it, plus a rise of 18 x age / 0.9. At
  // age 0.5 the rise is 10, giving 252 and 268; the new one stands at 274. The expired pop-up
  // leaves no gap, the one without a type still takes a line, and popup keeps the index into the
  // input list.
  loot_lines(popups, 10.0, 0.9, 200.0, lines);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].popup, 1u);
  EXPECT_EQ(lines[1].popup, 2u);
  EXPECT_EQ(lines[2].popup, 3u);
  EXPECT_NEAR(lines[0].y, 242.0 + 18.0 * 0.5 / 0.9, 1e-9);
  EXPECT_NEAR(lines[1].y, 242.0 + 16.0 + 18.0 * 0.5 / 0.9, 1e-9);
  EXPECT_NEAR(lines[2].y, 242.0 + 32.0, 1e-9);
}

TEST(LootLinesTest, ResourceTypesAsNames) {
  EXPECT_EQ(title_case_type("scrap_pile"), "Scrap Pile");
  EXPECT_EQ(title_case_type("tree"), "Tree");
  // Each underscore becomes one space, so a double underscore leaves two spaces and the letter
  // after them is still capitalised.
  EXPECT_EQ(title_case_type("furniture_big__thing"), "Furniture Big  Thing");
  EXPECT_EQ(title_case_type(""), "");
}

}  // namespace
}  // namespace morevanth
