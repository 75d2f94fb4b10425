// The HUD and the death screen drawn by the real render core, read back: the
// title in its colour, the respawn button lit under the mouse, and which clicks
// the death screen takes.
#include <gtest/gtest.h>

#include <vector>

#include "client/components/hud/death_screen_component.h"
#include "client/components/hud/hud_component.h"
#include "client/view/game_view.h"
#include "client/view/recording_view_requests.h"
#include "client_gfx/gl_test_window.h"

namespace morevanth {
namespace {

using gfx::testing::GlTest;

class HudRenderTest : public GlTest {
 protected:
  GameView view;
  RecordingViewRequests requests;
  gfx::Camera2D world = gfx::Camera2D(gfx::testing::kWindowWidth, gfx::testing::kWindowHeight);
  gfx::Camera2D ui = ui_camera();

  FrameContext frame() {
    return FrameContext{view, *core_, world, ui, gfx::testing::kWindowWidth, gfx::testing::kWindowHeight,
                        1.0,  0.016,  1};
  }

  // Reads the window after drawing `pass` of `component` over a dark ground.
  template <class C>
  static std::vector<std::uint8_t> render(C& component, DrawPass pass, FrameContext& f) {
    return render_ui_frame(gfx::Color{10, 10, 10, 255}, gfx::BlendMode::kAlpha,
                           [&] { component.draw(pass, f); });
  }
};

TEST_F(HudRenderTest, TitleDrawnInRustOrangeAtTheTopCentre) {
  HudComponent hud(HudWiring{MOREVANTH_SOURCE_DIR, &requests, nullptr});
  FrameContext f = frame();
  hud.setup(f);
  const auto pixels = render(hud, DrawPass::kHud, f);
  const int w = gfx::testing::kWindowWidth;
  // The title's baseline is 30 px under the top edge; at size 24 it reaches
  // about 18 px above it. Look at the top band only (icons lie lower).
  int orange = 0;
  long sum_x = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!gfx::testing::same_rgb(at(pixels, w, x, y), {255, 107, 53, 255})) continue;
      EXPECT_GE(y, 8);
      EXPECT_LE(y, 31);
      ++orange;
      sum_x += x;
    }
  }
  ASSERT_GT(orange, 40);
  EXPECT_NEAR(static_cast<double>(sum_x) / orange, w / 2.0, 8.0);  // centred
}

TEST_F(HudRenderTest, DeathButtonLightsUnderTheMouseAndOnlyLeftClicksRespawn) {
  view.state().player.is_dead = true;
  view.state().player.deaths = 2;
  DeathScreenComponent death(&requests);
  FrameContext f = frame();
  // 320 x 240: the button spans x 60..260 and, from the top, rows 145..195.
  const int probe_x = 70, probe_y = 190;  // inside the button, clear of its label
  const auto color_at_probe = [&] {
    const auto pixels = render(death, DrawPass::kDeathScreen, f);
    return at(pixels, gfx::testing::kWindowWidth, probe_x, probe_y);
  };
  gfx::WindowEvent move;
  move.type = gfx::WindowEvent::Type::kMouseMove;
  move.x = 10;
  move.y = 10;
  EXPECT_FALSE(death.on_event(move, f));
  EXPECT_TRUE(gfx::testing::same_rgb(color_at_probe(), DeathScreenComponent::kButton));
  move.x = 160;
  move.y = 170;
  death.on_event(move, f);
  EXPECT_TRUE(gfx::testing::same_rgb(color_at_probe(), DeathScreenComponent::kButtonHover));
  move.x = 260;  // the right edge counts as over
  move.y = 145;
  death.on_event(move, f);
  EXPECT_TRUE(gfx::testing::same_rgb(color_at_probe(), DeathScreenComponent::kButtonHover));

  gfx::WindowEvent press;
  press.type = gfx::WindowEvent::Type::kMouseDown;
  press.x = 160;
  press.y = 170;
  press.button = 3;
  EXPECT_TRUE(death.on_event(press, f));  // taken, but a right click asks nothing
  EXPECT_EQ(requests.respawns, 0);
  press.button = 1;
  EXPECT_TRUE(death.on_event(press, f));
  EXPECT_TRUE(death.on_event(press, f));  // as often as the player clicks
  EXPECT_EQ(requests.respawns, 2);
  press.x = 20;  // outside the button: taken, nothing sent
  EXPECT_TRUE(death.on_event(press, f));
  EXPECT_EQ(requests.respawns, 2);

  view.state().player.is_dead = false;  // alive: clicks pass through untouched
  press.x = 160;
  EXPECT_FALSE(death.on_event(press, f));
  EXPECT_EQ(requests.respawns, 2);
}

}  // namespace
}  // namespace morevanth
