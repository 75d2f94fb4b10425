/*
 * Turns environment variables into settings and, once the connection is welcomed, keeps one of
 * four walk keys in the view state's pressed set. The walk's clock starts at that first welcomed
 * update, and the set is touched only when a leg changes.
 */
#include "client/components/bench/bench_route.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "client/view/game_view.h"

namespace morevanth {

BenchRouteSettings BenchRouteSettings::from_environment(const EnvironmentLookup& env) {
  BenchRouteSettings s;
  if (const auto route = env("MOREVANTH_BENCH_ROUTE")) s.walk_square = trim_blanks(*route) == "square";
  if (const auto leg = env("MOREVANTH_BENCH_LEG_S")) {
    if (const auto v = parse_real_text(*leg); v && std::isfinite(*v) && *v > 0.0)
      s.leg_s = std::min(*v, 600.0);
  }
  if (const auto zoom = env("MOREVANTH_BENCH_ZOOM")) {
    if (const auto v = parse_real_text(*zoom); v && std::isfinite(*v)) s.zoom = std::clamp(*v, 0.5, 3.0);
  }
  return s;
}

// With leg_s 4, an elapsed 9.5 s gives floor(2.375) = 2, the third key; 17 s gives leg 4, which
// wraps to the first. leg_s must be above zero, since it divides.
std::int32_t bench_route_key(double elapsed_s, double leg_s) {
  static constexpr std::int32_t kLegs[4] = {SDLK_d, SDLK_w, SDLK_a, SDLK_s};
  const double legs = std::floor(std::max(0.0, elapsed_s) / leg_s);
  return kLegs[static_cast<std::size_t>(std::fmod(legs, 4.0))];
}

void BenchRouteComponent::update(FrameContext& frame) {
  GameViewState& state = frame.view.state();
  if (settings_.zoom) state.chunks.camera_zoom = *settings_.zoom;
  if (!settings_.walk_square || !state.connection.welcomed) return;
  if (!started_at_) started_at_ = frame.now_s;
  const std::int32_t key = bench_route_key(frame.now_s - *started_at_, settings_.leg_s);
  if (held_ != key) {
    if (held_) state.input.keys_pressed.erase(*held_);
    state.input.keys_pressed.insert(key);
    held_ = key;
  }
}

}  // namespace morevanth
