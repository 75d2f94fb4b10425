/*
 * Measures in frames how long the player's velocity takes to change after the set of held movement
 * keys changes. held_movement_keys packs the keys into bits; on_frame compares them with the
 * previous frame's, counts while a change is pending and books it as answered or given up.
 */
#include "client/view/input_response_probe.h"

#include <algorithm>
#include <array>

#include "client/view/movement_block.h"

namespace morevanth {

std::uint32_t InputResponseProbe::held_movement_keys(const InputState& input) {
  using namespace movement_keys;
  constexpr std::array<std::int32_t, 8> kKeys = {W, A, S, D, UP, LEFT, DOWN, RIGHT};
  std::uint32_t held = 0;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (input.keys_pressed.contains(kKeys[i])) held |= 1U << i;
  }
  return held;
}

void InputResponseProbe::on_frame(std::uint32_t held, double vx_before, double vy_before, double vx_after,
                                  double vy_after) {
  if (held != last_held_) {
    last_held_ = held;
    // A change that follows an unanswered one starts the count again: the
    // first was never acted on by itself.
    pending_frames_ = 0;
  } else if (pending_frames_) {
    ++*pending_frames_;
  }
  if (!pending_frames_) return;
  // With a key change on frame 10, a velocity change on frame 10 counts as same-frame, one on
  // frame 13 as 3 frames late.
  if (vx_after != vx_before || vy_after != vy_before) {
    if (*pending_frames_ == 0) {
      ++figures_.answered_same_frame;
    } else {
      ++figures_.answered_later;
      figures_.max_frames_late = std::max(figures_.max_frames_late, *pending_frames_);
    }
    pending_frames_.reset();
  } else if (*pending_frames_ >= GIVE_UP_FRAMES) {
    ++figures_.unanswered;
    pending_frames_.reset();
  }
}

}  // namespace morevanth
