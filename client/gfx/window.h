// The game window: SDL2 with an OpenGL 3.3 core context (through libepoxy), no
// multisampling, resizable. Events are handed to a caller's function as plain
// structs; key codes are SDL keycodes (key_name / key_from_name translate them
// for key bindings), so no SDL header is needed by the callers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/gfx/image.h"

namespace morevanth::gfx {

struct WindowConfig {
  int width = 1280;
  int height = 720;
  std::string title;
  bool resizable = true;
  bool vsync = false;
  bool hidden = false;  // tests draw without showing the window
};

struct WindowEvent {
  enum class Type {
    kKeyDown,
    kKeyUp,
    kText,       // text: UTF-8 typed text
    kMouseMove,  // x, y (window pixels, y down), dx, dy
    kMouseDown,  // button (1 left, 2 middle, 3 right), x, y
    kMouseUp,
    kWheel,   // wheel_x, wheel_y (positive y = away from the user)
    kResize,  // width, height: the new window size
    kClose,   // the user asked to close the window
  };
  Type type = Type::kClose;
  std::int32_t key = 0;       // SDL keycode
  std::int32_t scancode = 0;  // SDL scancode (layout independent)
  std::uint16_t modifiers = 0;
  bool repeat = false;
  std::string text;
  int x = 0;
  int y = 0;
  int dx = 0;
  int dy = 0;
  int button = 0;
  float wheel_x = 0.0F;
  float wheel_y = 0.0F;
  int width = 0;
  int height = 0;
};

class Window {
 public:
  // Opens the window and makes its context current; null with the reason in
  // `error` (one console line is printed too) when SDL or GL refuses.
  static std::unique_ptr<Window> create(const WindowConfig& config, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Hands every pending event to `handler`. Main thread.
  void poll_events(const std::function<void(const WindowEvent&)>& handler);
  // Presents the back buffer (its content is undefined afterwards).
  void swap();

  int width() const;
  int height() const;
  // Size of the GL drawable in pixels (equals width/height without display scaling).
  int drawable_width() const;
  int drawable_height() const;
  void set_title(const std::string& title);

  // Whether the driver accepted the swap interval asked for.
  bool vsync() const { return vsync_; }
  // "renderer / version", e.g. "llvmpipe (LLVM 15.0.6, 256 bits) / 4.5 (Core Profile) Mesa 22.3.6".
  const std::string& renderer() const { return renderer_; }
  // Whether SDL's keyboard state says the key (scancode) is held now.
  bool key_held(std::int32_t scancode) const;
  // Text on the system clipboard ("" when there is none).
  std::string clipboard_text() const;
  // Whether typed text arrives as kText events (on by default).
  void set_text_input(bool on);
  // A mouse cursor from an image with its hot spot (pixels from the top-left);
  // false when the system refuses it. An empty image restores the system cursor.
  bool set_cursor(const Image& image, int hot_x, int hot_y);

 private:
  Window() = default;

  struct Handles;
  std::unique_ptr<Handles> handles_;
  bool vsync_ = false;
  std::string renderer_;
};

// SDL's names for keycodes ("A", "Escape", "F3"); 0 / "" when unknown.
std::string key_name(std::int32_t key);
std::int32_t key_from_name(const std::string& name);

}  // namespace morevanth::gfx
