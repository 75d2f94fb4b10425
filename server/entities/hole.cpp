/*
 * Brings a hole's frame and progress into range on construction and writes its dig state to the
 * map form.
 */
#include "server/entities/hole.h"

#include <algorithm>
#include <cmath>

#include "shared/constants.h"

namespace morevanth {

namespace {
// NaN is caught first because std::clamp would pass it through; infinity clamps to 1.
double clamped_progress(const Value& v) {
  const double d = v.as_number().value_or(0.0);
  if (std::isnan(d)) return 0.0;
  return std::clamp(d, 0.0, 1.0);
}
}  // namespace

// The needs_finalisation test reads the clamped dig_progress, so that member must stay declared
// earlier.
Hole::Hole(double x_px, double y_px, std::int64_t frame_number, std::optional<bool> trough_state,
           const Value& progress, std::optional<std::int64_t> owner)
    : Entity(ENTITY_TYPES::HOLE, x_px, y_px, 0),
      frame(static_cast<int>(std::clamp<std::int64_t>(frame_number, MIN_FRAME, MAX_FRAME))),
      trough(trough_state),
      dig_progress(clamped_progress(progress)),
      owner_player_id(owner),
      needs_finalisation(dig_progress >= 1.0 && !trough_state.has_value()) {}

void Hole::add_kind_fields(Map& out) const {
  out.set("frame", frame);
  out.set("trough", trough ? Value(*trough) : Value());
  out.set("dig_progress", dig_progress);
}

}  // namespace morevanth
