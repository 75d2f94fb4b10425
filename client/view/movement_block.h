// The local player's movement, once per frame while the inventory panel is
// closed: the velocity from the held keys, the server block, prediction with
// the client's collision, sending `move`, the grace timers, reconciliation
// with the server's position, and the camera. Headless: the window's
// movement component only calls update() each frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "client/view/movement_prediction.h"
#include "client/view/movement_shapes.h"

namespace morevanth {

class GameView;
class ViewRequests;

// Keycodes of the movement keys as the window reports them (SDL keycodes).
namespace movement_keys {
inline constexpr std::int32_t W = 'w', A = 'a', S = 's', D = 'd';
inline constexpr std::int32_t RIGHT = 0x4000004F, LEFT = 0x40000050, DOWN = 0x40000051, UP = 0x40000052;
}  // namespace movement_keys

// Snaps by reason, for diagnostics and tests.
struct MovementCounters {
  int stuck_snaps = 0;
  int diverge_snaps = 0;
  int block_snaps = 0;   // the server block started far from the server's position
  int settle_snaps = 0;  // standing, the stop acknowledged, the server elsewhere
  int blocks = 0;
  int stop_resends = 0;
  int moves_sent = 0;
};

// Where the block's diagnostics go (the console by default).
using MovementLog = std::function<void(const std::string&)>;

class MovementController {
 public:
  // A diagonal keeps its direction this long after one of its keys is released.
  static constexpr double DIAGONAL_RELEASE_GRACE_S = 0.08;
  // Frames longer than this are predicted as this long: after a stall the
  // player must not tunnel through thin obstacles.
  static constexpr double MAX_PREDICTION_DT_S = 0.25;
  static constexpr double SERVER_BLOCK_S = 0.18;
  static constexpr double SERVER_BLOCK_DISTANCE_PX = 96.0;
  static constexpr double SERVER_BLOCK_MAX_AGE_S = 0.12;
  // A stop goes out again this often until the server acknowledges it, at
  // most this many times: a lost stop would otherwise leave the server walking
  // and the two positions apart until the next repeat came through, and the
  // acknowledgement takes a round trip to arrive.
  static constexpr double STOP_RESEND_S = 0.05;
  static constexpr int MAX_STOP_RESENDS = 12;
  // A standing player whose stop the server has applied follows the server
  // once they differ by more than this.
  static constexpr double SETTLE_DISTANCE_PX = 2.0;
  static constexpr double DEBUG_INTERVAL_S = 0.25;

  MovementController();

  // Runs the block for one frame. `now` is monotonic seconds; `requests` may be
  // null (no transport: nothing is sent).
  void update(GameView& view, double dt, double now);
  // Zero velocity now and tell the server, when the last velocity sent was
  // not zero (opening a panel while walking, for instance).
  void request_stop(GameView& view, double now);

  // The collision outlines; reloaded by update() when the biome assets change.
  MovementShapes& shapes() { return shapes_; }
  const MovementShapes& shapes() const { return shapes_; }
  // Assets folder the outlines are read from (the runtime root's "assets" by default).
  void set_assets_dir(std::filesystem::path dir);
  void set_log(MovementLog log) { log_ = std::move(log); }
  // Detailed snap lines (MOREVANTH_LOG_SNAPS); read from the environment at construction.
  void set_detailed_snap_log(bool on) { detailed_snaps_ = on; }
  const MovementCounters& counters() const { return counters_; }
  bool moving() const { return moving_; }

 private:
  void ensure_shapes(GameView& view);
  void desired_velocity(GameView& view, double dt, double& vx, double& vy);
  void send(GameView& view, double vx, double vy, double now);
  void resend_stop(GameView& view, double now);
  void reconcile(GameView& view, double now, double speed, double rtt);
  void snap(GameView& view, const char* reason, double dist, double now, const std::string& detail);
  void print_debug(GameView& view, double now);

  MovementShapes shapes_;
  std::filesystem::path assets_dir_;
  bool building_loaded_ = false;
  MovementLog log_;
  bool detailed_snaps_ = false;
  MovementCounters counters_;

  bool first_frame_ = true;
  bool was_diagonal_ = false;
  int remembered_h_ = 0, remembered_v_ = 0;
  double diagonal_grace_timer_ = 0.0;
  double block_until_ = -1.0;
  double last_send_time_ = -1.0;
  std::optional<std::int64_t> stop_seq_;        // the stop still to be acknowledged
  std::optional<std::int64_t> standstill_seq_;  // the first stop of the current standstill
  int stop_resends_ = 0;
  bool moving_ = false;
  double last_debug_time_ = -1.0;
};

}  // namespace morevanth
