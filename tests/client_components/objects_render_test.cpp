// Resources, drops, holes and furniture on a real GL context, read back: each
// is drawn where it stands, the tree texel for texel, a resource without its
// sprite as its coloured square, a damaged one with its health bar.
#include <memory>

#include "client/components/assets/asset_manager.h"
#include "client/components/objects/furniture_component.h"
#include "client/components/objects/ground_markers_component.h"
#include "client/components/objects/resources_component.h"
#include "client/components/ysort/ysort_pass.h"
#include "client_components/lighting_fixture.h"

namespace morevanth {
namespace {

using gfx::testing::same_rgb;
using testing::kWindowHeight;
using testing::kWindowWidth;

EntityRef entity(Map m) {
  return std::make_shared<const Map>(std::move(m));
}

class ObjectsRenderTest : public testing::ComponentGlTest {
 protected:
  void SetUp() override {
    ComponentGlTest::SetUp();
    if (IsSkipped()) return;
    assets = std::make_unique<AssetManager>(MOREVANTH_SOURCE_DIR, nullptr);
    resources = std::make_unique<ResourcesComponent>(*assets, nullptr, ResourceBuildLimits{});
    markers = std::make_unique<GroundMarkersComponent>(*assets);
    furniture = std::make_unique<FurnitureComponent>(*assets, nullptr);
    look_at(0.0F, 0.0F);
    FrameContext frame = context();
    resources->setup(frame);
    resources->load_biome_resources("toxic_wasteland");
  }

  // One frame of the three components through the passes they draw in.
  std::vector<std::uint8_t> frame_pixels() {
    FrameContext frame = context();
    frame.frame = ++frame_number;
    resources->update(frame);
    markers->update(frame);
    furniture->update(frame);
    core_->begin_frame(gfx::kBlack);
    core_->begin_pass(world_camera, gfx::BlendMode::kAlpha);
    markers->draw(DrawPass::kHoles, frame);
    markers->draw(DrawPass::kDrops, frame);
    resources->draw(DrawPass::kResources, frame);
    std::vector<YSortEntry> entries;
    resources->collect_sorted(frame, entries);
    furniture->collect_sorted(frame, entries);
    sort.run(entries, world_camera.view_rect(), batch);
    if (!batch.empty()) core_->draw(batch);
    resources->draw(DrawPass::kHealthBars, frame);
    core_->end_pass();
    auto pixels = read_window();
    core_->end_frame();
    return pixels;
  }

  void add_resource(std::int64_t id, Map m) {
    GameViewState& s = view->state();
    s.world.resource_entities[id] = entity(std::move(m));
    s.resource_sprites.build_queue.push_back(id);  // as the view queues what has art
    s.resource_sprites.build_enqueued.insert(id);
  }

