// The world sprite atlas of the asset manager, on a real GL context.
#include "client/components/assets/asset_manager.h"

#include <string>
#include <vector>

#include "client_gfx/gl_test_window.h"
#include "temp_asset_dir.h"

namespace morevanth {
namespace {

using AtlasTest = gfx::testing::GlTest;

TEST_F(AtlasTest, ImagesShareOnePageAndFailuresAreRemembered) {
  testing::TempAssetDir dir;
  dir.write_png("assets/a.png", gfx::Image(8, 6, gfx::Color{255, 0, 0, 255}));
  dir.write_png("assets/b.png", gfx::Image(5, 7, gfx::Color{0, 255, 0, 128}));
  dir.write_text("assets/broken.png", "not a png");
  std::vector<std::string> lines;
  AssetManager assets(dir.root(), [&](std::string_view line) { lines.emplace_back(line); });

  const auto a = assets.atlas_sprite("assets/a.png");
  const auto b = assets.atlas_sprite(dir.root().string() + "/assets/../assets/b.png");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->region.texture, b->region.texture);  // one page, so one draw for both
  EXPECT_EQ(a->region.width, 8);
  EXPECT_EQ(b->region.height, 7);
  ASSERT_NE(b->image, nullptr);
  EXPECT_EQ(b->image->pixel(2, 3).a, 128);  // the pixels stay for opaque bounds and picking
  EXPECT_EQ(assets.world_atlas().image_count(), 2U);

  // Asking again (by another spelling of the same file) adds nothing.
  const auto again = assets.atlas_sprite("assets/./a.png");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->region.u0, a->region.u0);
  EXPECT_EQ(assets.world_atlas().image_count(), 2U);

  // A broken file and a missing one: one attempt and one line each, however often asked.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(assets.atlas_sprite("assets/broken.png"));
    EXPECT_FALSE(assets.atlas_sprite("assets/missing.png"));
    EXPECT_FALSE(assets.atlas_sprite("assets/optional.png", true));
  }
  EXPECT_EQ(assets.images().stats().failures, 2U);
  EXPECT_EQ(assets.images().stats().failure_hits, 6U);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NE(lines[0].find("broken.png"), std::string::npos);
  EXPECT_NE(lines[1].find("missing.png"), std::string::npos);

  // Generated images are placed once per key.
  const gfx::TextureRegion g1 = assets.atlas_generated("dot", gfx::Image(3, 3, gfx::kWhite));
  const gfx::TextureRegion g2 = assets.atlas_generated("dot", gfx::Image(9, 9, gfx::kWhite));
  EXPECT_TRUE(g1.valid());
  EXPECT_EQ(g2.width, 3);
}

}  // namespace
}  // namespace morevanth
