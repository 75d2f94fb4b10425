// Remote players' display positions and facings, frame by frame, and the
// rectangle they are drawn in.
#include "client/view/remote_players.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "client/view/game_view_state.h"

namespace morevanth {
namespace {

// Stores a fresh map under `id`, replacing whatever entity was there, so calling it again acts as
// the next snapshot for that player. The facing key is left out when `facing` is empty, so the
// code under test sees a missing key and not an empty string.
void put_player(GameViewState& s, std::int64_t id, double x, double y, double vx = 0.0, double vy = 0.0,
                std::string facing = "") {
  Map m{{"id", id}, {"type", 0}, {"x", x}, {"y", y}, {"vx", vx}, {"vy", vy}};
  if (!facing.empty()) m.set("facing_direction", facing);
  s.world.entities[id] = std::make_shared<const Map>(std::move(m));
}

TEST(RemotePlayersTest, StepFactorTable) {
  struct Case {
    const char* what;
    bool standing;
    double distance;
    double dt;
    double factor;
  };
  for (const Case& c : {
           Case{"standing 50 px: snaps", true, 50.0, 1.0 / 60, 1.0},
           Case{"standing exactly 96 px: snaps", true, 96.0, 1.0 / 60, 1.0},
           Case{"standing 200 px: fast", true, 200.0, 1.0 / 60, 0.5},
           Case{"moving 64 px: fast", false, 64.0, 1.0 / 60, 0.5},
           Case{"moving 63 px: base", false, 63.0, 1.0 / 60, 0.25},
           Case{"moving far, slow frame: capped", false, 500.0, 0.2, 1.0},
           Case{"moving near, slow frame: capped", false, 10.0, 0.1, 1.0},
           Case{"bad dt: no movement", false, 10.0, std::nan(""), 0.0},
       }) {
    // The function takes the squared distance, so the table's pixel values are squared here. The
    // base factor of 0.25 belongs to a 1/60 s frame; taken in proportion, 0.1 s is six such frames
    // and would give 1.5, which is why that row expects the cap of 1.0.
    EXPECT_DOUBLE_EQ(remote_players::step_factor(c.standing, c.distance * c.distance, c.dt), c.factor)
        << c.what;
  }
}

TEST(RemotePlayersTest, DisplayPositionsEaseAndFollowTheSnapshots) {
  GameViewState s;
  put_player(s, 7, 0, 0);  // the local player: never interpolated
  put_player(s, 20, 100, 100);
  put_player(s, 21, 0, 0, 120, 0);
  put_player(s, 22, 0, 0);
  s.world.entities[30] = std::make_shared<const Map>(Map{{"id", 30}, {"type", 5}, {"x", 1.0}, {"y", 1.0}});
  remote_players::interpolate(s, 7, 1.0 / 60);
  // A reference to the live display table, so the results of the later `interpolate` calls are
  // read through it.
  auto& d = s.remote_players.display;
  ASSERT_EQ(d.size(), 3U);       // not the local player, not a resource
  EXPECT_EQ(d.at(20).x, 100.0);  // a new player starts where it is

  put_player(s, 20, 150, 100);        // standing 50 px away: there at once
  put_player(s, 21, 200, 0, 120, 0);  // moving, 200 px away: half-way at 60 FPS
  put_player(s, 22, 40, 0, 0, 50);    // moving, 40 px away: a quarter
  // The first call left the display x at 100, 0 and 0. Player 20 snaps to 150, player 21 goes to 0
  // + 200 * 0.5 = 100 and player 22 to 0 + 40 * 0.25 = 10. Velocity picks the moving case but is
  // not added to the position: player 21 lands on exactly 100 in spite of its vx of 120.
  remote_players::interpolate(s, 7, 1.0 / 60);
  EXPECT_DOUBLE_EQ(d.at(20).x, 150.0);
  EXPECT_DOUBLE_EQ(d.at(21).x, 100.0);
  EXPECT_DOUBLE_EQ(d.at(22).x, 10.0);

  // A player who left the snapshot loses its display state.
  s.world.entities.erase(21);
  remote_players::interpolate(s, 7, 1.0 / 60);
  EXPECT_FALSE(d.contains(21));
  EXPECT_EQ(d.size(), 2U);
}

TEST(RemotePlayersTest, FacingFromVelocityElseFromTheNamedDirection) {
  struct Case {
    const char* what;
    double vx, vy;
    const char* facing;
    double previous;
    double angle;
  };
  for (const Case& c : {
           Case{"walking north-west", -1, 1, "", -90, 135},
           Case{"walking wins over a named facing", 0, -2, "east", -90, -90},
           Case{"standing at work facing west", 0, 0, "west", -90, 180},
           Case{"standing facing south-east", 0, 0, "south-east", 10, 315},
           Case{"standing, no facing: keeps the last", 0, 0, "", 45, 45},
           Case{"standing, not a direction: keeps the last", 0, 0, "upwards", 45, 45},
       }) {
    // Angles are degrees counter-clockwise from east with y pointing up, so (-1, 1) gives 135.
    // Walking south gives -90 while the named south-east gives 315, so the two sources do not
    // share one range and an angle must not be compared as if they did.
    EXPECT_DOUBLE_EQ(remote_players::facing_angle(c.vx, c.vy, c.facing, c.previous), c.angle) << c.what;
  }
  GameViewState s;
  put_player(s, 20, 0, 0, 0, 0, "north");
  remote_players::interpolate(s, 7, 0.016);
  EXPECT_DOUBLE_EQ(s.remote_players.display.at(20).facing_angle, 90.0);
  // Player 21 arrives standing and without a facing, so there is no previous angle to keep and the
  // starting value of -90 (south) shows.
  put_player(s, 21, 0, 0);
  remote_players::interpolate(s, 7, 0.016);
  EXPECT_DOUBLE_EQ(s.remote_players.display.at(21).facing_angle, -90.0);  // nothing known yet
}

TEST(RemotePlayersTest, ViewRectUsesTheRealWindowNeverLessThanTheDesignScreen) {
  struct Case {
    const char* what;
    double zoom;
    int w, h;
    double half_w, half_h;  // expected, margin included
  };
  // Half extents are half the window, at least 1280 x 720, divided by the zoom, plus a margin of
  // 200 / zoom up to 500. At zoom 0.25 the margin would be 800 and becomes 500. At zoom 3, 1281 /
  // 6 = 213.5 and 721 / 6 = 120.2 are cut to 213 and 120 before the margin is added.
  for (const Case& c : {
           Case{"design window, zoom 1", 1.0, 1280, 720, 640 + 200, 360 + 200},
           Case{"wide window: its real width", 1.0, 1920, 1080, 960 + 200, 540 + 200},
           Case{"small window: the design screen", 1.0, 800, 600, 640 + 200, 360 + 200},
           Case{"zoom 0.5: margin capped at 400", 0.5, 1280, 720, 1280 + 400, 720 + 400},
           Case{"zoom 0.25: margin capped at 500", 0.25, 1280, 720, 2560 + 500, 1440 + 500},
           Case{"zoom 3, odd sizes floored", 3.0, 1281, 721, 213 + 200.0 / 3, 120 + 200.0 / 3},
       }) {
    // A camera away from the origin shows that the rectangle is centred on it. `top` is the larger
    // y, hence `r.top + 50.0` for a camera at y = -50.
    const auto r = remote_players::view_rect(1000.0, -50.0, c.zoom, c.w, c.h);
    EXPECT_DOUBLE_EQ(r.right - 1000.0, c.half_w) << c.what;
    EXPECT_DOUBLE_EQ(1000.0 - r.left, c.half_w) << c.what;
    EXPECT_DOUBLE_EQ(r.top + 50.0, c.half_h) << c.what;
  }
  // A player 900 px right of the camera in a 1920-wide window is on screen and drawn.
  EXPECT_TRUE(remote_players::view_rect(0, 0, 1.0, 1920, 1080).contains(900, 0));
  // The last argument widens the rectangle on top of the usual margin: 960 + 200 reaches 1160, and
  // another 1000 reaches 2160, so x = 2100 is inside.
  EXPECT_TRUE(remote_players::view_rect(0, 0, 1.0, 1920, 1080, 1000.0).contains(2100, 0));
}

}  // namespace
}  // namespace morevanth
