// Atlas page packing, headless.
#include "client/gfx/atlas_packer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace morevanth::gfx {
namespace {

bool overlap_with_padding(const PixelRect& a, const PixelRect& b, int padding) {
  return a.x < b.x + b.width + padding && b.x < a.x + a.width + padding && a.y < b.y + b.height + padding &&
         b.y < a.y + a.height + padding;
}

TEST(AtlasPackerTest, PlacedRectanglesStayInsideAndApart) {
  AtlasPacker packer(256, 256, 1);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> size(1, 40);
  std::vector<PixelRect> placed;
  for (int i = 0; i < 400; ++i) {
    const int w = size(rng);
    const int h = size(rng);
    if (auto r = packer.place(w, h)) {
      EXPECT_EQ(r->width, w);
      EXPECT_EQ(r->height, h);
      EXPECT_GE(r->x, 0);
      EXPECT_GE(r->y, 0);
      EXPECT_LE(r->x + w, 256);
      EXPECT_LE(r->y + h, 256);
      for (const PixelRect& other : placed) {
        ASSERT_FALSE(overlap_with_padding(*r, other, 1)) << "rect " << i;
      }
      placed.push_back(*r);
    }
  }
  // The page fills well before refusing (not one rectangle per row).
  EXPECT_GT(packer.used_area(), 256 * 256 / 2);
  EXPECT_GT(placed.size(), 60U);
}

TEST(AtlasPackerTest, EdgesAndRefusals) {
  AtlasPacker packer(64, 32, 1);
  // Exactly the page: the padding beyond the edge is not needed.
  auto whole = packer.place(64, 32);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(*whole, (PixelRect{0, 0, 64, 32}));
  EXPECT_FALSE(packer.place(1, 1).has_value());

  AtlasPacker other(64, 32, 1);
  EXPECT_FALSE(other.place(65, 1).has_value());
  EXPECT_FALSE(other.place(1, 33).has_value());
  EXPECT_FALSE(other.place(0, 5).has_value());
  EXPECT_FALSE(other.place(-3, 5).has_value());
  // Two halves fit side by side only without padding between them.
  EXPECT_TRUE(other.place(32, 32).has_value());
  EXPECT_FALSE(other.place(32, 32).has_value());
  EXPECT_TRUE(other.place(31, 32).has_value());
}

}  // namespace
}  // namespace morevanth::gfx
