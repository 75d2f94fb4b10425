// Lets the world spawn resource nodes into the entity registry and look up the
// ones standing near a point, without the world knowing the registry's types.
#pragma once

#include "server/entities/entity_manager.h"
#include "server/world/entity_sink.h"

namespace morevanth {

class EntitySinkAdapter : public EntitySink {
 public:
  explicit EntitySinkAdapter(EntityManager& entities) : entities_(entities) {}

  std::int64_t add_resource_node(const ResourceNodeSpec& spec) override;
  std::vector<ResourceNodeInfo> find_resource_nodes_near(double x, double y, double radius,
                                                         int layer_id) const override;

 private:
  EntityManager& entities_;
};

}  // namespace morevanth
