// The drill lock: from a drill click until the hole is finished the player
// stands still and only Escape acts. A click on a free tile asks the server to
// place a hole and waits for it to appear; a click on an unfinished hole (or
// the hole that appeared) starts the dig, then the lock plays the drilling
// hits and releases itself when the hole is decided. It gives up, telling the
// server, when the hole never appears, disappears or stops progressing, so the
// player is never frozen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/view/local_facing.h"

namespace morevanth {

class GameView;

class DrillLock {
 public:
  static constexpr double PLACE_TIMEOUT_S = 1.75;
  static constexpr double MISSING_TIMEOUT_S = 2.75;
  static constexpr double STALL_TIMEOUT_S = 2.75;
  // Hole progress is not part of every snapshot, and a stalled connection
  // delivers none: a stall needs this many snapshots without growth too.
  static constexpr int STALL_SNAPSHOTS = 2;
  // Without any growth for this long the lock gives up whatever arrives (also
  // at full progress when the server never decides the hole).
  static constexpr double STALL_CAP_S = 10.0;
  static constexpr double FACING_LOCK_S = 0.75;
  // A new hole is recognised this close to the requested tile centre.
  static constexpr double PENDING_MATCH_PX = 2.0;

  bool locked() const { return locked_; }
  std::optional<std::int64_t> active_hole() const { return active_hole_; }
  bool pending_placement() const { return pending_.has_value(); }

  // Locks on an existing unfinished hole (the dig starts on the next supervision).
  void lock_on_hole(GameView& view, std::int64_t hole_id, double now);
  // Locks waiting for a hole requested at the tile centre.
  void lock_on_placement(GameView& view, WorldPoint tile_centre, double now);
  // Once per frame while locked.
  void supervise(GameView& view, double now, const InteractionHooks& hooks);
  // Releases the lock; with `notify` the server is told to stop digging. A
  // reason is printed once per lock.
  void cancel(GameView& view, std::optional<std::string_view> reason, bool notify,
              const InteractionHooks& hooks);

 private:
  void begin(GameView& view, double now);

  bool locked_ = false;
  std::optional<WorldPoint> pending_;
  std::optional<std::int64_t> active_hole_;
  bool sent_start_ = false;
  double started_at_ = 0.0;
  std::optional<double> last_progress_;
  double last_progress_at_ = 0.0;
  int snapshots_since_growth_ = 0;
  std::optional<std::int64_t> last_seen_state_seq_;
  double next_hit_at_ = 0.0;
  bool warned_ = false;
};

}  // namespace morevanth
