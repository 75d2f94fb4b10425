// A fixed walk for benchmarks: with MOREVANTH_BENCH_ROUTE set to "square" the
// player holds east, north, west and south for MOREVANTH_BENCH_LEG_S seconds
// each (default 4), over and over, as if those keys were pressed; with
// MOREVANTH_BENCH_ZOOM set the camera keeps that zoom. Without either variable
// the component does nothing, so the benchmark scene and a played game run the
// same code.
#pragma once

#include <cstdint>
#include <optional>

#include "client/components/component.h"
#include "shared/environment.h"

namespace morevanth {

struct BenchRouteSettings {
  bool walk_square = false;
  double leg_s = 4.0;
  std::optional<double> zoom;  // 0.5 to 3

  static BenchRouteSettings from_environment(const EnvironmentLookup& env);
};

// The key held `elapsed_s` into the square walk (keycodes of d, w, a, s).
std::int32_t bench_route_key(double elapsed_s, double leg_s);

class BenchRouteComponent final : public Component {
 public:
  explicit BenchRouteComponent(BenchRouteSettings settings) : settings_(settings) {}
  void update(FrameContext& frame) override;

 private:
  BenchRouteSettings settings_;
  std::optional<double> started_at_;
  std::optional<std::int32_t> held_;
};

}  // namespace morevanth
