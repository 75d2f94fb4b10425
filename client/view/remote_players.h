// Other players as this client shows them: each one's display position eases
// towards the position the server last sent (snapshots come far less often
// than frames), and each one faces where it walks or, standing at work, where
// the server says it faces. The lighting places the remote flashlights from
// these same positions and angles.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace morevanth {

struct GameViewState;

struct RemoteDisplay {
  double x = 0.0;
  double y = 0.0;
  // Degrees, 0 = east, counter-clockwise; -90 (south) until something is known.
  double facing_angle = -90.0;
};

struct RemotePlayersState {
  // Remote players (never the local one) by entity id.
  std::unordered_map<std::int64_t, RemoteDisplay> display;
  int last_visible_count = 0;
};

namespace remote_players {

// World rectangle (y up).
struct Rect {
  double left = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  double top = 0.0;
  bool contains(double x, double y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};

inline constexpr double kStandingSpeedSq = 0.0001;
inline constexpr double kSnapDistanceSq = 96.0 * 96.0;
inline constexpr double kFarDistanceSq = 64.0 * 64.0;
inline constexpr double kBaseRate = 15.0;
inline constexpr double kFastRate = 30.0;
inline constexpr double kDesignWidth = 1280.0;
inline constexpr double kDesignHeight = 720.0;

// How far (0..1) a display position moves towards its target this frame: a
// standing player snaps when within 96 px and otherwise closes at the fast
// rate; a moving one closes at the fast rate from 64 px on and at the base
// rate nearer. d_sq is the squared distance, dt the frame time in seconds.
double step_factor(bool standing, double d_sq, double dt);

// Moves every remote player's display position for one frame (a new player
// starts at its position) and drops those no longer among the entities.
void interpolate(GameViewState& state, std::int64_t local_player_id, double dt);

// The facing of a remote player from its velocity, or when standing from a
// valid `facing_direction` name; the angle it had otherwise.
double facing_angle(double vx, double vy, std::string_view facing_direction, double previous);

// Where remote characters are drawn: the window's view around the camera (never
// smaller than the 1280 x 720 design screen) widened by min(500, 200 / zoom)
// plus `extra` px. Using the real window keeps players at the edge of a large
// window from vanishing.
Rect view_rect(double camera_x, double camera_y, double zoom, int window_width, int window_height,
               double extra = 0.0);

}  // namespace remote_players
}  // namespace morevanth
