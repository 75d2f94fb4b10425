/*
 * Runs a dig as a small state machine that supervise() advances. begin() clears the previous lock,
 * then either a wanted tile or a known hole id is set; supervise() turns the tile into an id once
 * a matching hole is mirrored, sends the dig start once, times the hits and watches progress. It
 * ends the lock through cancel(), which also clears the flags held in the shared view state. Times
 * are compared on the caller's `now` clock, so each call must use the same one.
 */
#include "client/view/drill_lock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/view/game_view.h"
#include "shared/console.h"
#include "shared/geometry.h"

namespace morevanth {

namespace {

// Dig progress 0-1: `dig_progress`, else derived from the animation frame 1-8.
double hole_progress(const Map& hole) {
  const Value* p = hole.find("dig_progress");
  const auto n = p != nullptr ? p->as_number() : std::nullopt;
  if (n && std::isfinite(*n)) return std::clamp(*n, 0.0, 1.0);
  const double frame = hole.get_number("frame", 1.0);
  if (!std::isfinite(frame)) return 0.0;
  // Frame 1 gives 0, frame 4.5 gives 0.5 and frame 8 gives 1.
  return std::clamp((frame - 1.0) / 7.0, 0.0, 1.0);
}

}  // namespace

void DrillLock::begin(GameView& view, double now) {
  locked_ = true;
  pending_.reset();
  active_hole_.reset();
  sent_start_ = false;
  started_at_ = now;
  last_progress_.reset();
  last_progress_at_ = now;
  snapshots_since_growth_ = 0;
  // Remembers the current snapshot so that only later ones count towards a stall.
  last_seen_state_seq_ = view.state().reconciliation.last_state_seq;
  warned_ = false;
  view.state().input.drill_locked = true;
}

void DrillLock::lock_on_hole(GameView& view, std::int64_t hole_id, double now) {
  begin(view, now);
  active_hole_ = hole_id;
}

void DrillLock::lock_on_placement(GameView& view, WorldPoint tile_centre, double now) {
  begin(view, now);
  pending_ = tile_centre;
  // Stays set after the hole has appeared; cancel() clears it.
  view.state().interaction.drill_preview_suppressed = true;
}

void DrillLock::cancel(GameView& view, std::optional<std::string_view> reason, bool notify,
                       const InteractionHooks& hooks) {
  // Without a request channel the lock is still released locally.
  if (notify && view.requests() != nullptr) view.requests()->send_dig_cancel();
  locked_ = false;
  sent_start_ = false;
  active_hole_.reset();
  pending_.reset();
  view.state().input.drill_locked = false;
  view.state().interaction.drill_preview_suppressed = false;
  // begin() resets warned_, so each new lock may report once.
  if (reason && !warned_) {
    warned_ = true;
    const std::string line = "⚠️ Drill cancelled: " + std::string(*reason);
    if (hooks.log) {
      hooks.log(line);
    } else {
      console_print(line);
    }
  }
}

void DrillLock::supervise(GameView& view, double now, const InteractionHooks& hooks) {
  if (!locked_) return;
  const auto& s = view.state();
  // Death ends the dig on the server; the lock goes with it, or a dead player
  // (whose keys the death screen takes) could not even cancel it.
  if (s.player.is_dead) {
    cancel(view, std::nullopt, false, hooks);
    return;
  }
  const auto& holes = s.world.hole_entities;

  if (pending_ && !active_hole_) {
    if (now - started_at_ >= PLACE_TIMEOUT_S) {
      cancel(view, "place_timeout", true, hooks);
      return;
    }
    std::optional<std::int64_t> found;
    // Compares squared distances, so 2 px becomes 4. A missing coordinate is passed as NaN, and a
    // NaN distance fails every comparison, so it cannot match.
    double best = PENDING_MATCH_PX * PENDING_MATCH_PX;
    for (const auto& [id, e] : holes) {
      if (hole_finished(*e)) continue;
      const double d2 =
          distance_squared_fast(e->get_number("x", NAN), e->get_number("y", NAN), pending_->x, pending_->y);
      // The nearest hole wins and the lower id breaks an exact tie, which makes the choice
      // independent of the map's order.
      if (d2 <= best && (!found || d2 < best || id < *found)) {
        best = d2;
        found = id;
      }
    }
    // Once found, the hole is handled further in this same call.
    if (!found) return;
    active_hole_ = found;
    pending_.reset();
  }
  if (!active_hole_) return;

  const auto it = holes.find(*active_hole_);
  if (it == holes.end()) {
    // The time runs from the start of the lock, not from the disappearance: a new lock waits for
    // its hole to be mirrored, while a hole lost later than 2.75 s cancels at once.
    if (now - started_at_ >= MISSING_TIMEOUT_S) cancel(view, "hole_missing", true, hooks);
    return;
  }
  const Map& hole = *it->second;
  const bool finished = hole_finished(hole);

  // Several snapshots between two calls count as one.
  if (s.reconciliation.last_state_seq != last_seen_state_seq_) {
    last_seen_state_seq_ = s.reconciliation.last_state_seq;
    ++snapshots_since_growth_;
  }
  const double progress = hole_progress(hole);
  // The first reading counts as growth, and the small margin keeps rounding noise from restarting
  // the stall timer.
  if (!last_progress_ || progress > *last_progress_ + 1e-6) {
    last_progress_ = progress;
    last_progress_at_ = now;
    snapshots_since_growth_ = 0;
  } else if (sent_start_ && !finished) {
    const double quiet = now - last_progress_at_;
    // At progress 0.4, 3 s of quiet with one snapshot goes on, and a second snapshot cancels. At
    // full progress only the 10 s cap applies.
    const bool stalled =
        quiet >= STALL_TIMEOUT_S && snapshots_since_growth_ >= STALL_SNAPSHOTS && progress < 1.0;
    if (stalled || quiet >= STALL_CAP_S) {
      cancel(view, "dig_stalled", true, hooks);
      return;
    }
  }

  if (!sent_start_) {
    const WorldPoint at{hole.get_number("x"), hole.get_number("y")};
    // The facing is settled first because it travels with the dig start.
    const std::string facing = face_local_towards(view, hooks, at, FACING_LOCK_S);
    if (view.requests() != nullptr) view.requests()->send_dig_start(*active_hole_, facing);
    sent_start_ = true;
    // Makes the first hit play in this same call.
    next_hit_at_ = now;
  }

  if (now >= next_hit_at_) {
    const double period = hooks.effects != nullptr ? hooks.effects->harvest_cooldown_s() : 0.7;
    if (hooks.effects != nullptr) {
      // The local player's own hits play at full volume: heard from where it stands.
      hooks.effects->play_harvest_sound("rock", s.player.x, s.player.y);
      hooks.effects->play_local_action("throw_object", false);
    }
    // Counted from now rather than from the missed due time, so a long frame causes no burst of
    // hits. A period of zero would play a hit every frame, hence the 0.7 fallback.
    next_hit_at_ = now + (period > 0.0 && std::isfinite(period) ? period : 0.7);
  }

  // The hole is already decided, so nothing is sent to the server and no reason is logged.
  if (finished) cancel(view, std::nullopt, false, hooks);
}

}  // namespace morevanth
