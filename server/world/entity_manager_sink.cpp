/*
 * Translates between the world's plain request and info records and the registry's entity objects,
 * so the world handles ids and copied values instead of entities.
 */
#include "server/world/entity_manager_sink.h"

#include <memory>

#include "server/entities/entity_manager.h"
#include "server/entities/resource_node.h"
#include "shared/constants.h"

namespace morevanth {

std::int64_t EntityManagerSink::add_resource_node(const ResourceNodeRequest& node_request) {
  // An empty biome id is passed on as no value, not as an empty string.
  auto node = std::make_unique<ResourceNode>(
      node_request.x, node_request.y, node_request.resource_type, node_request.variant_id,
      node_request.biome_id.empty() ? std::nullopt : std::optional<std::string>(node_request.biome_id));
  // Must be set before the move below, which gives up ownership of the node.
  node->layer_id = node_request.layer_id;
  return entities_.add_entity(std::move(node));
}

std::vector<ResourceNodeInfo> EntityManagerSink::find_resource_nodes_near(double x, double y, double radius,
                                                                          int layer_id) const {
  std::vector<ResourceNodeInfo> out;
  for (Entity* entity : entities_.get_entities_near(x, y, radius, ENTITY_TYPES::RESOURCE, layer_id)) {
    // Entities of another class are skipped.
    if (const auto* node = dynamic_cast<const ResourceNode*>(entity)) {
      out.push_back({node->id, node->resource_type, node->x, node->y});
    }
  }
  return out;
}

}  // namespace morevanth
