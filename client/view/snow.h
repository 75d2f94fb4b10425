// Snow over the frozen surface: flakes spawn one every 0.05 s just above the
// top of the view, at most 150 at a time, drift by a fixed step every frame
// (per frame, not per second, so they fall gently at any frame rate) and are
// retired into a pool once below the view. Underground there is no snow.
// Headless: the drawing reads the flakes and draws them as one batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "client/services/log_sink.h"

namespace morevanth {

struct EnvironmentState;

struct SnowFlake {
  double x = 0.0;
  double y = 0.0;
  double dx = 0.0;  // per frame
  double dy = 0.0;  // per frame (negative: falling)
  double scale = 1.0;
  std::uint8_t alpha = 200;
};

struct SnowState {
  static constexpr std::size_t kMaxFlakes = 150;
  static constexpr double kSpawnInterval = 0.05;
  static constexpr int kTextureSize = 10;

  std::vector<SnowFlake> flakes;
  std::vector<SnowFlake> pool;
  double spawn_timer = 0.0;
  bool started = false;  // the first frame of an initialised emitter has run
  std::mt19937 rng{0x5eed5u};
};

struct SnowView {
  double center_x = 0.0;
  double center_y = 0.0;
  double width = 0.0;  // window size / zoom
  double height = 0.0;
};

// One frame of snow. Off the surface the emitter is dropped and every flake
// cleared. A pending emitter becomes ready once the flake image exists
// (`texture_ready`), or is dropped with an error line when it could not be
// made; a ready one spawns and moves flakes.
void update_snow(EnvironmentState& env, SnowState& snow, std::int64_t layer, double dt, const SnowView& view,
                 bool texture_ready, const LogSink& log);

// The 10 x 10 flake: a white disc of opacity 200 inside a one-pixel clear
// border, as RGBA rows (top first).
std::vector<std::uint8_t> snowflake_pixels();

// The opacity a flake is drawn with: none over a room's roof (`under_roof` of
// the tile the flake is over), its own otherwise.
std::uint8_t snowflake_alpha(const SnowFlake& flake,
                             const std::function<bool(std::int64_t, std::int64_t)>& under_roof);

}  // namespace morevanth
