/*
 * Reads velocity fields from a client's message and limits them to the permitted speed.
 * parse_move_fields only checks that the numbers are usable; normalize_move_velocity applies the
 * limit and has to be called separately.
 */
#include "server/net/move_input.h"

#include <cmath>

#include "shared/constants.h"
#include "shared/geometry.h"

namespace morevanth {

namespace {
constexpr double DIAGONAL_TOLERANCE = 0.001;
constexpr double SPEED_TOLERANCE = 1.01;

// An empty result means a malformed value, which is distinct from 0.0 for an absent one.
std::optional<double> velocity_component(const Map& m, std::string_view key) {
  const Value* v = m.find(key);
  if (v == nullptr || v->is_nil()) return 0.0;
  auto n = v->as_number();
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return *n;
}
}  // namespace

std::optional<MoveInput> parse_move_fields(const Map& m) {
  auto vx = velocity_component(m, "vx");
  auto vy = velocity_component(m, "vy");
  if (!vx || !vy) return std::nullopt;
  MoveInput input;
  input.vx = *vx;
  input.vy = *vy;
  input.move_seq = m.get_int("move_seq", 0);
  return input;
}

std::pair<double, double> normalize_move_velocity(double vx, double vy) {
  if (vx != 0.0 && vy != 0.0 && std::abs(std::abs(vx) - PLAYER_SPEED) <= DIAGONAL_TOLERANCE &&
      std::abs(std::abs(vy) - PLAYER_SPEED) <= DIAGONAL_TOLERANCE) {
    vx *= DIAGONAL_FACTOR;
    vy *= DIAGONAL_FACTOR;
  }
  const double length = std::hypot(vx, vy);
  if (length > PLAYER_SPEED * SPEED_TOLERANCE) {
    // Scaling both components equally keeps the direction: with a limit of 100, (300, 400) has
    // length 500 and becomes (60, 80).
    const double scale = PLAYER_SPEED / length;
    vx *= scale;
    vy *= scale;
  }
  return {vx, vy};
}

}  // namespace morevanth
