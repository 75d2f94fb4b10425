/*
 * Wraps two movement point tests in closures over one rule context, so each call judges the point
 * against the world, entities and shapes as they are then.
 */
#include "server/rules/inventory_actions_probes.h"

#include "server/rules/movement.h"
#include "server/rules/rule_context.h"

namespace morevanth {

WorldProbes movement_world_probes(RuleContext& ctx) {
  RuleContext* context = &ctx;
  WorldProbes probes;
  probes.drop_location_valid = [context](double x, double y, int layer) {
    return _is_drop_location_valid(*context, x, y, layer);
  };
  probes.point_hits_resource = [context](double x, double y, int layer) {
    return _point_collides_with_resources(*context, x, y, layer);
  };
  return probes;
}

}  // namespace morevanth
