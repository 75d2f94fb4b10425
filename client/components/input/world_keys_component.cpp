/*
 * Window events become world input in two steps. Observing records key releases and the mouse
 * position without taking the event; handling turns key presses, the wheel and the middle button
 * into world actions and reports whether the event was used. Both write to the same GameViewState,
 * so what one step starts the other can end.
 */
#include "client/components/input/world_keys_component.h"

#include <SDL_keycode.h>

#include "client/view/game_view.h"
#include "client/view/key_codes.h"
#include "client/view/world_keys.h"

namespace morevanth {

// Event key codes go on to the view code without translation, so its constants must equal SDL's; a
// mismatch stops the build here instead of leaving a dead key.
static_assert(keys::RETURN == SDLK_RETURN && keys::ESCAPE == SDLK_ESCAPE &&
              keys::BACKSPACE == SDLK_BACKSPACE);
static_assert(keys::UP == SDLK_UP && keys::DOWN == SDLK_DOWN && keys::KP_ENTER == SDLK_KP_ENTER);
static_assert(keys::KP_PLUS == SDLK_KP_PLUS && keys::KP_MINUS == SDLK_KP_MINUS);
static_assert(keys::F3 == SDLK_F3 && keys::F4 == SDLK_F4 && keys::F5 == SDLK_F5);
static_assert(keys::PLUS == SDLK_PLUS && keys::EQUALS == SDLK_EQUALS && keys::MINUS == SDLK_MINUS);
// SDL's letter codes are the lower-case characters, so letter('M') must give 109, the code of 'm'.
static_assert(keys::letter('M') == SDLK_m);
static_assert(keys::MOD_SHIFT == KMOD_SHIFT && keys::MOD_CTRL == KMOD_CTRL && keys::MOD_GUI == KMOD_GUI);

void WorldKeysComponent::observe_event(const gfx::WindowEvent& event, FrameContext& frame) {
  using Type = gfx::WindowEvent::Type;
  InputState& input = frame.view.state().input;
  if (event.type == Type::kKeyUp) {
    world_key_up(frame.view.state(), event.key);
  } else if (event.type == Type::kMouseMove || event.type == Type::kMouseDown ||
             event.type == Type::kMouseUp) {
    input.mouse_x = event.x;
    input.mouse_y = event.y;
  }
}

bool WorldKeysComponent::on_event(const gfx::WindowEvent& event, FrameContext& frame) {
  using Type = gfx::WindowEvent::Type;
  GameViewState& state = frame.view.state();
  switch (event.type) {
    case Type::kKeyDown: {
      const WorldKeyOutcome out = world_key_down(state, event.key, event.modifiers, event.repeat);
      // An empty std::function would throw when called, hence the second test.
      if (out.toggle_sound && toggle_sound_) toggle_sound_();  // it says which way it went
      return out.consumed;
    }
    case Type::kWheel:
      return world_wheel(state, event.wheel_y);
    case Type::kMouseDown:
      // A dead player's middle click is left unconsumed.
      if (event.button == 2 && !state.player.is_dead) {
        world_middle_click(state);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace morevanth
