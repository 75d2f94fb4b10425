// The movement block against the real server program, with the network
// condition simulator between them in both directions (delay, jitter that
// reorders datagrams but not the stream, and loss of the datagram traffic:
// moves out, players_update in). A scripted
// walk with sudden stops and starts, pushes into a wall and a tree, the
// inventory opened mid-walk and a switch down and up between the layers;
// after every stop, client and server agree within 4 px half a second later,
// nothing snaps in the open and the player can always walk on.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "client/network/net_sim.h"
#include "client/view/game_view.h"
#include "client/view/movement_block.h"
#include "client_net/client_harness.h"
#include "shared/constants.h"
#include "support/server_process.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace movement_keys;

struct Condition {
  int rtt_ms;
  double loss;
};

// Both directions of the game's traffic through the simulator: each way takes
// half the round trip (with a tenth of it as jitter, so datagrams reorder);
// only what travels as datagrams is lost.
class SimulatedLink final : public ViewRequests {
 public:
  SimulatedLink(testing::ClientRun& run, Condition c)
      : run_(run),
        rtt_ms_(c.rtt_ms),
        sim_(NetSimConfig{c.rtt_ms / 2.0, c.rtt_ms / 10.0, c.rtt_ms / 2.0, c.rtt_ms / 10.0, c.loss, c.loss},
             1234) {}

  // Any thread: a message from the server.
  void from_server(Map m) {
    std::lock_guard lock(mutex_);
    auto release = Clock::now() + sim_.incoming_delay();
    if (m.get_str("type") == "players_update") {
      if (sim_.drop_incoming(m)) return;
    } else {
      // The stream keeps its order whatever the jitter.
      release = std::max(release, last_stream_release_);
      last_stream_release_ = release;
    }
    incoming_.push(release, std::move(m));
  }
  // Main thread: hands over what is due in both directions.
  void pump(GameView& view) {
    std::vector<Map> in, out;
    {
      std::lock_guard lock(mutex_);
      in = incoming_.take_due(Clock::now());
      out = outgoing_.take_due(Clock::now());
    }
    for (Map& m : in) view.on_network_message(std::move(m));
    for (Map& m : out) run_.client().enqueue(std::move(m));  // a move goes out as a datagram
  }

  bool connected() const override { return run_.client().connected(); }
  std::int64_t player_id() const override { return run_.client().player_id(); }
  std::string username() const override { return run_.client().username(); }
  void send_move(double vx, double vy) override {
    Map move{{"type", "move"}, {"vx", vx}, {"vy", vy}, {"move_seq", ++seq_}, {"player_id", player_id()}};
    std::lock_guard lock(mutex_);
    if (sim_.drop_outgoing(move)) return;
    outgoing_.push(Clock::now() + sim_.outgoing_delay(), std::move(move));
  }
  std::int64_t last_move_seq() const override { return seq_; }
  int ping_ms() const override { return rtt_ms_; }  // what a ping over this link measures
  void request_chunks(std::vector<std::string> keys, std::int64_t layer_id) override {
    run_.client().send_chunk_request(std::move(keys), static_cast<int>(layer_id));
  }

 private:
  testing::ClientRun& run_;
  int rtt_ms_;
  std::mutex mutex_;
  NetSim sim_;
  DelayedMessages incoming_, outgoing_;
  Clock::time_point last_stream_release_{};
  std::int64_t seq_ = 0;
};

class ClosedLoop : public ::testing::TestWithParam<Condition> {
 protected:
  static void SetUpTestSuite() {
    // Every snap is logged with its cause; the log is printed only when a check fails.
    ::setenv("MOREVANTH_LOG_SNAPS", "1", 1);
    dir_ = new testing::TempDir();
    server_ = new testing::ServerProcess(dir_->path());
    ASSERT_TRUE(server_->start({"--new-world", "--seed", "abc"})) << server_->log();
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(server_->stop(), 0);
    delete server_;
    delete dir_;
  }