  std::unique_ptr<AssetManager> assets;
  std::unique_ptr<ResourcesComponent> resources;
  std::unique_ptr<GroundMarkersComponent> markers;
  std::unique_ptr<FurnitureComponent> furniture;
  YSortPass sort;
  gfx::SpriteBatch batch{gfx::SpriteOrder::kSubmission};
  std::uint64_t frame_number = 0;
};

TEST_F(ObjectsRenderTest, TreeIsDrawnTexelForTexelWhereItStandsWithItsHealthBar) {
  ASSERT_TRUE(resources->has_resource_texture("tree", 1));
  ASSERT_NE(view->state().resource_art.find("tree", 1), nullptr);
  add_resource(5, Map{{"id", 5},
                      {"x", -60.0},
                      {"y", -20.0},
                      {"resource_type", "tree"},
                      {"variant_id", 1},
                      {"health", 40},
                      {"max_health", 100}});
  const auto pixels = frame_pixels();
  ASSERT_EQ(resources->sprite_count(), 1u);

  const auto tree =
      gfx::load_image(MOREVANTH_SOURCE_DIR "/assets/biomes/toxic_wasteland/objects/trees/tree_01.png");
  ASSERT_TRUE(tree);
  // The picture's centre at world (-60, -20): window pixel (100, 140), y down.
  const int left = 100 - tree->width / 2, top = 140 - tree->height / 2;
  int checked = 0;
  for (int y = 0; y < tree->height; ++y) {
    for (int x = 0; x < tree->width; ++x) {
      const gfx::Color want = tree->pixel(x, y);
      if (want.a != 255) continue;
      const int wx = left + x, wy = top + y;
      ++checked;
      ASSERT_TRUE(same_rgb(at(pixels, kWindowWidth, wx, wy), want)) << "texel " << x << "," << y;
    }
  }
  EXPECT_GT(checked, 1000);

  // The bar: 0.8 x 192 wide centred over the tree, 5 px above its top edge,
  // teal over the left 40 %, red after.
  const float bar_y = -20.0F + 96.0F + 5.0F;
  const float bar_left = -60.0F - 76.8F;
  EXPECT_TRUE(same_rgb(color_at(pixels, bar_left + 10.0F, bar_y), (gfx::Color{46, 196, 182, 255})));
  EXPECT_TRUE(same_rgb(color_at(pixels, bar_left + 140.0F, bar_y), (gfx::Color{193, 18, 31, 255})));

  // In the depth-sorted pass the tree counts from its horizon line (image row
  // 174 of 192), where its trunk meets the ground, not from its centre.
  std::vector<YSortEntry> entries;
  FrameContext frame = context();
  resources->collect_sorted(frame, entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].tier, SortTier::kResource);
  EXPECT_EQ(entries[0].identity, 5u);
  EXPECT_DOUBLE_EQ(entries[0].key, -20.0 + 96.0 - 174.0);

  // The bars are built once while nothing about them changes; a hit rebuilds them.
  EXPECT_EQ(resources->health_bar_builds(), 1u);
  frame_pixels();
  EXPECT_EQ(resources->health_bar_builds(), 1u);
  view->state().world.resource_entities[5] = entity(Map{{"id", 5},
                                                        {"x", -60.0},
                                                        {"y", -20.0},
                                                        {"resource_type", "tree"},
                                                        {"variant_id", 1},
                                                        {"health", 20},
                                                        {"max_health", 100}});
  const auto hit = frame_pixels();
  EXPECT_EQ(resources->health_bar_builds(), 2u);
  EXPECT_TRUE(same_rgb(color_at(hit, bar_left + 40.0F, bar_y), (gfx::Color{193, 18, 31, 255})));
}

TEST_F(ObjectsRenderTest, ResourceWithoutArtIsItsSquareAndDropIsItsIconWithQuantity) {
  add_resource(6, Map{{"id", 6}, {"x", -100.0}, {"y", 60.0}, {"resource_type", "rock"}, {"variant_id", 99}});
  GameViewState& s = view->state();
  s.world.item_entities[9] =
      entity(Map{{"id", 9}, {"x", 100.0}, {"y", -40.0}, {"item_id", "resource_wood"}, {"quantity", 12}});
  frame_pixels();  // asks for the icon
  assets->item_icons().load_all();
  const auto pixels = frame_pixels();
  EXPECT_EQ(resources->sprite_count(), 0u);

  // The rock: a 25.6-px square in its colour, nothing just beyond it.
  EXPECT_TRUE(same_rgb(color_at(pixels, -100.0F, 60.0F), (gfx::Color{90, 90, 90, 255})));
  EXPECT_TRUE(same_rgb(color_at(pixels, -100.0F + 11.0F, 60.0F - 11.0F), (gfx::Color{90, 90, 90, 255})));
  EXPECT_TRUE(same_rgb(color_at(pixels, -100.0F + 15.0F, 60.0F), gfx::kBlack));

  // The drop: its icon fills a 28 x 28 square around it and nothing left of it.
  int lit = 0;
  for (int dy = -13; dy <= 13; ++dy) {
    for (int dx = -13; dx <= 13; ++dx) {
      const gfx::Color c = color_at(pixels, 100.0F + dx, -40.0F + dy);
      lit += (c.r + c.g + c.b > 60) ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 150);
  EXPECT_TRUE(same_rgb(color_at(pixels, 100.0F - 20.0F, -40.0F), gfx::kBlack));
  // "12" in white to its upper right, starting 10 px right of it, baseline 6 px up.
  int white = 0;
  for (int dy = 6; dy <= 14; ++dy) {
    for (int dx = 10; dx <= 22; ++dx) {
      const gfx::Color c = color_at(pixels, 100.0F + dx, -40.0F + dy);
      white += (c.r > 200 && c.g > 200 && c.b > 200) ? 1 : 0;
    }
  }
  EXPECT_GT(white, 6);
}

TEST_F(ObjectsRenderTest, HolesAndFurnitureStandWhereTheirEntitiesAre) {
  GameViewState& s = view->state();
  s.world.hole_entities[3] = entity(Map{{"id", 3}, {"x", -80.0}, {"y", 0.0}, {"dig_progress", 0.5}});
  s.world.furniture_entities[4] = entity(
      Map{{"id", 4}, {"x", 80.0}, {"y", 0.0}, {"furniture_id", "furniture_chest"}, {"direction", "S"}});
  const auto pixels = frame_pixels();

  const auto hole = gfx::load_image(MOREVANTH_SOURCE_DIR "/assets/sprites/drill_hole/drill_hole_04.png");
  const auto chest =
      gfx::load_image(MOREVANTH_SOURCE_DIR "/assets/building/furniture/scrap_chest/scrap_chest_S.png");
  ASSERT_TRUE(hole && chest);
  const auto expect_picture = [&](const gfx::Image& image, int cx, int cy) {
    int checked = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (image.pixel(x, y).a != 255) continue;
        ++checked;
        ASSERT_TRUE(same_rgb(at(pixels, kWindowWidth, cx - image.width / 2 + x, cy - image.height / 2 + y),
                             image.pixel(x, y)))
            << x << "," << y;
      }
    }
    EXPECT_GT(checked, 100);
  };
  expect_picture(*hole, 160 - 80, 120);
  expect_picture(*chest, 160 + 80, 120);
  // The hole's bar: half green, half red, 6 px above the picture.
  const float bar_y = 32.0F + 6.0F + 2.5F;
  EXPECT_TRUE(same_rgb(color_at(pixels, -80.0F - 10.0F, bar_y), (gfx::Color{106, 153, 78, 255})));
  EXPECT_TRUE(same_rgb(color_at(pixels, -80.0F + 10.0F, bar_y), (gfx::Color{193, 18, 31, 255})));
}

