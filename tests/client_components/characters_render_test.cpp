// The characters component on a real GL context: the astronaut's south-facing
// still is drawn, texel for texel, where the player stands, and a remote
// player's sprite follows its display position.
#include <memory>

#include "client/components/assets/asset_manager.h"
#include "client/components/characters/characters_component.h"
#include "client/components/ysort/ysort_pass.h"
#include "client/view/game_view.h"
#include "client_gfx/gl_test_window.h"

namespace morevanth {
namespace {

using gfx::testing::kWindowHeight;
using gfx::testing::kWindowWidth;

class CharactersRenderTest : public gfx::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    assets_ = std::make_unique<AssetManager>(MOREVANTH_SOURCE_DIR, nullptr);
    characters_ = std::make_unique<CharactersComponent>(*assets_, nullptr);
    GameViewState& s = view_.state();
    s.connection.welcomed = true;
    s.connection.welcome_player_id = 7;
    s.connection.player_username = "Tester";
    s.player.x = 300.0;
    s.player.y = -40.0;
    camera_.set_position({300.0F, -40.0F});
    FrameContext frame = context(0.0);
    characters_->setup(frame);
  }

  FrameContext context(double dt) {
    return FrameContext{view_, *core_, camera_, ui_camera_, kWindowWidth, kWindowHeight, now_, dt, 0};
  }

  // One frame of the component through the depth-sorted pass; the window's pixels.
  std::vector<std::uint8_t> draw_frame(double dt) {
    now_ += dt;
    FrameContext frame = context(dt);
    characters_->update(frame);
    std::vector<YSortEntry> entries;
    characters_->collect_sorted(frame, entries);
    core_->begin_frame(gfx::Color{0, 0, 0, 255});
    core_->begin_pass(camera_, gfx::BlendMode::kAlpha);
    sort_.run(entries, camera_.view_rect(), batch_);
    core_->draw(batch_);
    core_->end_pass();
    auto pixels = read_window();
    core_->end_frame();
    return pixels;
  }

  // Every opaque texel of `image` drawn 1:1 with its centre at window pixel (cx, cy) (y down).
  void expect_image_at(const std::vector<std::uint8_t>& pixels, const gfx::Image& image, int cx, int cy) {
    const int left = cx - image.width / 2;
    const int top = cy - image.height / 2;
    int checked = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const gfx::Color want = image.pixel(x, y);
        if (want.a != 255) continue;
        ++checked;
        const gfx::Color got = at(pixels, kWindowWidth, left + x, top + y);
        ASSERT_TRUE(gfx::testing::same_rgb(got, want)) << "texel " << x << "," << y;
      }
    }
    EXPECT_GT(checked, 200);  // the astronaut, not an empty picture
  }

  GameView view_;
  gfx::Camera2D camera_{kWindowWidth, kWindowHeight};
  gfx::Camera2D ui_camera_ = gfx::Camera2D::for_ui(kWindowWidth, kWindowHeight);
  std::unique_ptr<AssetManager> assets_;
  std::unique_ptr<CharactersComponent> characters_;
  YSortPass sort_;
  gfx::SpriteBatch batch_{gfx::SpriteOrder::kSubmission};
  double now_ = 1.0;
};

TEST_F(CharactersRenderTest, AstronautFacingSouthIsDrawnWhereThePlayerStands) {
  ASSERT_TRUE(characters_->has_character("astronaut"));
  ASSERT_TRUE(view_.state().player.use_sprites);
  const auto south = gfx::load_image(MOREVANTH_SOURCE_DIR "/assets/characters/astronaut/rotations/south.png");
  ASSERT_TRUE(south);
  // The camera looks at the player: the sprite's centre is the window's centre.
  const auto pixels = draw_frame(0.016);
  expect_image_at(pixels, *south, kWindowWidth / 2, kWindowHeight / 2);

  // Walking north-east turns the sprite: the south still is gone from there.
  view_.state().player.vx = 100.0;
  view_.state().player.vy = 100.0;
  draw_frame(0.016);
  EXPECT_EQ(characters_->local_sprite()->direction_name(), "north-east");
}

TEST_F(CharactersRenderTest, RemotePlayerDrawnAtItsDisplayPositionAndDyingHoldsItsPose) {
  GameViewState& s = view_.state();
  s.world.entities[20] = std::make_shared<const Map>(Map{
      {"id", 20}, {"type", 0}, {"x", 360.0}, {"y", -40.0}, {"vx", 0.0}, {"vy", 0.0}, {"username", "Other"}});
  s.player.x = 200.0;  // the local player stands out of the way, left of the window
  const auto south = gfx::load_image(MOREVANTH_SOURCE_DIR "/assets/characters/astronaut/rotations/south.png");
  ASSERT_TRUE(south);
  const auto pixels = draw_frame(0.016);
  ASSERT_TRUE(characters_->remote_visible(20));
  expect_image_at(pixels, *south, kWindowWidth / 2 + 60, kWindowHeight / 2);
  EXPECT_EQ(characters_->remote_sprite_count(), 1u);  // the benchmark report's counts
  EXPECT_EQ(characters_->visible_remote_count(), 1u);

  // Dead: the death action plays once and holds; respawned, it stops.
  s.world.entities[20] = std::make_shared<const Map>(
      Map{{"id", 20}, {"type", 0}, {"x", 360.0}, {"y", -40.0}, {"is_dead", true}, {"username", "Other"}});
  for (int i = 0; i < 20; ++i) draw_frame(0.1);
  const DirectionalSprite8Way* sprite = characters_->remote_sprite(20);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->active_action(), "custom-death");
  EXPECT_EQ(sprite->action_frame(), 7);
  s.world.entities[20] = std::make_shared<const Map>(
      Map{{"id", 20}, {"type", 0}, {"x", 360.0}, {"y", -40.0}, {"is_dead", false}, {"username", "Other"}});
  draw_frame(0.016);
  EXPECT_FALSE(characters_->remote_sprite(20)->is_action_playing());

  // Gone from the snapshot: its visuals and display state go too.
  s.world.entities.erase(20);
  draw_frame(0.016);
  EXPECT_EQ(characters_->remote_sprite(20), nullptr);
  EXPECT_EQ(characters_->remote_sprite_count(), 0u);
  EXPECT_EQ(characters_->visible_remote_count(), 0u);
  EXPECT_FALSE(s.remote_players.display.contains(20));
}

}  // namespace
}  // namespace morevanth
