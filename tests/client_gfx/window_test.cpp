// The window's event translation, the renderer string, key names and cursors.
#include <SDL.h>

#include <cstring>

#include "gl_test_window.h"

namespace morevanth::gfx::testing {
namespace {

using WindowTest = GlTest;

TEST_F(WindowTest, SdlEventsArriveAsPlainEvents) {
  // Drop whatever the system queued at start-up (focus, exposure).
  window_->poll_events([](const WindowEvent&) {});

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_a;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  e.key.repeat = 1;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_TEXTINPUT;
  std::strcpy(e.text.text, "\xC5\xBE");  // ž
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 12;
  e.button.y = 34;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = -2.0F;
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);

  std::vector<WindowEvent> got;
  window_->poll_events([&](const WindowEvent& event) {
    if (event.type != WindowEvent::Type::kMouseMove && event.type != WindowEvent::Type::kResize) {
      got.push_back(event);
    }
  });
  ASSERT_EQ(got.size(), 5U);
  EXPECT_EQ(got[0].type, WindowEvent::Type::kKeyDown);
  EXPECT_EQ(got[0].key, SDLK_a);
  EXPECT_EQ(got[0].scancode, SDL_SCANCODE_A);
  EXPECT_TRUE(got[0].repeat);
  EXPECT_EQ(key_name(got[0].key), "A");
  EXPECT_EQ(got[1].type, WindowEvent::Type::kText);
  EXPECT_EQ(got[1].text, "\xC5\xBE");
  EXPECT_EQ(got[2].type, WindowEvent::Type::kMouseDown);
  EXPECT_EQ(got[2].button, 3);
  EXPECT_EQ(got[2].x, 12);
  EXPECT_EQ(got[2].y, 34);
  EXPECT_EQ(got[3].type, WindowEvent::Type::kWheel);
  EXPECT_FLOAT_EQ(got[3].wheel_y, 2.0F);  // a flipped wheel is turned back
  EXPECT_EQ(got[4].type, WindowEvent::Type::kClose);
}

TEST_F(WindowTest, KeyNamesAndRendererAndCursor) {
  EXPECT_EQ(key_from_name("Escape"), SDLK_ESCAPE);
  EXPECT_EQ(key_name(SDLK_F3), "F3");
  EXPECT_EQ(key_from_name("no such key"), 0);
  // Mesa's renderer and a core version string, for the benchmark report.
  EXPECT_NE(window_->renderer().find(" / "), std::string::npos) << window_->renderer();
  EXPECT_NE(window_->renderer().find("Core"), std::string::npos) << window_->renderer();
  EXPECT_EQ(window_->width(), kWindowWidth);
  EXPECT_EQ(window_->drawable_height(), kWindowHeight);

  Image arrow(8, 8, Color{255, 255, 255, 255});
  // The offscreen driver has no cursors and refuses; X11 takes it.
  const bool x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  EXPECT_EQ(window_->set_cursor(arrow, 100, -3), x11);  // hot spot clamped into the image
  EXPECT_TRUE(window_->set_cursor(Image(), 0, 0));      // back to the system cursor
}

}  // namespace
}  // namespace morevanth::gfx::testing
