// The keys and buttons that act on the world when no panel took them: held
// keys for walking, the diagnostics toggles, the minimap, the sound switch,
// zoom and the hotbar wheel. Headless: the world keys component feeds it the
// window's events and carries out what it answers.
#pragma once

#include <cstdint>

namespace morevanth {

struct GameViewState;

struct WorldKeyOutcome {
  bool consumed = false;      // nothing else should act on the key
  bool toggle_sound = false;  // Shift+M: the caller switches the sound and says so
};

inline constexpr double ZOOM_STEP = 0.1;

// A key went down (not consumed by a panel, the chat line or the minimap).
WorldKeyOutcome world_key_down(GameViewState& state, std::int32_t key, std::uint16_t modifiers, bool repeat);
// A key went up: it is released whoever took its press.
void world_key_up(GameViewState& state, std::int32_t key);
// The wheel over the world: up selects the previous hotbar slot, down the next,
// wrapping; nothing while a panel is open. True when the selection changed.
bool world_wheel(GameViewState& state, float wheel_y);
// The middle button resets the zoom.
void world_middle_click(GameViewState& state);

}  // namespace morevanth
