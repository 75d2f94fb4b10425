// The two point tests of the movement rules that inventory, building and
// furniture handlers depend on, passed in as functions so those handlers can be
// exercised over hand-made ground without terrain or collision shapes.
#pragma once

#include <functional>

namespace morevanth {

struct RuleContext;

struct WorldProbes {
  // True when an item may lie at the point (x, y) on the layer.
  std::function<bool(double x, double y, int layer_id)> drop_location_valid;
  // True when the point lies inside a blocking resource's shape on the layer.
  std::function<bool(double x, double y, int layer_id)> point_hits_resource;
};

// Probes backed by the movement rules over the context's world and shapes.
// The context must outlive the returned functions.
WorldProbes movement_world_probes(RuleContext& ctx);

}  // namespace morevanth
