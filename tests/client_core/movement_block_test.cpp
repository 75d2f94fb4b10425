// The movement block with a hand-driven clock: velocity from the held keys,
// the diagonal release grace, send pacing and stop repeats, the server block,
// stuck and divergence snaps, the settle after a stop, the layer switch,
// opening the inventory mid-walk and the limits on frame time and positions.
#include "client/view/movement_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client_core/view_fixture.h"
#include "shared/geometry.h"

namespace morevanth {
namespace {

using namespace movement_keys;
using testing::ViewFixture;

constexpr double kDiag = 200.0 * DIAGONAL_FACTOR;

// A view, the block and a hand-driven clock.
struct Harness {
  ViewFixture f;
  MovementController c;
  std::vector<std::string> lines;

  Harness() {
    c.set_assets_dir(std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets");
    c.set_log([this](const std::string& l) { lines.push_back(l); });
    c.set_detailed_snap_log(false);
    f.apply(testing::welcome(0.0, 0.0));
    // The first own snapshot after the welcome is taken as it is; the cases
    // below begin after it.
    server_at(0.0, 0.0);
  }
  void frame(double dt = 1.0 / 60.0) {
    f.mono += dt;
    c.update(f.view, dt, f.mono);
  }
  void hold(std::initializer_list<std::int32_t> keys) {
    f.s().input.keys_pressed.clear();
    f.s().input.keys_pressed.insert(keys.begin(), keys.end());
  }
  // The server's view of the local player, as a players_update brings it.
  void server_at(double x, double y, double vx = 0.0, double vy = 0.0, std::optional<std::int64_t> ack = {}) {
    Map p = testing::player(7, x, y);
    p.set("vx", vx);
    p.set("vy", vy);
    if (ack) p.set("move_ack", *ack);
    f.apply(Map{{"type", "players_update"}, {"players", Array{Value(std::move(p))}}});
  }
  std::int64_t seq() const { return f.requests.last_move_seq(); }
  const auto& moves() const { return f.requests.moves; }
  double px() { return f.s().player.x; }
  double py() { return f.s().player.y; }
};

struct Block : ::testing::Test, Harness {};

TEST_F(Block, VelocityFromTheHeldKeys) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> keys;
    double vx, vy;
  };
  const std::vector<Case> cases = {
      {"none", {}, 0, 0},
      {"D", {D}, 200, 0},
      {"Left arrow", {LEFT}, -200, 0},
      {"W", {W}, 0, 200},
      {"Down arrow", {DOWN}, 0, -200},
      {"W and D", {W, D}, kDiag, kDiag},
      {"Up and Left arrows", {UP, LEFT}, -kDiag, kDiag},
      {"S and A", {S, A}, -kDiag, -kDiag},
      {"A and D cancel", {A, D}, 0, 0},
      {"W, S and D", {W, S, D}, 200, 0},
      {"D and Right arrow", {D, RIGHT}, 200, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ViewFixture g;
    MovementController m;
    m.set_log([](const std::string&) {});
    g.apply(testing::welcome(0.0, 0.0));
    g.s().input.keys_pressed.insert(k.keys.begin(), k.keys.end());
    g.mono += 0.01;
    m.update(g.view, 0.01, g.mono);
    EXPECT_DOUBLE_EQ(g.s().player.vx, k.vx);
    EXPECT_DOUBLE_EQ(g.s().player.vy, k.vy);
    EXPECT_NEAR(g.s().player.x, k.vx * 0.01, 1e-9);
    EXPECT_NEAR(g.s().player.y, k.vy * 0.01, 1e-9);
    ASSERT_FALSE(g.requests.moves.empty());
    EXPECT_EQ(g.requests.moves.back(), std::make_pair(k.vx, k.vy));
    // About 141.42 px/s on each axis, still 200 px/s in all.
    EXPECT_NEAR(std::hypot(g.s().player.vx, g.s().player.vy), k.vx == 0 && k.vy == 0 ? 0.0 : 200.0, 1e-9);
  }
}

TEST_F(Block, NoMovementWhileDeadDrillingChattingOrTyping) {
  struct Case {
    const char* name;
    void (*set)(GameViewState&);
  };
  const Case cases[] = {
      {"dead", [](GameViewState& s) { s.player.is_dead = true; }},
      {"drill lock", [](GameViewState& s) { s.input.drill_locked = true; }},
      {"chat open", [](GameViewState& s) { s.chat.active = true; }},
      {"text field", [](GameViewState& s) { s.input.text_input_active = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ViewFixture g;
    MovementController m;
    g.apply(testing::welcome(5.0, 5.0));
    g.s().input.keys_pressed = {W, D};
    k.set(g.s());
    for (int i = 0; i < 10; ++i) {
      g.mono += 0.02;
      m.update(g.view, 0.02, g.mono);
    }
    EXPECT_EQ(g.s().player.x, 5.0);
    EXPECT_EQ(g.s().player.y, 5.0);
    // One zero velocity on the first frame, nothing that moves.
    for (const auto& mv : g.requests.moves) EXPECT_EQ(mv, std::make_pair(0.0, 0.0));
  }
}

TEST_F(Block, ReleasingOneKeyOfADiagonalKeepsItFor80Milliseconds) {
  hold({W, D});
  for (int i = 0; i < 3; ++i) frame(0.02);
  hold({W});  // D released a moment before W
  frame(0.02);
  EXPECT_DOUBLE_EQ(f.s().player.vx, kDiag);
  frame(0.02);
  frame(0.02);
  frame(0.02);  // 0.06 s of grace counted down after the frame that started it
  EXPECT_DOUBLE_EQ(f.s().player.vx, kDiag);
  frame(0.03);
  EXPECT_DOUBLE_EQ(f.s().player.vx, 0.0);
  EXPECT_DOUBLE_EQ(f.s().player.vy, 200.0);
  // Both released together: the player stops at once.
  hold({W, D});
  frame(0.02);
  hold({});
  frame(0.02);
  EXPECT_DOUBLE_EQ(f.s().player.vx, 0.0);
  EXPECT_DOUBLE_EQ(f.s().player.vy, 0.0);
}

TEST_F(Block, MoveIsSentOnEveryChangeAndEvery120MillisecondsWhileMoving) {
  frame();
  ASSERT_EQ(moves().size(), 1u);  // the first frame says "standing"
  frame();
  EXPECT_EQ(moves().size(), 1u);  // a standing player sends nothing more
  hold({D});
  std::vector<double> sent_at;
  std::size_t seen = moves().size();
  for (int i = 0; i < 60; ++i) {
    frame();
    if (moves().size() > seen) sent_at.push_back(f.mono);
    seen = moves().size();
  }
  ASSERT_GE(sent_at.size(), 8u);
  for (std::size_t i = 1; i < sent_at.size(); ++i) {
    EXPECT_GE(sent_at[i] - sent_at[i - 1], 0.12 - 1e-9);
    EXPECT_LE(sent_at[i] - sent_at[i - 1], 0.12 + 1.0 / 60.0 + 1e-9);  // below the server's 0.25 s time-out
  }
  hold({W, D});
  frame();
  EXPECT_EQ(moves().back(), std::make_pair(kDiag, kDiag));
}

TEST_F(Block, AStopIsRepeatedUntilTheServerHasAppliedItAtMostTwelveTimes) {
  hold({D});
  frame();
  hold({});
  frame();
  const std::int64_t stop = seq();
  EXPECT_EQ(moves().back(), std::make_pair(0.0, 0.0));
  // Never acknowledged: twelve repeats 0.05 s apart, then silence.
  for (int i = 0; i < 120; ++i) frame(0.02);
  EXPECT_EQ(seq(), stop + 12);
  for (std::int64_t i = stop; i < seq(); ++i) EXPECT_EQ(moves()[i], std::make_pair(0.0, 0.0));
  EXPECT_EQ(c.counters().stop_resends, 12);

  // Acknowledged after the second repeat: no more.
  hold({A});
  frame();
  hold({});
  frame();
  const std::int64_t stop2 = seq();
  for (int i = 0; i < 5; ++i) frame(0.025);
  EXPECT_EQ(seq(), stop2 + 2);
  server_at(px(), py(), 0, 0, stop2);  // the first stop arrived after all
  for (int i = 0; i < 60; ++i) frame(0.02);
  EXPECT_EQ(seq(), stop2 + 2);
}

TEST_F(Block, OpeningTheInventoryWhileWalkingStopsTheWalk) {
  hold({D});
  for (int i = 0; i < 10; ++i) frame();
  const double x = px();
  f.s().panels.inventory_open = true;
  frame();
  EXPECT_EQ(moves().back(), std::make_pair(0.0, 0.0));
  EXPECT_EQ(f.s().player.vx, 0.0);
  const std::int64_t stop = seq();
  for (int i = 0; i < 30; ++i) frame(0.02);
  EXPECT_EQ(px(), x);      // the keys are still held; nothing moves while the panel is open
  EXPECT_GT(seq(), stop);  // the stop is repeated until acknowledged
  for (std::int64_t i = stop; i < seq(); ++i) EXPECT_EQ(moves()[i], std::make_pair(0.0, 0.0));
  // The helper the panels call does the same on its own.
  f.s().panels.inventory_open = false;
  frame();
  EXPECT_GT(f.s().player.vx, 0.0);
  c.request_stop(f.view, f.mono);
  EXPECT_EQ(moves().back(), std::make_pair(0.0, 0.0));
  EXPECT_EQ(f.s().player.vx, 0.0);
}

TEST_F(Block, TheServerStandingFarAwayBlocksPushingFor180Milliseconds) {
  hold({D});
  frame();
  server_at(100.0, 0.0);  // standing 100 px away, snapshot fresh
  frame(0.01);
  EXPECT_EQ(f.s().player.vx, 0.0);
  EXPECT_EQ(c.counters().blocks, 1);
  // The block starts from where the server stands.
  EXPECT_EQ(px(), 100.0);
  for (int i = 0; i < 16; ++i) {
    frame(0.01);
    EXPECT_EQ(f.s().player.vx, 0.0) << i;
  }
  frame(0.01);
  frame(0.01);
  frame(0.01);
  EXPECT_EQ(f.s().player.vx, 200.0);
  // An old snapshot or a moving server does not block.
  Harness fresh;
  fresh.hold({D});
  fresh.frame();
  fresh.server_at(100.0, 0.0, 200.0, 0.0);
  fresh.frame(0.01);
  EXPECT_EQ(fresh.f.s().player.vx, 200.0);
}

TEST_F(Block, StuckTicksCountOnlyOnceTheServerHasAppliedTheVelocity) {
  f.s().reconciliation.movement_diagnostics = true;
  hold({D});
  frame();
  const std::int64_t start = seq();
  // The server still walks an older velocity and stands: not this walk's doing.
  for (int i = 0; i < 6; ++i) {
    server_at(0.0, 0.0, 200, 0, start - 1);
    frame(0.05);
  }
  EXPECT_EQ(f.s().reconciliation.server_stuck_ticks, 0);
  // It has applied this walk but holds no velocity (a keep-alive was lost and
  // it waits for input): not stuck either.
  for (int i = 0; i < 2; ++i) {
    server_at(0.0, 0.0, 0, 0, start);
    frame(0.01);
  }
  EXPECT_EQ(f.s().reconciliation.server_stuck_ticks, 0);
  EXPECT_EQ(c.counters().stuck_snaps, 0);
  // It walks this velocity and does not move: stuck, and the client is far on.
  server_at(0.0, 0.0, 200, 0, start);
  frame(0.05);
  EXPECT_EQ(c.counters().stuck_snaps, 0);  // one unchanged snapshot is not enough
  server_at(0.0, 0.0, 200, 0, start);
  EXPECT_EQ(f.s().reconciliation.server_stuck_ticks, 2);
  frame(0.05);
  EXPECT_EQ(c.counters().stuck_snaps, 1);
  EXPECT_EQ(px(), 0.0);  // back at the server's spot
  bool logged = false;
  for (const auto& l : lines) logged = logged || l.rfind("SNAP(stuck) dist=", 0) == 0;
  EXPECT_TRUE(logged);
}

TEST_F(Block, DivergenceThresholdGrowsWithSpeedAgeAndRoundTrip) {
  struct Case {
    int ping_ms;
    double offset;
    bool snaps;
  };
  for (const Case& k :
       {Case{0, 110, false}, Case{0, 130, true}, Case{600, 230, false}, Case{600, 250, true}}) {
    SCOPED_TRACE(std::to_string(k.ping_ms) + " ms, " + std::to_string(k.offset) + " px");
    Harness b;
    b.f.requests.ping = k.ping_ms;
    b.hold({D});
    b.frame(0.001);
    b.server_at(b.px() - k.offset, 0.0, 200.0, 0.0);
    b.frame(0.001);
    EXPECT_EQ(b.c.counters().diverge_snaps, k.snaps ? 1 : 0);
  }
}

TEST_F(Block, AStandingPlayerFollowsTheServerOnlyOnceItsStopIsApplied) {
  hold({D});
  frame();
  hold({});
  frame();
  const std::int64_t stop = seq();
  server_at(px() + 50.0, 0.0, 0, 0, stop - 1);  // standing 50 px off, the stop not yet seen
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_NE(px(), f.s().reconciliation.server_x);
  EXPECT_EQ(c.counters().settle_snaps, 0);
  server_at(f.s().reconciliation.server_x, 0.0, 0, 0, stop);
  frame();
  EXPECT_EQ(px(), f.s().reconciliation.server_x);
  EXPECT_EQ(c.counters().settle_snaps, 1);
  // Within 2 px nothing happens.
  f.s().player.x += 1.5;
  frame();
  EXPECT_EQ(c.counters().settle_snaps, 1);
}

TEST_F(Block, TheFirstOwnSnapshotAfterTheWelcomeIsTakenAsItIs) {
  // The server may have moved the player since it wrote the welcome.
  Harness h;
  h.f.apply(testing::welcome(0.0, 0.0));
  h.hold({D});
  h.frame();
  h.server_at(150.0, -40.0);
  EXPECT_EQ(h.px(), 150.0);
  EXPECT_EQ(h.py(), -40.0);
  h.frame();
  h.server_at(150.0, -40.0);  // later ones go through reconciliation
  EXPECT_NE(h.px(), 150.0);
}

TEST_F(Block, TheFirstOwnSnapshotAfterALayerSwitchIsTakenAsItIs) {
  server_at(0.0, 0.0);
  f.view.apply_layer_change(1);
  Array entities{Value(testing::player(7, 30.0, 12.0, 1))};
  f.apply(testing::state_update(std::move(entities)));
  EXPECT_EQ(px(), 30.0);
  EXPECT_EQ(py(), 12.0);
  // Only the first: later snapshots go through reconciliation again.
  hold({D});
  frame();
  server_at(40.0, 12.0, 200, 0);
  EXPECT_NE(px(), 40.0);
}

TEST_F(Block, GraceAndStuckDistanceFollowThePing) {
  struct Case {
    int ping;
    double grace, distance;
  };
  for (const Case& k : {Case{0, 0.1, 32}, Case{20, 0.06, 24}, Case{100, 0.09, 24}, Case{200, 0.12, 40},
                        Case{400, 0.12, 64}}) {
    SCOPED_TRACE(k.ping);
    Harness b;
    b.f.requests.ping = k.ping;
    b.frame();
    EXPECT_NEAR(b.f.s().reconciliation.start_grace_seconds, k.grace, 1e-12);
    EXPECT_NEAR(b.f.s().reconciliation.server_stuck_snap_distance_px, k.distance, 1e-12);
  }
}

TEST_F(Block, ALongFrameMovesAsAQuarterSecondAndNoMore) {
  hold({D});
  frame(2.0);
  EXPECT_DOUBLE_EQ(px(), 50.0);
  frame(std::numeric_limits<double>::quiet_NaN());
  EXPECT_DOUBLE_EQ(px(), 50.0);
  frame(-1.0);
  EXPECT_DOUBLE_EQ(px(), 50.0);
}

TEST_F(Block, UnusablePositionsFromTheServerChangeNothing) {
  server_at(10.0, 20.0);
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -2e9}) {
    server_at(bad, 0.0);
    EXPECT_EQ(f.s().reconciliation.server_x, 10.0);
    EXPECT_EQ(f.s().reconciliation.server_y, 20.0);
  }
  hold({D});
  frame();
  EXPECT_TRUE(std::isfinite(px()));
}

TEST_F(Block, DiagnosticsLinesEveryQuarterSecond) {
  f.s().reconciliation.movement_diagnostics = true;
  f.s().reconciliation.have_server_position = false;  // nothing from the server yet
  for (int i = 0; i < 60; ++i) frame();               // one second
  int dbg = 0;
  for (const auto& l : lines) {
    if (l.rfind("DBG(move) ", 0) == 0) {
      ++dbg;
      EXPECT_NE(l.find("s=(n/a)"), std::string::npos) << l;
    }
  }
  EXPECT_GE(dbg, 4);
  EXPECT_LE(dbg, 5);
}

}  // namespace
}  // namespace morevanth
