/*
 * Runs the snow emitter through its states and moves the flakes by one step per call. Leaving the
 * surface makes the emitter absent, and it stays so here until other code sets it pending again.
 * Flakes enter above the view and go to the pool once well below it. The texture and opacity
 * helpers do not touch this state.
 */
#include "client/view/snow.h"

#include <cmath>
#include <utility>

#include "client/view/game_view_state.h"
#include "shared/constants.h"

namespace morevanth {

void update_snow(EnvironmentState& env, SnowState& snow, std::int64_t layer, double dt, const SnowView& view,
                 bool texture_ready, const LogSink& log) {
  using Snow = EnvironmentState::Snow;
  if (layer != 0) {
    env.snow_emitter = Snow::Absent;
    snow.flakes.clear();
    snow.started = false;
    return;
  }
  if (env.snow_emitter == Snow::Pending) {
    if (!texture_ready) {
      if (log) log("❌ Error creating snow texture: the snowflake image could not be placed");
      env.snow_emitter = Snow::Absent;
      return;
    }
    if (log) {
      log("❄️ Initializing snow emitter...");
      log("✅ Snow emitter ready (will spawn relative to camera)");
    }
    env.snow_emitter = Snow::Initialized;
  }
  if (env.snow_emitter != Snow::Initialized) return;
  if (!snow.started) {
    snow.started = true;
    snow.spawn_timer = 0.0;
  }
  // A NaN added to the timer would stay there and fail the comparison below from then on, ending
  // all spawning.
  if (std::isfinite(dt) && dt > 0.0) snow.spawn_timer += dt;
  // One flake at most per call, and the surplus time is dropped: a 0.12 s frame yields one flake,
  // not two.
  if (snow.spawn_timer >= SnowState::kSpawnInterval && snow.flakes.size() < SnowState::kMaxFlakes) {
    snow.spawn_timer = 0.0;
    SnowFlake flake;
    if (!snow.pool.empty()) {
      // The old values do not matter, as all fields are set again below.
      flake = snow.pool.back();
      snow.pool.pop_back();
    }
    // The distribution needs its lower end not above its upper one, so a negative or non-finite
    // width becomes zero.
    const double half_w = std::isfinite(view.width) ? std::max(0.0, view.width / 2.0) : 0.0;
    std::uniform_real_distribution<double> across(-half_w, half_w);
    std::uniform_real_distribution<double> drift(-0.3, 0.3);
    std::uniform_real_distribution<double> fall(-2.0, -1.0);
    std::uniform_real_distribution<double> size(0.3, 0.5);
    flake.x = view.center_x + across(snow.rng);
    flake.y = view.center_y + view.height / 2.0 + 50.0;
    flake.dx = drift(snow.rng);
    flake.dy = fall(snow.rng);
    flake.scale = size(snow.rng);
    flake.alpha = 200;
    snow.flakes.push_back(flake);
  }
  // With the centre at 0 and a height of 720, flakes start at 410 and retire below -460.
  const double floor_y = view.center_y - view.height / 2.0 - 100.0;
  for (std::size_t i = 0; i < snow.flakes.size();) {
    SnowFlake& f = snow.flakes[i];
    f.x += f.dx;
    f.y += f.dy;
    if (f.y < floor_y || !std::isfinite(f.y)) {
      snow.pool.push_back(f);
      // The last flake fills the gap, and `i` stays put so that it gets its own step this frame.
      // The retired flake must be copied to the pool first.
      f = snow.flakes.back();
      snow.flakes.pop_back();
      continue;
    }
    ++i;
  }
}

std::vector<std::uint8_t> snowflake_pixels() {
  constexpr int n = SnowState::kTextureSize;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(n * n * 4), 0);
  // The disc fills the 8 x 8 inside the border.
  constexpr double centre = n / 2.0;
  // For n = 10 the centre is 5 and the radius 4. Pixel (1, 5) gives 12.25 + 0.25 = 12.5, within
  // 16, and is filled; (0, 5) gives 20.5 and stays clear.
  constexpr double radius = (n - 2) / 2.0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double dx = x + 0.5 - centre;
      const double dy = y + 0.5 - centre;
      if (dx * dx + dy * dy > radius * radius) continue;
      const std::size_t i = static_cast<std::size_t>((y * n + x) * 4);
      rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
      rgba[i + 3] = 200;
    }
  }
  return rgba;
}

std::uint8_t snowflake_alpha(const SnowFlake& flake,
                             const std::function<bool(std::int64_t, std::int64_t)>& under_roof) {
  // Non-finite positions leave here, since casting them to a tile number is undefined.
  if (!under_roof || !std::isfinite(flake.x) || !std::isfinite(flake.y)) return flake.alpha;
  const auto tx = static_cast<std::int64_t>(std::floor(flake.x / TILE_SIZE));
  const auto ty = static_cast<std::int64_t>(std::floor(flake.y / TILE_SIZE));
  return under_roof(tx, ty) ? 0 : flake.alpha;
}

}  // namespace morevanth
