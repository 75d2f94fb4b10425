// One frame of the local player's movement prediction in a busy spot: 30
// resources and 20 walls within reach, chunks loaded, the shipped collision
// outlines. The target is 50 us per frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "client/view/game_view.h"
#include "client/view/movement_block.h"
#include "client/view/movement_prediction.h"
#include "client/view/recording_view_requests.h"
#include "shared/geometry.h"

namespace morevanth {
namespace {

// Builds a crowded scene by feeding a game view the messages a server would send: a welcome, four
// chunks with walls, then a state update with resources and the player. One benchmark times the
// bare move prediction against that scene, the other the whole movement controller with two keys
// held. Each benchmark builds its own scene before its timed loop.
struct BusySpot {
  RecordingViewRequests requests;
  // The view is initialised through deps(), which hands out the address of requests, so requests
  // must stay declared above it. A copied or moved spot would still point at the old object's
  // requests.
  GameView view{deps()};
  MovementShapes shapes;

  GameViewDeps deps() {
    GameViewDeps d;
    d.requests = &requests;
    d.runtime_root = MOREVANTH_SOURCE_DIR;
    return d;
  }

  BusySpot() {
    // The same id appears in the welcome message and in the player's own entity below; change all
    // three together.
    requests.id = 7;
    const std::filesystem::path assets = std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets";
    shapes.load_building(assets);
    shapes.load_resources(assets, "toxic_wasteland", "toxic_wasteland");
    view.process_network_message(Map{{"type", "welcome"},
                                     {"player_id", 7},
                                     {"spawn_x", 0.0},
                                     {"spawn_y", 0.0},
                                     {"biome_id", "toxic_wasteland"}});
    Map chunks;
    // Chunks -1 and 0 on both axes put the player's start at the corner where the four meet.
    for (int cy = -1; cy <= 0; ++cy) {
      for (int cx = -1; cx <= 0; ++cx) {
        Array tiles, corners, walls;
        for (int r = 0; r < CHUNK_SIZE; ++r) {
          Array trow, crow, wrow;
          for (int c = 0; c < CHUNK_SIZE; ++c) {
            trow.emplace_back(1);
            crow.emplace_back(Array(4, Value(1)));
            // 20 wall tiles in all: a row of five along one edge of each chunk.
            wrow.emplace_back(r == (cy == 0 ? 10 : 5) && c >= 4 && c < 9 ? 1 : 0);
          }
          tiles.push_back(std::move(trow));
          corners.push_back(std::move(crow));
          walls.push_back(std::move(wrow));
        }
        // Chunks are keyed by "x,y" text, for example "-1,0".
        chunks.set(std::to_string(cx) + "," + std::to_string(cy), Map{{"tiles", std::move(tiles)},
                                                                      {"corners", std::move(corners)},
                                                                      {"floor_tiles", Array{}},
                                                                      {"wall_tiles", std::move(walls)}});
      }
    }
    view.process_network_message(Map{{"type", "chunk_data"}, {"layer_id", 0}, {"chunks", std::move(chunks)}});
    Array entities;
    for (int i = 0; i < 30; ++i) {
      // A ring of trees and rocks 100 to 190 px around the player's path.
      const double a = i * 0.7;
      const double r = 100.0 + 3.0 * i;
      // Ids 100 to 129 stay clear of the player's 7. Even entries are trees and odd ones rocks, so
      // i = 12 is a tree with variant 3.
      entities.push_back(Map{{"id", 100 + i},
                             {"type", 5},
                             {"x", r * std::cos(a)},
                             {"y", r * std::sin(a)},
                             {"layer_id", 0},
                             {"resource_type", i % 2 == 0 ? "tree" : "rock"},
                             {"variant_id", 1 + i % 10}});
    }
    entities.push_back(Map{{"id", 7}, {"type", 0}, {"x", 0.0}, {"y", 0.0}, {"layer_id", 0}});
    view.process_network_message(Map{{"type", "state_update"}, {"entities", std::move(entities)}});
  }
};

void BM_PredictOneFrame(benchmark::State& st) {
  BusySpot spot;
  // The argument is a frame rate: 60 gives a step of about 16.7 ms and 10 gives 100 ms, so a lower
  // rate means a longer move to check.
  const double dt = 1.0 / static_cast<double>(st.range(0));
  double x = -20.0, y = 0.0;
  for (auto _ : st) {
    // The speed of 200 is scaled on both axes for a diagonal move. The result is not written back
    // to x and y, so the loop does not walk the player onwards.
    PredictedMove m = client_predict_move_no_slide(spot.view.state(), spot.shapes, x, y,
                                                   200.0 * DIAGONAL_FACTOR, 200.0 * DIAGONAL_FACTOR, dt);
    benchmark::DoNotOptimize(m);
  }
  st.SetLabel("30 resources, 20 walls");
}
BENCHMARK(BM_PredictOneFrame)->Arg(60)->Arg(30)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_MovementBlockOneFrame(benchmark::State& st) {
  BusySpot spot;
  MovementController controller;
  // An empty log handler keeps output out of the timing.
  controller.set_log([](const std::string&) {});
  controller.set_assets_dir(std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets");
  spot.view.state().input.keys_pressed = {movement_keys::D, movement_keys::W};
  double now = 0.0;
  int frame = 0;
  for (auto _ : st) {
    // The clock advances by the same step that is passed to update, so both describe one 60 Hz
    // frame.
    now += 1.0 / 60.0;
    // Back and forth over the same ground, so every frame walks the busy spot.
    if (++frame % 30 == 0) {
      // Happens on frames 30, 60 and so on, which is every half second of simulated time.
      spot.view.state().player.x = -20.0;
      spot.view.state().player.y = 0.0;
    }
    controller.update(spot.view, 1.0 / 60.0, now);
  }
}
BENCHMARK(BM_MovementBlockOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morevanth

BENCHMARK_MAIN();
