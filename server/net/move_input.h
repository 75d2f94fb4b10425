// Movement input as it arrives over UDP, and the rules that turn it into a
// player's velocity.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "shared/value.h"

namespace morevanth {

struct MoveInput {
  double vx = 0.0;
  double vy = 0.0;
  std::int64_t move_seq = 0;  // 0: the client sent none
  std::chrono::steady_clock::time_point received{};
};

// The velocity and sequence number of a `move` map. `vx`/`vy` absent or nil count
// as 0; any other non-number, and any non-finite number, rejects the input.
// `move_seq` that is not an integer counts as 0.
std::optional<MoveInput> parse_move_fields(const Map& m);

// The velocity a player actually gets from an input: a full-speed diagonal (both
// components within 0.001 of PLAYER_SPEED in magnitude) is brought to full speed
// along the diagonal; then any velocity longer than PLAYER_SPEED (1% tolerance) is
// scaled down to PLAYER_SPEED, so no client can outrun the others or skip walls.
std::pair<double, double> normalize_move_velocity(double vx, double vy);

}  // namespace morevanth
