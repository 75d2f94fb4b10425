/*
 * Turns held keys into a velocity, moves the local player ahead of the server and pulls it back
 * when the two disagree too much. A frame goes from keys to server block, prediction, sending,
 * grace timers and reconciliation, and the camera comes last so that it follows the corrected
 * position. The order matters: a block or a predicted collision zeroes the velocity before it is
 * sent. The sequence numbers of sent moves tie the server's acknowledgements to stops, which are
 * repeated until acknowledged or the limit is reached.
 */
#include "client/view/movement_block.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "client/view/game_view.h"
#include "client/view/view_requests.h"
#include "shared/console.h"
#include "shared/constants.h"
#include "shared/geometry.h"
#include "shared/runtime_paths.h"

namespace morevanth {
namespace {

// Accepts 1, true, yes and on in any letter case; an unset variable or other text means off. The
// lambda takes unsigned char because tolower is undefined for negative values.
bool env_on(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return false;
  std::string s(v);
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s == "1" || s == "true" || s == "yes" || s == "on";
}

bool held(const InputState& input, std::int32_t a, std::int32_t b) {
  return input.keys_pressed.contains(a) || input.keys_pressed.contains(b);
}

bool nonzero(double v) {
  return v != 0.0;
}

}  // namespace

MovementController::MovementController() : detailed_snaps_(env_on("MOREVANTH_LOG_SNAPS")) {
  log_ = [](const std::string& line) { console_print(line); };
}

void MovementController::set_assets_dir(std::filesystem::path dir) {
  assets_dir_ = std::move(dir);
  // Makes the next ensure_shapes read the building outlines from the new folder.
  building_loaded_ = false;
}

void MovementController::ensure_shapes(GameView& view) {
  if (assets_dir_.empty()) assets_dir_ = std::filesystem::path(get_runtime_root()) / "assets";
  if (!building_loaded_) {
    shapes_.load_building(assets_dir_);
    building_loaded_ = true;
  }
  const std::string id = view.resolve_biome_assets_id();
  // An empty id keeps the outlines already loaded, and an unchanged id avoids reading the files
  // every frame.
  if (!id.empty() && id != shapes_.resources_id()) {
    shapes_.load_resources(assets_dir_, id, view.state().connection.biome_id.value_or(""));
  }
}

void MovementController::desired_velocity(GameView& view, double dt, double& vx, double& vy) {
  vx = vy = 0.0;
  const GameViewState& s = view.state();
  const InputState& in = s.input;
  int h = 0, v = 0;
  // Dead, drill-locked or typing players get zero on both axes, which update then sends as a stop.
  if (!s.player.is_dead && !in.drill_locked && !s.chat.active && !in.text_input_active) {
    using namespace movement_keys;
    // Opposite keys cancel out: D and A together give 1 - 1 = 0.
    h = (held(in, D, RIGHT) ? 1 : 0) - (held(in, A, LEFT) ? 1 : 0);
    v = (held(in, W, UP) ? 1 : 0) - (held(in, S, DOWN) ? 1 : 0);
  }
  // Releasing the two keys of a diagonal is never simultaneous: the diagonal
  // holds for a moment so the character does not turn straight before stopping.
  const bool diagonal = h != 0 && v != 0;
  const bool one_axis = (h != 0) != (v != 0);
  if (diagonal) {
    remembered_h_ = h;
    remembered_v_ = v;
  }
  // The timer runs down before it can be started, so a new grace gets its full length. Going from
  // W+D to W with 16 ms frames keeps the diagonal for about five frames. Releasing W as well stops
  // at once, because the grace needs one axis still held.
  diagonal_grace_timer_ = std::max(0.0, diagonal_grace_timer_ - dt);
  if (was_diagonal_ && one_axis && diagonal_grace_timer_ <= 0.0)
    diagonal_grace_timer_ = DIAGONAL_RELEASE_GRACE_S;
  if (diagonal_grace_timer_ > 0.0 && one_axis) {
    h = remembered_h_;
    v = remembered_v_;
  }
  // Stores what the keys say, not the held diagonal. Storing the latter would restart the grace
  // each time it ran out, and the character would never turn straight.
  was_diagonal_ = diagonal;
  vx = h * PLAYER_SPEED;
  vy = v * PLAYER_SPEED;
  // Applied after the grace, so a held diagonal moves as fast as a pressed one.
  if (h != 0 && v != 0) {
    vx *= DIAGONAL_FACTOR;
    vy *= DIAGONAL_FACTOR;
  }
}

void MovementController::send(GameView& view, double vx, double vy, double now) {
  ViewRequests* requests = view.requests();
  if (requests == nullptr) return;
  auto& r = view.state().reconciliation;
  // Both last_sent fields are set together below, so checking vx also covers vy. This must be read
  // before they are overwritten.
  const bool was_zero = !r.last_sent_vx || (!nonzero(*r.last_sent_vx) && !nonzero(*r.last_sent_vy));
  requests->send_move(vx, vy);
  ++counters_.moves_sent;
  // Read straight after send_move, so that it is the number of this move.
  const std::int64_t seq = requests->last_move_seq();
  const bool changed = !r.last_sent_vx || *r.last_sent_vx != vx || *r.last_sent_vy != vy;
  r.last_sent_vx = vx;
  r.last_sent_vy = vy;
  last_send_time_ = now;
  if (nonzero(vx) || nonzero(vy)) {
    // A new walk cancels the pending stop; otherwise resend_stop could send zero over it.
    stop_seq_.reset();
    standstill_seq_.reset();
    // Stuck counting waits until the server has applied this velocity.
    if (changed || was_zero) r.velocity_start_seq = seq;
  } else {
    r.velocity_start_seq.reset();
    // The very first send counts as changed, so a player who starts out standing also gets a stop
    // to track.
    if (changed) {
      stop_seq_ = seq;
      standstill_seq_ = seq;
      stop_resends_ = 0;
    }
  }
}

// Repeats bypass send, so stop_seq_ keeps the number of the first stop and an acknowledgement of
// that one or a later move ends the repeats. Twelve repeats 0.05 s apart cover about 0.6 s.
void MovementController::resend_stop(GameView& view, double now) {
  ViewRequests* requests = view.requests();
  const auto& r = view.state().reconciliation;
  if (requests == nullptr || !stop_seq_ || stop_resends_ >= MAX_STOP_RESENDS) return;
  if (r.server_move_ack && *r.server_move_ack >= *stop_seq_) {
    stop_seq_.reset();
    return;
  }
  if (now - last_send_time_ < STOP_RESEND_S) return;
  requests->send_move(0.0, 0.0);
  ++counters_.moves_sent;
  ++counters_.stop_resends;
  ++stop_resends_;
  last_send_time_ = now;
}

void MovementController::request_stop(GameView& view, double now) {
  auto& s = view.state();
  s.player.vx = s.player.vy = 0.0;
  const auto& r = s.reconciliation;
  const bool sent_motion = r.last_sent_vx && (nonzero(*r.last_sent_vx) || nonzero(*r.last_sent_vy));
  // After this the last velocity sent is zero, so calling again every frame while a panel is open
  // sends no further stop from here.
  if (sent_motion) send(view, 0.0, 0.0, now);
  // Must come before moving_ is cleared, so the grace starts once per walk and not on every call.
  if (moving_) s.reconciliation.stop_grace_timer = s.reconciliation.stop_grace_seconds;
  moving_ = false;
  s.reconciliation.was_moving = false;
}

void MovementController::update(GameView& view, double dt, double now) {
  // A negative or non-finite frame time would corrupt the position and the timers, so it counts as
  // no time passing.
  if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
  auto& s = view.state();
  auto& p = s.player;
  auto& r = s.reconciliation;
  if (s.panels.inventory_open) {
    // The block is skipped while the panel is open; a walk in progress stops,
    // and the standing player still settles where the server put it.
    request_stop(view, now);
    resend_stop(view, now);
    const int ping = view.requests() != nullptr ? view.requests()->ping_ms() : 0;
    // moving_ is false by now, which leaves settling as the one correction that can apply.
    reconcile(view, now, 0.0, ping > 0 ? ping / 1000.0 : 0.0);
    return;
  }
  ensure_shapes(view);
  if (r.movement_diagnostics && (last_debug_time_ < 0.0 || now - last_debug_time_ >= DEBUG_INTERVAL_S)) {
    last_debug_time_ = now;
    print_debug(view, now);
  }

  double vx = 0.0, vy = 0.0;
  desired_velocity(view, dt, vx, vy);

  const double age =
      r.last_state_update_received_at ? std::max(0.0, now - *r.last_state_update_received_at) : 0.0;
  // Keys are ignored while a block runs. A new one needs a wanted velocity, a server state at most
  // 0.12 s old that shows the player standing, and a gap of at least 96 px, compared squared as
  // 9216.
  if (now < block_until_) {
    vx = vy = 0.0;
  } else if ((std::fabs(vx) > 0.01 || std::fabs(vy) > 0.01) && r.have_server_position &&
             r.last_state_update_received_at && age <= SERVER_BLOCK_MAX_AGE_S &&
             std::fabs(r.server_vx) <= 0.01 && std::fabs(r.server_vy) <= 0.01 &&
             distance_squared_fast(p.x, p.y, r.server_x, r.server_y) >=
                 SERVER_BLOCK_DISTANCE_PX * SERVER_BLOCK_DISTANCE_PX) {
    // The server stopped the player somewhere this client does not know of:
    // pushing on only grows the error. Start from where the server stands.
    vx = vy = 0.0;
    block_until_ = now + SERVER_BLOCK_S;
    ++counters_.blocks;
    snap(view, "block", distance(p.x, p.y, r.server_x, r.server_y), now, {});
    ++counters_.block_snaps;
  }

  if (r.enable_client_prediction) {
    // A one-second stall moves the player by 0.25 s of walking.
    const double step = std::min(dt, MAX_PREDICTION_DT_S);
    if (r.enable_client_collision_prediction) {
      const PredictedMove m =
          client_predict_move_no_slide(s, shapes_, p.x, p.y, vx, vy, step, PredictionTuning::from(r));
      p.x = m.x;
      p.y = m.y;
      // A blocked move becomes a stop for the rest of the frame: zero is sent, the player counts
      // as standing and the facing angle keeps its last value.
      if (m.blocked && (nonzero(vx) || nonzero(vy))) vx = vy = 0.0;
    } else if (std::isfinite(p.x + vx * step) && std::isfinite(p.y + vy * step)) {
      p.x += vx * step;
      p.y += vy * step;
    }
  }
  p.vx = vx;
  p.vy = vy;
  const bool moving = nonzero(vx) || nonzero(vy);

  if (view.requests() != nullptr) {
    const bool differs = !r.last_sent_vx || *r.last_sent_vx != vx || *r.last_sent_vy != vy;
    // Moves go out on the first frame, on a change and as a keepalive while walking. A standing
    // player sends nothing but the repeats of an unacknowledged stop.
    if (first_frame_ || differs || (moving && now - last_send_time_ >= r.move_keepalive_s)) {
      send(view, vx, vy, now);
    } else if (!moving) {
      resend_stop(view, now);
    }
  }
  first_frame_ = false;

  const int ping = view.requests() != nullptr ? view.requests()->ping_ms() : 0;
  const double rtt = ping > 0 ? ping / 1000.0 : 0.0;
  // Without a ping the previous values stay. At 80 ms the start grace is 0.04 + 0.04 = 0.08 s and
  // the stuck distance 16 px, raised to 24; at 200 ms they are 0.12 s (capped) and 40 px.
  if (ping > 0) {
    r.start_grace_seconds = std::clamp(rtt / 2.0 + 0.04, 0.06, 0.12);
    r.server_stuck_snap_distance_px = std::clamp(200.0 * rtt, 24.0, 64.0);
  }

  // Counting down comes before the two starts below, so a grace begun in this frame isn't
  // shortened by it.
  r.stop_grace_timer = std::max(0.0, r.stop_grace_timer - dt);
  r.start_grace_timer = std::max(0.0, r.start_grace_timer - dt);
  if (r.was_moving && !moving) r.stop_grace_timer = r.stop_grace_seconds;
  if (!r.was_moving && moving) r.start_grace_timer = r.start_grace_seconds;
  r.was_moving = moving;
  moving_ = moving;

  // Needs the updated moving_ and start grace, and runs before the camera is set so that a snap
  // doesn't leave the camera behind for a frame.
  reconcile(view, now, std::hypot(vx, vy), rtt);

  if (moving) p.facing_angle = std::atan2(vy, vx) * 180.0 / M_PI;
  s.chunks.camera_x = p.x;
  s.chunks.camera_y = p.y;
}

void MovementController::reconcile(GameView& view, double now, double speed, double rtt) {
  auto& s = view.state();
  auto& p = s.player;
  auto& r = s.reconciliation;
  // Without prediction this block doesn't move the player, so there is nothing of its own to
  // correct.
  if (!r.enable_client_prediction || !r.have_server_position) return;
  const double d2 = distance_squared_fast(p.x, p.y, r.server_x, r.server_y);
  // A missing timestamp counts as age 0. At speed 200, age 0.05 s and a round trip of 0.1 s, the
  // threshold is 30 px above its base.
  const double age =
      r.last_state_update_received_at ? std::max(0.0, now - *r.last_state_update_received_at) : 0.0;
  // The server's answer to a change comes a round trip later: the threshold
  // grows with it, or a slow link would snap back all the time.
  const double threshold = r.correction_snap_distance_px + speed * (age + rtt);
  // Stuck reports go stale: up to a 40 ms round trip the limit is 0.12 s, at 100 ms it is 0.15 s.
  const double stuck_age_limit = std::max(0.12, rtt / 2.0 + 0.1);
  const double stuck_distance = r.server_stuck_snap_distance_px;
  const double dist = std::sqrt(d2);
  // Stuck is tested first because its distance doesn't grow with speed. The start grace keeps a
  // walk that the server hasn't begun yet from looking stuck.
  if (moving_ && r.start_grace_timer <= 0.0 && age <= stuck_age_limit && r.server_stuck_ticks >= 2 &&
      d2 > stuck_distance * stuck_distance) {
    ++counters_.stuck_snaps;
    snap(view, "stuck", dist, now,
         fmt::format("SNAP(stuck) dist={:.1f}px stuck={} ping={:.1f}ms start_grace={:.2f}s", dist,
                     r.server_stuck_ticks, rtt * 1000.0, r.start_grace_seconds));
  } else if (moving_ && d2 > threshold * threshold) {
    ++counters_.diverge_snaps;
    snap(view, "diverge", dist, now,
         fmt::format("SNAP(diverge) dist={:.1f}px thr={:.1f}px ping={:.1f}ms moving=1", dist, threshold,
                     rtt * 1000.0));
  } else if (!moving_ && std::fabs(r.server_vx) <= 0.01 && std::fabs(r.server_vy) <= 0.01 &&
             standstill_seq_ && r.server_move_ack && *r.server_move_ack >= *standstill_seq_ &&
             d2 > SETTLE_DISTANCE_PX * SETTLE_DISTANCE_PX) {
    // Both stand and the server has applied the last stop: where it stands is
    // final, and an offset would otherwise stay until the next walk.
    ++counters_.settle_snaps;
    snap(view, "settle", dist, now, {});
  }
}

// Logs first and moves afterwards, so the line shows the predicted position that is being given
// up. The velocity stays as it is, and a walk goes on from the server's position. Callers count
// the snap themselves.
void MovementController::snap(GameView& view, const char* reason, double dist, double now,
                              const std::string& line) {
  auto& s = view.state();
  auto& p = s.player;
  const auto& r = s.reconciliation;
  if (r.movement_diagnostics && !line.empty()) log_(line);
  if (detailed_snaps_) {
    // A missing timestamp gives -1, printed as -1000ms.
    const double age = r.last_state_update_received_at ? now - *r.last_state_update_received_at : -1.0;
    const PredictionTuning tuning = PredictionTuning::from(r);
    // The collision flags are tested at the feet of the server's position, to show whether this
    // client would have let the player stand there.
    const double fx = r.server_x;
    const double fy = r.server_y - tuning.feet_offset;
    log_(fmt::format(
        "SNAP[{}] dist={:.1f}px age={:.0f}ms queue={} pred=({:.2f},{:.2f}) v=({:.2f},{:.2f}) "
        "server=({:.2f},{:.2f}) sv=({:.2f},{:.2f}) stuck={} col={} w={} r={}",
        reason, dist, age * 1000.0, view.inbox().queued(), p.x, p.y, p.vx, p.vy, r.server_x, r.server_y,
        r.server_vx, r.server_vy, r.server_stuck_ticks,
        client_point_collides(s, shapes_, fx, fy, tuning) ? 1 : 0, client_point_has_water(s, fx, fy) ? 1 : 0,
        client_point_collides_with_resources_expanded(s, shapes_, fx, fy, tuning.margin,
                                                      tuning.resource_radius)
            ? 1
            : 0));
  }
  p.x = r.server_x;
  p.y = r.server_y;
}

// Reads state without changing it. Update calls it before the keys are applied, so the line shows
// the position and velocity left by the previous frame, with the collision flags taken at the
// client's own feet.
void MovementController::print_debug(GameView& view, double now) {
  const auto& s = view.state();
  const auto& p = s.player;
  const auto& r = s.reconciliation;
  const PredictionTuning tuning = PredictionTuning::from(r);
  const double fx = p.x;
  const double fy = p.y - tuning.feet_offset;
  std::string server = "s=(n/a)";
  if (r.have_server_position) {
    const double dx = p.x - r.server_x;
    const double dy = p.y - r.server_y;
    server = fmt::format("s=({:.2f},{:.2f}) sv=({:.2f},{:.2f}) d=({:.2f},{:.2f}) |d|={:.2f}", r.server_x,
                         r.server_y, r.server_vx, r.server_vy, dx, dy, std::hypot(dx, dy));
  }
  const std::string age = r.last_state_update_received_at
                              ? fmt::format("{:.0f}ms", (now - *r.last_state_update_received_at) * 1000.0)
                              : std::string("n/a");
  log_(fmt::format(
      "DBG(move) c=({:.2f},{:.2f}) v=({:.2f},{:.2f}) {} age={} stuck={} stop_grace={:.2f} "
      "feet=({:.1f},{:.1f}) col={} w={} r={} look={:.1f} margin={:.1f}",
      p.x, p.y, p.vx, p.vy, server, age, r.server_stuck_ticks, r.stop_grace_timer, fx, fy,
      client_point_collides(s, shapes_, fx, fy, tuning) ? 1 : 0, client_point_has_water(s, fx, fy) ? 1 : 0,
      client_point_collides_with_resources_expanded(s, shapes_, fx, fy, tuning.margin, tuning.resource_radius)
          ? 1
          : 0,
      tuning.lookahead, tuning.margin));
}

}  // namespace morevanth
