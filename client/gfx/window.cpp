/*
 * Wraps one SDL window and its OpenGL context, and translates SDL events, input state, clipboard
 * and cursors for the rest of the client. create builds the window in steps and returns null at
 * the first one that fails, leaving the destructor to undo what was already made. After that the
 * caller alternates poll_events, drawing and swap. The SDL objects live in one Handles struct
 * shared by the methods.
 */
#include "client/gfx/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "client/gfx/gl_garbage.h"
#include "shared/console.h"

namespace morevanth::gfx {

// Defined here so that the header can hold a pointer to it without SDL types. A null cursor means
// the system cursor is in use.
struct Window::Handles {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  SDL_Cursor* cursor = nullptr;
};

namespace {

// SDL_GetError is read first, before another SDL call can replace its text.
void fail(std::string* error, const std::string& what) {
  const std::string text = what + ": " + SDL_GetError();
  console_print("❌ Window: {}", text);
  if (error != nullptr) {
    *error = text;
  }
}

}  // namespace

std::unique_ptr<Window> Window::create(const WindowConfig& config, std::string* error) {
  // Failure here returns before a Window exists, so the destructor's matching SDL_QuitSubSystem
  // does not run for a start that never happened.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    fail(error, "video could not start");
    return nullptr;
  }
  // SDL reads these attributes when the window and the context are created, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  if (config.resizable) {
    flags |= SDL_WINDOW_RESIZABLE;
  }
  // The constructor is private, which rules out make_unique. From here on every early return
  // destroys self, and the destructor releases whichever handles are set and stops the subsystems.
  std::unique_ptr<Window> self(new Window());
  self->handles_ = std::make_unique<Handles>();
  self->handles_->window =
      SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       std::max(1, config.width), std::max(1, config.height), flags);
  if (self->handles_->window == nullptr) {
    fail(error, "window could not open");
    return nullptr;
  }
  self->handles_->context = SDL_GL_CreateContext(self->handles_->window);
  if (self->handles_->context == nullptr) {
    fail(error, "OpenGL 3.3 core context refused");
    return nullptr;
  }
  SDL_GL_MakeCurrent(self->handles_->window, self->handles_->context);
  // epoxy reports the version as major times ten plus minor, so 3.3 is 33, and it needs the
  // context made current above.
  if (epoxy_gl_version() < 33) {
    if (error != nullptr) {
      *error = "OpenGL 3.3 not available";
    }
    console_print("❌ Window: OpenGL 3.3 not available");
    return nullptr;
  }
  // Asking for no vsync fails on some drivers (Xvfb): the state is reported, never fatal.
  self->vsync_ =
      SDL_GL_SetSwapInterval(config.vsync ? 1 : 0) == 0 ? config.vsync : SDL_GL_GetSwapInterval() != 0;
  // glGetString may return null, which would be undefined behaviour in a std::string; "?" stands
  // in for it.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  self->renderer_ =
      std::string(renderer != nullptr ? renderer : "?") + " / " + (version != nullptr ? version : "?");
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  return self;
}

