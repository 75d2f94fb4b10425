// What the world needs from the entity registry: create resource nodes for the
// proposals of a chunk, and find the resource nodes already standing near a
// point. Both are called on the event loop thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morevanth {

struct ResourceNodeRequest {
  std::string resource_type;
  double x = 0.0;
  double y = 0.0;
  std::optional<int> variant_id;
  std::string biome_id;
  int layer_id = 0;
};

struct ResourceNodeInfo {
  std::int64_t id = 0;
  std::string resource_type;
  double x = 0.0;
  double y = 0.0;
};

class EntitySink {
 public:
  virtual ~EntitySink() = default;
  // Adds a node (the registry assigns its id and marks it for saving); returns the id.
  virtual std::int64_t add_resource_node(const ResourceNodeRequest& node_request) = 0;
  // Resource nodes on `layer_id` within `radius` px of (x, y), distance inclusive.
  virtual std::vector<ResourceNodeInfo> find_resource_nodes_near(double x, double y, double radius,
                                                                 int layer_id) const = 0;
};

}  // namespace morevanth
