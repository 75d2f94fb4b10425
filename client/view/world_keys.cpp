/*
 * Turns key, wheel and middle-button events into edits of the shared GameViewState. Presses and
 * releases maintain the keys_pressed set, the toggles flip flags in place, and zoom and hotbar
 * moves stay within their ranges. The sound switch and the question of whether a key is used up go
 * back to the caller in the outcome.
 */
#include "client/view/world_keys.h"

#include <algorithm>
#include <cmath>

#include "client/view/game_view_state.h"
#include "client/view/key_codes.h"

namespace morevanth {
namespace {

void zoom_by(ChunkCacheState& chunks, double step) {
  // Rounded to the step so that repeated steps land on 1.0 again.
  const double z = std::round((chunks.camera_zoom + step) * 10.0) / 10.0;
  // Clamping after the rounding lets a limit off the 0.1 grid be reached exactly: with a maximum
  // of 2.55, 2.5 plus a step rounds to 2.6 and ends at 2.55.
  chunks.camera_zoom = std::clamp(z, chunks.camera_min_zoom, chunks.camera_max_zoom);
}

}  // namespace

WorldKeyOutcome world_key_down(GameViewState& state, std::int32_t key, std::uint16_t modifiers, bool repeat) {
  WorldKeyOutcome out;
  // While dead, a press is swallowed before it enters keys_pressed. world_key_up has no such
  // check, so keys held since before still get released.
  if (state.player.is_dead) {
    out.consumed = true;
    return out;
  }
  state.input.keys_pressed.insert(key);
  if (repeat) return out;  // held keys toggle once
  const bool shift = (modifiers & keys::MOD_SHIFT) != 0;
  if (key == keys::letter('m')) {
    if (shift) {
      out.toggle_sound = true;
    } else {
      state.panels.minimap_expanded = !state.panels.minimap_expanded;
    }
    out.consumed = true;
  } else if (key == keys::F4) {
    state.input.show_movement_debug = !state.input.show_movement_debug;
  } else if (key == keys::F5) {
    state.reconciliation.movement_diagnostics = !state.reconciliation.movement_diagnostics;
  } else if (key == keys::PLUS || key == keys::EQUALS || key == keys::KP_PLUS) {
    zoom_by(state.chunks, ZOOM_STEP);
  } else if (key == keys::MINUS || key == keys::KP_MINUS) {
    zoom_by(state.chunks, -ZOOM_STEP);
  }
  return out;
}

void world_key_up(GameViewState& state, std::int32_t key) {
  state.input.keys_pressed.erase(key);
}

bool world_wheel(GameViewState& state, float wheel_y) {
  if (state.panels.overlay_visible || state.panels.inventory_open || wheel_y == 0.0F) return false;
  const int size = state.inventory.hotbar_size();
  const int step = wheel_y > 0.0F ? -1 : 1;
  // In C++ the remainder of a negative number is negative, hence the added size: with 9 slots,
  // slot 0 and step -1 give -1, then 8.
  const int next = ((state.inventory.selected_hotbar_slot() + step) % size + size) % size;
  return state.inventory.select_hotbar_slot(next);
}

void world_middle_click(GameViewState& state) {
  state.chunks.camera_zoom = std::clamp(1.0, state.chunks.camera_min_zoom, state.chunks.camera_max_zoom);
}

}  // namespace morevanth
