/*
 * Translates between the world's plain node descriptions and the registry's ResourceNode objects.
 * Spawning hands ownership of the new node to the registry and returns the registry's id;
 * searching copies fields out, so the world holds no entity pointers.
 */
#include "server/game/entity_sink_adapter.h"

#include <memory>

#include "server/entities/resource_node.h"
#include "shared/constants.h"

namespace morevanth {

std::int64_t EntitySinkAdapter::add_resource_node(const ResourceNodeSpec& spec) {
  std::optional<std::string> biome;
  // An empty text stands for no biome and must reach the node as an absent value.
  if (!spec.biome_id.empty()) biome = spec.biome_id;
  auto node = std::make_unique<ResourceNode>(spec.x, spec.y, spec.resource_type, spec.variant_id, biome);
  node->layer_id = spec.layer_id;
  return entities_.add_entity(std::move(node));
}

std::vector<ResourceNodeInfo> EntitySinkAdapter::find_resource_nodes_near(double x, double y, double radius,
                                                                          int layer_id) const {
  std::vector<ResourceNodeInfo> out;
  for (Entity* e : entities_.get_entities_near(x, y, radius, ENTITY_TYPES::RESOURCE, layer_id)) {
    const auto* node = dynamic_cast<const ResourceNode*>(e);
    // Entities of another class are skipped even when they match the type filter.
    if (node == nullptr) continue;
    out.push_back(ResourceNodeInfo{node->id, node->resource_type, node->x, node->y});
  }
  return out;
}

}  // namespace morevanth