  void SetUp() override {
    const Condition c = GetParam();
    link_ = std::make_unique<SimulatedLink>(run_, c);
    GameViewDeps deps;
    deps.requests = link_.get();
    view_ = std::make_unique<GameView>(std::move(deps));
    run_.client().set_message_callback([this](Map m) { link_->from_server(std::move(m)); });
    run_.start(server_->port(),
               "walker" + std::to_string(c.rtt_ms) + "_" + std::to_string(int(c.loss * 100)));
    ASSERT_EQ(run_.connected(10s), true) << server_->log();
    controller_.set_log([this](const std::string& line) { log_.push_back(line); });
    view_->state().reconciliation.movement_diagnostics = true;  // position lines for the trail
    controller_.set_assets_dir(std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets");
    // Ready once the UDP channel is bound, the chunks underfoot are here and
    // the server has reported the player.
    ASSERT_TRUE(run_for(15.0, [&] {
      const auto& s = view_->state();
      const ChunkKey key{0, static_cast<std::int64_t>(std::floor(s.player.x / CHUNK_PIXELS)),
                         static_cast<std::int64_t>(std::floor(s.player.y / CHUNK_PIXELS))};
      return run_.client().udp_ready() && s.reconciliation.have_server_position &&
             s.chunks.loaded_chunks.contains(key);
    })) << server_->log();
    run_for(0.3);
  }
  void TearDown() override {
    if (HasFailure()) print_trail();
    run_.stop();
  }
  // What a failure needs to be understood from a CI log, whose end is what
  // gets read: the end of the server's log, the last movement lines, where
  // both sides stood with the counters, and the failed checks again.
  void print_trail() const {
    const std::string server_log = server_->log();
    std::printf("[trail] server log, last 1500 bytes:\n%s\n",
                server_log.substr(server_log.size() > 1500 ? server_log.size() - 1500 : 0).c_str());
    // The first lines (how the walk began) and the last (how it ended).
    const std::size_t from = log_.size() > 50 ? log_.size() - 40 : 10;
    for (std::size_t i = 0; i < std::min<std::size_t>(10, log_.size()); ++i)
      std::printf("[trail] %s\n", log_[i].c_str());
    if (from > 10) std::printf("[trail] ...\n");
    for (std::size_t i = from; i < log_.size(); ++i) std::printf("[trail] %s\n", log_[i].c_str());
    const auto& k = controller_.counters();
    const auto& r = view_->state().reconciliation;
    std::printf(
        "[trail] client (%.1f, %.1f) server (%.1f, %.1f) layer %d; snaps stuck %d diverge %d block %d "
        "settle %d; %d stop repeats, %d moves sent; %d frames over 0.1 s, worst %.3f s\n",
        x(), y(), r.server_x, r.server_y, static_cast<int>(view_->state().connection.layer()), k.stuck_snaps,
        k.diverge_snaps, k.block_snaps, k.settle_snaps, k.stop_resends, k.moves_sent, long_frames_,
        worst_frame_s_);
    const auto& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
      const auto& part = result.GetTestPartResult(i);
      if (part.failed()) std::printf("[trail] failed at line %d: %s\n", part.line_number(), part.message());
    }
  }

  // Frames at 60 per second of real time until `until` holds or time is up.
  bool run_for(double seconds, const std::function<bool()>& until = {}) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      const auto start = Clock::now();
      link_->pump(*view_);
      view_->drain_network_messages();
      view_->manage_chunks();
      const double now = view_->monotonic_now();
      const double dt = last_ < 0.0 ? 1.0 / 60.0 : now - last_;
      last_ = now;
      worst_frame_s_ = std::max(worst_frame_s_, dt);
      if (dt > 0.1) ++long_frames_;
      lost_s_ += std::max(0.0, dt - 0.05);
      controller_.update(*view_, dt, now);
      if (until && until()) return true;
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    }
    return !until;
  }
  void hold(std::initializer_list<std::int32_t> keys) {
    auto& pressed = view_->state().input.keys_pressed;
    pressed.clear();
    pressed.insert(keys.begin(), keys.end());
  }
  double x() const { return view_->state().player.x; }
  double y() const { return view_->state().player.y; }
  double gap() const {
    const auto& r = view_->state().reconciliation;
    return std::hypot(x() - r.server_x, y() - r.server_y);
  }
  int open_snaps() const {
    const auto& k = controller_.counters();
    return k.stuck_snaps + k.diverge_snaps + k.block_snaps;
  }
  // Half a second of frames, after which both sides must agree. A test
  // process starved of the CPU had less than that: the time its long frames
  // lost is given back (2 s at most), so only a loaded machine waits longer.
  bool agree_after_half_a_second() {
    const double lost_before = lost_s_;
    run_for(0.5);
    double given = 0.0;
    while (gap() > 4.0 && given < 2.0 && lost_s_ - lost_before > given) {
      const double more = std::min(2.0, lost_s_ - lost_before) - given;
      given += more;
      run_for(more, [&] { return gap() <= 4.0; });
    }
    return gap() <= 4.0;
  }
  // Releases every key; half a second later both sides must agree.
  void stop_and_check(const std::string& what) {
    hold({});
    EXPECT_TRUE(agree_after_half_a_second())
        << what << ": " << gap() << " px apart at (" << x() << ", " << y() << ")";
    ++stops_;
  }
  // A walk of `seconds` with the keys held: returns the distance covered.
  double walk(std::initializer_list<std::int32_t> keys, double seconds) {
    const double x0 = x(), y0 = y();
    hold(keys);
    run_for(seconds);
    return std::hypot(x() - x0, y() - y0);
  }
  // The axis key pointing from the player towards (tx, ty) along the larger offset.
  // Never frozen: in one of the four directions the player walks on.
  void check_not_frozen(const std::string& what) {
    double best = 0.0;
    for (std::int32_t k : {D, A, W, S}) {
      best = std::max(best, walk({k}, 0.25));
      stop_and_check(what + " (walking on)");
      if (best > 30.0) break;
    }
    EXPECT_GT(best, 30.0) << what;
  }

  static testing::TempDir* dir_;
  static testing::ServerProcess* server_;
  testing::ClientRun run_;
  std::unique_ptr<SimulatedLink> link_;
  std::unique_ptr<GameView> view_;
  MovementController controller_;
  std::vector<std::string> log_;
  double last_ = -1.0;
  double worst_frame_s_ = 0.0;  // a loaded machine shows here
  int long_frames_ = 0;
  double lost_s_ = 0.0;  // what frames over 50 ms took beyond that
  int stops_ = 0;
};