TEST_F(ObjectsRenderTest, FurnitureTurnsAndASmelterLightsWhileSmelting) {
  GameViewState& s = view->state();
  // The picture the smelter shows after a frame with this facing and flag.
  const auto shown = [&](const char* direction, bool smelting) -> std::optional<gfx::TextureRegion> {
    s.world.furniture_entities[8] = entity(Map{{"id", 8},
                                               {"x", 0.0},
                                               {"y", 0.0},
                                               {"furniture_id", "furniture_smelter"},
                                               {"direction", direction},
                                               {"smelting", smelting}});
    frame_pixels();
    const FurnitureComponent::Sprite* sprite = furniture->sprite(8);
    if (sprite == nullptr) return std::nullopt;
    return sprite->region;
  };
  const auto is = [&](const std::optional<gfx::TextureRegion>& region, const std::string& file) {
    const auto picture = assets->atlas_sprite("assets/building/furniture/scrap_furnace/" + file);
    return region && picture && region->texture == picture->region.texture &&
           region->u0 == picture->region.u0 && region->v0 == picture->region.v0;
  };
  EXPECT_TRUE(is(shown("S", false), "scrap_furnace_S.png"));
  EXPECT_TRUE(is(shown("E", false), "scrap_furnace_E.png"));
  EXPECT_TRUE(is(shown("E", true), "scrap_furnace_on_E.png"));
  EXPECT_TRUE(is(shown("E", false), "scrap_furnace_E.png"));
  // A facing without a picture keeps the last one; the entity gone, its sprite goes.
  EXPECT_TRUE(is(shown("up", false), "scrap_furnace_E.png"));
  s.world.furniture_entities.clear();
  frame_pixels();
  EXPECT_EQ(furniture->sprite(8), nullptr);
}

}  // namespace
}  // namespace morevanth