// Releases in reverse order of creation. The context is made current before the flush, because GL
// objects can only be deleted in a current context, and it goes before the window it draws to.
Window::~Window() {
  if (!handles_) {
    return;
  }
  if (handles_->cursor != nullptr) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(handles_->cursor);
  }
  if (handles_->context != nullptr) {
    SDL_GL_MakeCurrent(handles_->window, handles_->context);
    gl_garbage().flush();
    SDL_GL_DeleteContext(handles_->context);
  }
  if (handles_->window != nullptr) {
    SDL_DestroyWindow(handles_->window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::poll_events(const std::function<void(const WindowEvent&)>& handler) {
  SDL_Event e;
  WindowEvent out;
  while (SDL_PollEvent(&e) != 0) {
    // Reset for each event, so no field of an earlier event shows up in this one.
    out = WindowEvent{};
    switch (e.type) {
      case SDL_QUIT:
        out.type = WindowEvent::Type::kClose;
        break;
      case SDL_WINDOWEVENT:
        // SDL sends this for resizes by the user and by the program alike.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          out.type = WindowEvent::Type::kResize;
          out.width = e.window.data1;
          out.height = e.window.data2;
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          // Closing the only window makes SDL send SDL_QUIT as well, so the handler may get kClose
          // twice for one click.
          out.type = WindowEvent::Type::kClose;
        } else {
          // Continues the while loop, so the handler is not called for other window events.
          continue;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.type = e.type == SDL_KEYDOWN ? WindowEvent::Type::kKeyDown : WindowEvent::Type::kKeyUp;
        out.key = e.key.keysym.sym;
        out.scancode = e.key.keysym.scancode;
        out.modifiers = e.key.keysym.mod;
        out.repeat = e.key.repeat != 0;
        break;
      case SDL_TEXTINPUT:
        out.type = WindowEvent::Type::kText;
        out.text = e.text.text;
        break;
      case SDL_MOUSEMOTION:
        out.type = WindowEvent::Type::kMouseMove;
        out.x = e.motion.x;
        out.y = e.motion.y;
        out.dx = e.motion.xrel;
        out.dy = e.motion.yrel;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        out.type =
            e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Type::kMouseDown : WindowEvent::Type::kMouseUp;
        out.button = e.button.button;
        out.modifiers =
            static_cast<std::uint16_t>(SDL_GetModState());  // Shift or Ctrl change what a click moves
        out.x = e.button.x;
        out.y = e.button.y;
        break;
      case SDL_MOUSEWHEEL:
        out.type = WindowEvent::Type::kWheel;
        out.wheel_x = e.wheel.preciseX;
        out.wheel_y = e.wheel.preciseY;
        // With flipped (natural) scrolling SDL reports the opposite sign; negating it keeps
        // positive y away from the user.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
          out.wheel_x = -out.wheel_x;
          out.wheel_y = -out.wheel_y;
        }
        // The position is the mouse state at this moment, not one stored in the wheel event.
        SDL_GetMouseState(&out.x, &out.y);
        break;
      default:
        continue;
    }
    handler(out);
  }
}

void Window::swap() {
  SDL_GL_SwapWindow(handles_->window);
}

// In window coordinates, the unit that mouse events use too; viewports need the drawable size
// instead.
int Window::width() const {
  int w = 0;
  SDL_GetWindowSize(handles_->window, &w, nullptr);
  return w;
}

int Window::height() const {
  int h = 0;
  SDL_GetWindowSize(handles_->window, nullptr, &h);
  return h;
}

int Window::drawable_width() const {
  int w = 0;
  SDL_GL_GetDrawableSize(handles_->window, &w, nullptr);
  return w;
}

int Window::drawable_height() const {
  int h = 0;
  SDL_GL_GetDrawableSize(handles_->window, nullptr, &h);
  return h;
}

void Window::set_title(const std::string& title) {
  SDL_SetWindowTitle(handles_->window, title.c_str());
}

// A scancode outside SDL's array counts as not held. The array changes when events are pumped, so
// it is as fresh as the last poll_events.
bool Window::key_held(std::int32_t scancode) const {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  return scancode >= 0 && scancode < count && state[scancode] != 0;
}

std::string Window::clipboard_text() const {
  char* text = SDL_GetClipboardText();
  if (text == nullptr) {
    return {};
  }
  // SDL allocated the text, so it is copied and then given back with SDL_free.
  std::string out(text);
  SDL_free(text);
  return out;
}

void Window::set_text_input(bool on) {
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

// The new cursor is built completely before the old one is touched, so a failure leaves the
// current cursor in place.
bool Window::set_cursor(const Image& image, int hot_x, int hot_y) {
  SDL_Cursor* cursor = nullptr;
  if (!image.empty()) {
    // The surface borrows the image's pixels without copying them; image.width * 4 is the row
    // length in bytes of RGBA.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
      return false;
    }
    // The hot spot must lie inside the image: for a width of 32, a hot_x of 40 becomes 31.
    cursor = SDL_CreateColorCursor(surface, std::clamp(hot_x, 0, image.width - 1),
                                   std::clamp(hot_y, 0, image.height - 1));
    SDL_FreeSurface(surface);
    if (cursor == nullptr) {
      return false;
    }
  }
  // Switches first and frees afterwards, so the cursor being freed is no longer the one shown.
  SDL_SetCursor(cursor != nullptr ? cursor : SDL_GetDefaultCursor());
  if (handles_->cursor != nullptr) {
    SDL_FreeCursor(handles_->cursor);
  }
  handles_->cursor = cursor;
  return true;
}

std::string key_name(std::int32_t key) {
  return SDL_GetKeyName(key);
}

std::int32_t key_from_name(const std::string& name) {
  const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
  return key == SDLK_UNKNOWN ? 0 : key;
}

}  // namespace morevanth::gfx
