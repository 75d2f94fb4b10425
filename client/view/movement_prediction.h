// Where the local player may walk, as the client sees it: the feet-point
// tests (terrain of loaded chunks, resources with a safety margin, walls,
// furniture and holes still being drilled) and the sub-stepped move that stops
// at the last free sub-step without sliding. The client is stricter than the
// server everywhere, so a predicted walk never ends beyond where the server
// lets the player go; an obstacle the player already overlaps does not stop
// it from walking away.
#pragma once

#include <cstdint>

#include "client/view/game_view_state.h"
#include "client/view/movement_shapes.h"

namespace morevanth {

// Tuning of the client's collision, from the view's reconciliation fields.
struct PredictionTuning {
  double resource_radius = 200.0;  // resources farther than this from a probe are not tested
  double lookahead = 1.0;          // probes run this far ahead of the feet along the motion
  double margin = 6.0;             // resources, walls and furniture are kept this far off
  double feet_offset = 30.0;

  static PredictionTuning from(const ReconciliationState& r);
};

// Furniture farther than this from a probe is not tested.
inline constexpr double CLIENT_FURNITURE_RADIUS = 70.0;
// Holes whose outcome is not decided block feet within this radius (inclusive),
// on the surface only, as on the server.
inline constexpr double CLIENT_HOLE_BLOCK_RADIUS = 14.0;
// Windows of terrain or walls wider than this many tiles (a move far beyond any
// walking speed) are not gathered: the sub-steps are then tested one by one.
inline constexpr int MAX_PREDICTION_WINDOW_TILES = 64;

struct PredictedMove {
  double x = 0.0;
  double y = 0.0;
  bool blocked = false;
};

// The feet-point tests; each takes a feet point in world pixels.
bool client_point_has_water(const GameViewState& state, double x, double y);
bool client_point_collides_with_resources(const GameViewState& state, const MovementShapes& shapes, double x,
                                          double y, double radius = 200.0);
bool client_point_collides_with_resources_expanded(const GameViewState& state, const MovementShapes& shapes,
                                                   double x, double y, double margin, double radius = 200.0);
bool client_point_collides_with_building_walls(const GameViewState& state, const MovementShapes& shapes,
                                               double x, double y, double margin = 6.0);
bool client_point_collides_with_furniture(const GameViewState& state, const MovementShapes& shapes, double x,
                                          double y, double margin = 6.0);
bool client_point_collides_with_holes(const GameViewState& state, double x, double y);
// Terrain, expanded resources, walls, furniture and undecided holes.
bool client_point_collides(const GameViewState& state, const MovementShapes& shapes, double x, double y,
                           const PredictionTuning& tuning = {});

// The player at (x, y) moving at (vx, vy) for dt seconds: the last free
// sub-step of the move and whether something stopped it. Non-finite input
// leaves the player where it is.
PredictedMove client_predict_move_no_slide(const GameViewState& state, const MovementShapes& shapes, double x,
                                           double y, double vx, double vy, double dt,
                                           const PredictionTuning& tuning = {});

}  // namespace morevanth
