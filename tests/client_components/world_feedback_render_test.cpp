// The feedback drawn over the lit world, read back: the key hint floats over
// the furniture in reach, a "+N" pop-up rises over the player in green, a
// broken resource bursts in a white ring, and the hovered resource is named.
#include <memory>

#include "client/components/assets/asset_manager.h"
#include "client/components/objects/furniture_component.h"
#include "client/components/objects/resources_component.h"
#include "client/components/objects/world_feedback_component.h"
#include "client_components/lighting_fixture.h"

namespace morevanth {
namespace {

using testing::kWindowHeight;
using testing::kWindowWidth;

class WorldFeedbackRenderTest : public testing::ComponentGlTest {
 protected:
  void SetUp() override {
    ComponentGlTest::SetUp();
    if (IsSkipped()) return;
    assets = std::make_unique<AssetManager>(MOREVANTH_SOURCE_DIR, nullptr);
    resources = std::make_unique<ResourcesComponent>(*assets, nullptr, ResourceBuildLimits{});
    furniture = std::make_unique<FurnitureComponent>(*assets, nullptr);
    feedback = std::make_unique<WorldFeedbackComponent>(*assets, *resources, *furniture, "E");
    look_at(0.0F, 0.0F);
    FrameContext frame = context();
    resources->setup(frame);
  }

  std::vector<std::uint8_t> frame_pixels() {
    FrameContext frame = context();
    resources->update(frame);
    furniture->update(frame);
    feedback->update(frame);
    core_->begin_frame(gfx::kBlack);
    core_->begin_pass(world_camera, gfx::BlendMode::kAlpha);
    for (DrawPass pass : {DrawPass::kWorldEffects, DrawPass::kPopups, DrawPass::kWorldLabels}) {
      feedback->draw(pass, frame);
    }
    core_->end_pass();
    auto pixels = read_window();
    core_->end_frame();
    return pixels;
  }

  // Pixels inside the world box [x0, x1] x [y0, y1] that `match` accepts.
  template <typename Match>
  int count(const std::vector<std::uint8_t>& pixels, float x0, float x1, float y0, float y1, Match match) {
    int n = 0;
    for (float y = y0; y <= y1; y += 1.0F) {
      for (float x = x0; x <= x1; x += 1.0F) n += match(color_at(pixels, x, y)) ? 1 : 0;
    }
    return n;
  }
  static bool white(gfx::Color c) { return c.r > 200 && c.g > 200 && c.b > 200; }
  static bool lime(gfx::Color c) { return c.g > 150 && c.r < 100 && c.b < 100; }

  std::unique_ptr<AssetManager> assets;
  std::unique_ptr<ResourcesComponent> resources;
  std::unique_ptr<FurnitureComponent> furniture;
  std::unique_ptr<WorldFeedbackComponent> feedback;
};

TEST_F(WorldFeedbackRenderTest, HintPopupAndBurstAreDrawnWhereTheyBelong) {
  GameViewState& s = view->state();
  s.world.furniture_entities[4] = std::make_shared<const Map>(
      Map{{"id", 4}, {"x", 90.0}, {"y", -60.0}, {"furniture_id", "furniture_chest"}});
  s.interaction.nearby_furniture_id = 4;
  const double now = view->monotonic_now();
  s.feedback.loot_popups.push_back({std::nullopt, 5, now});
  s.feedback.harvest_complete_fx.push_back({77, -90.0, -40.0, "rock", std::nullopt, now});
  const auto pixels = frame_pixels();

  // "[E]" 48 px over the chest, bobbing by up to 2 px.
  EXPECT_GT(count(pixels, 78.0F, 102.0F, -60.0F + 44.0F, -60.0F + 62.0F, white), 15);
  // "+5" in green, its baseline 6 px under the first line 42 px over the player.
  EXPECT_GT(count(pixels, -12.0F, 12.0F, 34.0F, 48.0F, lime), 8);
  EXPECT_EQ(count(pixels, -12.0F, 12.0F, 34.0F, 48.0F, white), 0);
  // The burst: a white ring of radius 6 around its base line (a rock: 0.2 x 32 px
  // below the place), and dark in its middle.
  const float base = -40.0F - 6.4F;
  EXPECT_GT(count(pixels, -98.0F, -82.0F, base - 8.0F, base + 8.0F, white), 12);
  EXPECT_FALSE(white(color_at(pixels, -90.0F, base)));

  // Once the burst and the pop-up have run their time they are gone from the state.
  s.feedback.harvest_complete_fx.front().started_at = now - 1.0;
  s.feedback.loot_popups.front().started_at = now - 1.0;
  frame_pixels();
  EXPECT_TRUE(s.feedback.harvest_complete_fx.empty());
  EXPECT_TRUE(s.feedback.loot_popups.empty());
}

TEST_F(WorldFeedbackRenderTest, HoveredResourceIsNamedOnlyWhileNothingIsInReach) {
  resources->load_biome_resources("toxic_wasteland");
  GameViewState& s = view->state();
  s.world.resource_entities[5] = std::make_shared<const Map>(
      Map{{"id", 5}, {"x", 0.0}, {"y", -90.0}, {"resource_type", "rock"}, {"variant_id", 1}});
  s.resource_sprites.build_queue.push_back(5);
  s.interaction.hover_resource_id = 5;
  const auto size = resources->art_size("rock", 1);
  ASSERT_TRUE(size);
  const float top = -90.0F + size->second / 2.0F + 14.0F;  // the label's baseline
  const auto named = frame_pixels();
  EXPECT_GT(count(named, -40.0F, 40.0F, top, top + 12.0F, white), 20);

  s.interaction.harvest_target_in_reach = true;
  const auto quiet = frame_pixels();
  EXPECT_EQ(count(quiet, -40.0F, 40.0F, top, top + 12.0F, white), 0);
}

TEST_F(WorldFeedbackRenderTest, FinishedHoleUnderTheMouseIsLabelled) {
  GameViewState& s = view->state();
  s.world.hole_entities[3] = std::make_shared<const Map>(
      Map{{"id", 3}, {"x", -60.0}, {"y", -40.0}, {"trough", true}, {"layer_id", 0}});
  s.world.hole_entities[4] =
      std::make_shared<const Map>(Map{{"id", 4}, {"x", 60.0}, {"y", -40.0}, {"dig_progress", 0.5}});
  const auto label_pixels = [&](const std::vector<std::uint8_t>& pixels, float x) {
    return count(pixels, x - 30.0F, x + 30.0F, 8.0F, 22.0F, white);
  };
  // The mouse over the open hole (window pixel 100, 160 is world -60, -40).
  s.input.mouse_x = 100.0;
  s.input.mouse_y = 160.0;
  EXPECT_GT(label_pixels(frame_pixels(), -60.0F), 20);
  // Over the hole still being dug: no label; beside both: none either.
  s.input.mouse_x = 220.0;
  EXPECT_EQ(label_pixels(frame_pixels(), 60.0F), 0);
  s.input.mouse_x = 160.0;
  const auto nothing = frame_pixels();
  EXPECT_EQ(label_pixels(nothing, -60.0F), 0);
  EXPECT_EQ(label_pixels(nothing, 60.0F), 0);
}

}  // namespace
}  // namespace morevanth
