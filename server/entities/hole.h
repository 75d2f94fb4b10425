// A drill hole: dug over several frames, then either finished with a ladder
// down (trough) or filled. Digging and finishing are driven by the drilling
// rules; this record only holds the state.
#pragma once

#include <cstdint>
#include <optional>

#include "server/entities/entity.h"

namespace morevanth {

class Hole : public Entity {
 public:
  static constexpr int MIN_FRAME = 1;
  static constexpr int MAX_FRAME = 8;

  // `frame` is clamped to 1..8 and `dig_progress` to 0..1 (a non-numeric
  // value reads as 0). A hole always starts on the surface layer.
  Hole(double x, double y, std::int64_t frame = MIN_FRAME, std::optional<bool> trough = std::nullopt,
       const Value& dig_progress = Value(0.0), std::optional<std::int64_t> owner_player_id = std::nullopt);

  int frame;
  std::optional<bool> trough;  // true: open with a ladder; false: filled; absent: undecided
  double dig_progress;
  std::optional<std::int64_t> owner_player_id;
  std::optional<std::int64_t> active_digger_player_id;
  // A fully dug hole whose outcome was never decided (e.g. stored by an older
  // version) must be finished by the drilling rules.
  bool needs_finalisation;

 protected:
  void add_kind_fields(Map& out) const override;
  bool caches_map_form() const override { return true; }
};

}  // namespace morevanth
