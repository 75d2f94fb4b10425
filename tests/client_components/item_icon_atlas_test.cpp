// The item icon atlas on a real GL context: icons found by item id, loaded over
// frames within the budget, all on one page, failures remembered.
#include "client/components/assets/item_icon_atlas.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "client_gfx/gl_test_window.h"
#include "shared/item_registry.h"
#include "temp_asset_dir.h"

namespace morevanth {
namespace {

using ItemIconAtlasTest = gfx::testing::GlTest;

void register_icon_item(const std::string& id, std::optional<std::string> sprite) {
  register_item(make_item(id, id, "", ItemCategory::RESOURCE, 99, EquipmentSlot::NONE, std::nullopt,
                          std::move(sprite)));
}

TEST_F(ItemIconAtlasTest, IconsLoadOverFramesOntoOnePage) {
  testing::TempAssetDir dir;
  for (int i = 0; i < 6; ++i) {
    const std::string id = "icon_test_item_" + std::to_string(i);
    register_icon_item(id, "pics/" + id + ".png");
    dir.write_png("pics/" + id + ".png", gfx::Image(32, 32, gfx::Color{200, 10, 10, 255}));
  }
  // No sprite path: only the conventional path finds it.
  register_icon_item("icon_test_default", std::nullopt);
  dir.write_png("assets/items/icons/icon_test_default.png", gfx::Image(16, 24, gfx::kWhite));
  register_icon_item("icon_test_broken", "pics/broken.png");
  dir.write_text("pics/broken.png", "not a png");
  register_icon_item("icon_test_missing", "pics/missing.png");

  std::vector<std::string> lines;
  ItemIconAtlas icons(
      dir.root(), [&](std::string_view l) { lines.emplace_back(l); }, [] { return 0.0; });

  // First asked: nothing yet, all queued.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(icons.find("icon_test_item_" + std::to_string(i)));
  EXPECT_EQ(icons.queued(), 6U);
  EXPECT_EQ(icons.pump(1), 4U);
  EXPECT_EQ(icons.pump(1), 0U);  // the same frame loads once, whoever calls
  EXPECT_TRUE(icons.find("icon_test_item_3"));
  EXPECT_FALSE(icons.find("icon_test_item_4"));
  EXPECT_EQ(icons.pump(2), 2U);

  std::optional<gfx::TextureRegion> first;
  for (int i = 0; i < 6; ++i) {
    const auto region = icons.find("icon_test_item_" + std::to_string(i));
    ASSERT_TRUE(region);
    EXPECT_EQ(region->width, 32);
    if (!first) first = region;
    EXPECT_EQ(region->texture, first->texture);  // one page: one draw for every icon
  }
  EXPECT_EQ(icons.atlas().page_count(), 1U);

  // The conventional path only where the caller allows it.
  EXPECT_FALSE(icons.find("icon_test_default", IconSource::kRegistry));
  EXPECT_TRUE(icons.failed("icon_test_default", IconSource::kRegistry));
  EXPECT_FALSE(icons.find("icon_test_default"));
  icons.load_all();
  const auto derived = icons.find("icon_test_default");
  ASSERT_TRUE(derived);
  EXPECT_EQ(derived->height, 24);

  // Broken and missing files: one attempt and one line each.
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(icons.find("icon_test_broken"));
    EXPECT_FALSE(icons.find("icon_test_missing"));
    icons.pump(10 + static_cast<std::uint64_t>(round));
  }
  EXPECT_TRUE(icons.failed("icon_test_broken"));
  EXPECT_TRUE(icons.failed("icon_test_missing"));
  EXPECT_FALSE(icons.failed("icon_test_item_0"));
  ASSERT_EQ(lines.size(), 2U);

  gfx::SpriteBatch batch;
  EXPECT_TRUE(icons.add(batch, "icon_test_item_0", 0.0F, 0.0F, 18.0F));
  EXPECT_FALSE(icons.add(batch, "icon_test_missing", 0.0F, 0.0F, 18.0F));
  EXPECT_EQ(batch.size(), 1U);
}

// Every icon the registry names ships, decodes and fits on one page.
TEST_F(ItemIconAtlasTest, EveryRegisteredIconOfTheGameLoads) {
  std::vector<std::string> lines;
  ItemIconAtlas icons(MOREVANTH_SOURCE_DIR, [&](std::string_view l) { lines.emplace_back(l); });
  std::vector<std::string> ids;
  for (const ItemPtr& item : ITEM_REGISTRY.items()) {
    if (item->item_id.rfind("icon_test_", 0) != 0) ids.push_back(item->item_id);
  }
  ASSERT_FALSE(ids.empty());
  icons.request(ids, IconSource::kRegistry);
  const auto start = std::chrono::steady_clock::now();
  const std::size_t loaded = icons.load_all();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("loaded %zu item icons at once in %.2f ms\n", loaded, ms);
  EXPECT_EQ(loaded, ids.size());
  for (const std::string& id : ids) EXPECT_TRUE(icons.find(id, IconSource::kRegistry)) << id;
  EXPECT_EQ(icons.atlas().page_count(), 1U);
  EXPECT_TRUE(lines.empty()) << lines.front();
}

}  // namespace
}  // namespace morevanth