testing::TempDir* ClosedLoop::dir_ = nullptr;
testing::ServerProcess* ClosedLoop::server_ = nullptr;

TEST_P(ClosedLoop, WalkStopPushAndSwitchLayersStayInAgreement) {
  // Sudden stops and starts in the open.
  const int before = open_snaps();
  const int long_frames_before = long_frames_;
  EXPECT_GT(walk({D}, 0.6), 60.0);
  stop_and_check("after a walk east");
  walk({A}, 0.1);
  hold({});
  run_for(0.05);
  walk({A}, 0.15);
  hold({});
  run_for(0.1);
  walk({W, A}, 0.3);
  stop_and_check("after taps and a diagonal");
  walk({S}, 0.25);
  stop_and_check("after a walk south");
  // A frame over 0.1 s can hold back the walk's keep-alive past the server's
  // 0.25 s movement timeout, and the server rightly stops the player: a snap
  // is then the client doing its job. Without such a frame none is allowed.
  if (long_frames_ == long_frames_before) {
    EXPECT_EQ(open_snaps(), before) << "snapped in the open";
  } else {
    std::printf("[closed loop] %d frames over 0.1 s while walking in the open: snaps not judged\n",
                long_frames_ - long_frames_before);
  }

  // The inventory opened mid-walk: the walk stops with the keys still held.
  hold({D});
  run_for(0.3);
  view_->state().panels.inventory_open = true;
  EXPECT_TRUE(agree_after_half_a_second()) << "with the inventory open: " << gap() << " px apart";
  view_->state().panels.inventory_open = false;
  stop_and_check("after the inventory");

  // A wall three tiles east: walk into it and push on.
  run_.client().send_chat("/give building_brick_wall 3");
  run_for(0.8);
  // The feet in the middle of their tile row: a wall tile blocks only 5 px
  // inside its edges, and feet near a row's edge would pass its corner.
  const double row_middle_y = std::floor((y() - PLAYER_FEET_OFFSET_Y) / TILE_SIZE) * TILE_SIZE +
                              TILE_SIZE / 2.0 + PLAYER_FEET_OFFSET_Y;
  // A step this short can be lost whole on a lossy link (the server then
  // rightly settles the player back), or its stop, and the server walks on
  // for a moment: step again until both sides stand well inside the row (the
  // feet more than 5 px from its edges).
  for (int attempt = 0; attempt < 5 && std::fabs(y() - row_middle_y) > 8.0; ++attempt) {
    run_for(2.0, [&] {
      hold({y() < row_middle_y - 2 ? W : (y() > row_middle_y + 2 ? S : 0)});
      return std::fabs(y() - row_middle_y) <= 2.0;
    });
    stop_and_check("in the middle of a tile row");
  }
  ASSERT_LE(std::fabs(y() - row_middle_y), 8.0) << "never stood inside a tile row";
  const double wall_x = (std::floor(x() / TILE_SIZE) + 3) * TILE_SIZE + TILE_SIZE / 2.0;
  const double feet_y = y() - PLAYER_FEET_OFFSET_Y;
  const double wall_y = std::floor(feet_y / TILE_SIZE) * TILE_SIZE + TILE_SIZE / 2.0;
  run_.client().send_place_tile(wall_x, wall_y, "wall", "building_brick_wall");
  ASSERT_TRUE(run_for(3.0, [&] {
    const auto& chunks = view_->state().chunks.loaded_chunks;
    const auto tx = static_cast<long long>(std::floor(wall_x / TILE_SIZE));
    const auto ty = static_cast<long long>(std::floor(wall_y / TILE_SIZE));
    const auto it = chunks.find(ChunkKey{0, floor_div(tx, CHUNK_SIZE), floor_div(ty, CHUNK_SIZE)});
    return it != chunks.end() &&
           it->second.wall_tile(static_cast<int>(tx - floor_div(tx, CHUNK_SIZE) * CHUNK_SIZE),
                                static_cast<int>(ty - floor_div(ty, CHUNK_SIZE) * CHUNK_SIZE)) != 0;
  })) << "the wall never arrived";
  walk({D}, 1.2);
  // The server lets a player press 5 px into an outline; never further.
  EXPECT_LT(x(), wall_x - TILE_SIZE / 2.0 + SERVER_COLLISION_INSET_PX) << "walked into the wall";
  stop_and_check("pushed into a wall");
  check_not_frozen("beside the wall");

  // The nearest tree: line up with its trunk, then push into it.
  std::optional<std::pair<double, double>> tree;
  double best = 1e18;
  for (const auto& [id, e] : view_->state().world.resource_entities) {
    if (e->get_str("resource_type") != "tree") continue;
    const double d = std::hypot(e->get_number("x") - x(), e->get_number("y") - y());
    if (d < best) {
      best = d;
      tree = {e->get_number("x"), e->get_number("y")};
    }
  }
  if (tree && best < 900.0) {
    // The trunk stands about 78 px below the tree's centre; the feet 30 px below the player.
    const double target_y = tree->second - 78.0 + PLAYER_FEET_OFFSET_Y - 40.0;
    run_for(3.0, [&] {
      hold({y() < target_y - 2 ? W : (y() > target_y + 2 ? S : 0)});
      return std::fabs(y() - target_y) <= 2.0 || view_->state().player.vy == 0.0;
    });
    run_for(4.0, [&] {
      hold({x() < tree->first - 2 ? D : (x() > tree->first + 2 ? A : 0)});
      return std::fabs(x() - tree->first) <= 2.0 || view_->state().player.vx == 0.0;
    });
    stop_and_check("lined up with a tree");
    walk({W}, 1.0);
    stop_and_check("pushed into a tree");
    check_not_frozen("beside the tree");
  } else {
    std::map<std::string, int> kinds;
    for (const auto& [id, e] : view_->state().world.resource_entities) ++kinds[e->get_str("resource_type")];
    std::string seen;
    for (const auto& [kind, n] : kinds) seen += " " + kind + "=" + std::to_string(n);
    ADD_FAILURE() << "no tree within 900 px of the spawn (nearest " << best << " px; resources held:" << seen
                  << ")";
  }

  // Down the layers and back up.
  for (int layer : {1, 0}) {
    // The switch is refused where the other layer is not standable: step on and ask again.
    bool switched = false;
    for (int attempt = 0; attempt < 6 && !switched; ++attempt) {
      if (attempt > 0) {
        walk({attempt % 2 == 0 ? D : S}, 0.3);
        stop_and_check("before asking to switch again");
      }
      run_.client().send_chat("/layer " + std::to_string(layer));
      switched = run_for(2.0, [&] { return view_->state().connection.layer() == layer; });
    }
    ASSERT_TRUE(switched) << "no switch to layer " << layer;
    stop_and_check("after switching to layer " + std::to_string(layer));
    check_not_frozen("on layer " + std::to_string(layer));
  }
  const auto& k = controller_.counters();
  RecordProperty("stops", stops_);
  RecordProperty("settle_snaps", k.settle_snaps);
  RecordProperty("stop_resends", k.stop_resends);
  std::printf(
      "[closed loop] rtt %d ms loss %.0f%%: %d stops, snaps stuck %d diverge %d block %d settle %d, "
      "%d stop repeats, %d moves sent\n",
      GetParam().rtt_ms, GetParam().loss * 100, stops_, k.stuck_snaps, k.diverge_snaps, k.block_snaps,
      k.settle_snaps, k.stop_resends, k.moves_sent);
}

INSTANTIATE_TEST_SUITE_P(Conditions, ClosedLoop,
                         ::testing::Values(Condition{0, 0.0}, Condition{100, 0.0}, Condition{250, 0.0},
                                           Condition{0, 0.1}, Condition{100, 0.1}, Condition{250, 0.1}),
                         [](const auto& info) {
                           return "rtt" + std::to_string(info.param.rtt_ms) + "_loss" +
                                  std::to_string(static_cast<int>(info.param.loss * 100));
                         });

}  // namespace
}  // namespace morevanth
