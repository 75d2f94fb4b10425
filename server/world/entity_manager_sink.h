// The world's view of the real entity registry: resource nodes are created as
// ResourceNode entities and found through the registry's spatial grid.
#pragma once

#include "server/world/entity_sink.h"

namespace morevanth {

class EntityManager;

class EntityManagerSink : public EntitySink {
 public:
  explicit EntityManagerSink(EntityManager& entities) : entities_(entities) {}

  std::int64_t add_resource_node(const ResourceNodeRequest& node_request) override;
  std::vector<ResourceNodeInfo> find_resource_nodes_near(double x, double y, double radius,
                                                         int layer_id) const override;

 private:
  EntityManager& entities_;
};

}  // namespace morevanth
