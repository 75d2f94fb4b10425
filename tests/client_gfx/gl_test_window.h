// One real window and render core for the GL tests of this program. Without a
// display (DISPLAY unset, as in CI) SDL's offscreen driver is chosen, so the
// suite runs as a plain ctest; with one (xvfb-run) the X11 driver is used.
// Either way Mesa's software renderer draws, and pixels are read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "client/gfx/color.h"
#include "client/gfx/render_core.h"
#include "client/gfx/window.h"

namespace morevanth::gfx::testing {

inline constexpr int kWindowWidth = 320;
inline constexpr int kWindowHeight = 240;

// Pixel (x, y) of a top-row-first RGBA read-back `w` pixels wide.
inline Color pixel_at(const std::vector<std::uint8_t>& pixels, int w, int x, int y) {
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

inline void choose_headless_drivers() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

class GlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    choose_headless_drivers();
    WindowConfig config;
    config.width = kWindowWidth;
    config.height = kWindowHeight;
    config.title = "render core test";
    config.resizable = false;
    std::string error;
    window_ = Window::create(config, &error).release();
    ASSERT_NE(window_, nullptr) << error;
    core_ = RenderCore::create(*window_, MOREVANTH_SOURCE_DIR "/assets", &error).release();
    ASSERT_NE(core_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete core_;
    core_ = nullptr;
    delete window_;  // flushes the deferred deletions while the context lives
    window_ = nullptr;
  }
  void SetUp() override {
    if (window_ == nullptr || core_ == nullptr) {
      GTEST_SKIP() << "no GL window";
    }
  }

  static Color at(const std::vector<std::uint8_t>& pixels, int w, int x, int y) {
    return pixel_at(pixels, w, x, y);
  }
  // The whole window's back buffer, read before the swap.
  static std::vector<std::uint8_t> read_window() {
    return core_->read_pixels(0, 0, kWindowWidth, kWindowHeight);
  }
  static Camera2D ui_camera() { return Camera2D::for_ui(kWindowWidth, kWindowHeight); }

  // One frame: cleared, one pass under the UI camera in which `draw` runs, then
  // the window's pixels read back before the swap.
  template <typename Draw>
  static std::vector<std::uint8_t> render_ui_frame(Color clear, BlendMode blend, Draw&& draw) {
    core_->begin_frame(clear);
    core_->begin_pass(ui_camera(), blend);
    draw();
    core_->end_pass();
    auto pixels = read_window();
    core_->end_frame();
    return pixels;
  }

  static inline Window* window_ = nullptr;
  static inline RenderCore* core_ = nullptr;
};

inline bool same_rgb(Color a, Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

}  // namespace morevanth::gfx::testing
