// How many frames pass between a change of the held movement keys and the
// first frame whose update moves the player differently: the input latency of
// walking, counted in frames. Fed once per frame after the update, it needs no
// clock; a benchmark prints its figures.
#pragma once

#include <cstdint>
#include <optional>

#include "client/services/benchmark_report.h"
#include "client/view/game_view_state.h"

namespace morevanth {

class InputResponseProbe {
 public:
  // A change the movement has not answered after this many frames is counted
  // as unanswered (walking into a wall changes nothing).
  static constexpr int GIVE_UP_FRAMES = 30;

  // The movement keys held, as a bit set (W, A, S, D and the four arrows).
  static std::uint32_t held_movement_keys(const InputState& input);

  // Once per frame, after the update: the keys held now and the player's
  // velocity before and after this frame's update.
  void on_frame(std::uint32_t held, double vx_before, double vy_before, double vx_after, double vy_after);

  const InputResponseFigures& figures() const { return figures_; }
  void reset() { *this = InputResponseProbe(); }

 private:
  std::uint32_t last_held_ = 0;
  std::optional<int> pending_frames_;  // frames since the unanswered change
  InputResponseFigures figures_;
};

}  // namespace morevanth
