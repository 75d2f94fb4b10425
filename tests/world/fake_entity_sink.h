// An in-memory entity registry with just what the world uses.
#pragma once

#include <cmath>
#include <vector>

#include "server/world/entity_sink.h"

namespace morevanth::testing {

// Keeps two records: `added` holds the requests made through the interface, `nodes` everything
// that stands. Nodes from place() are found by searches but do not appear in `added`, so a test
// can tell what the code under test added itself.
class FakeEntitySink : public EntitySink {
 public:
  std::int64_t add_resource_node(const ResourceNodeRequest& node_request) override {
    added.push_back(node_request);
    nodes.push_back(
        {next_id, node_request.resource_type, node_request.x, node_request.y, node_request.layer_id});
    return next_id++;
  }

  std::vector<ResourceNodeInfo> find_resource_nodes_near(double x, double y, double radius,
                                                         int layer_id) const override {
    std::vector<ResourceNodeInfo> out;
    for (const Node& n : nodes) {
      // Compares squares, which needs no root, and includes the edge: a node 3 and 4 away is found
      // with radius 5, as 25 <= 25.
      if (n.layer_id == layer_id && (n.x - x) * (n.x - x) + (n.y - y) * (n.y - y) <= radius * radius) {
        out.push_back({n.id, n.resource_type, n.x, n.y});
      }
    }
    return out;
  }

  // A node that was already standing (e.g. loaded from the database).
  void place(const std::string& resource_type, double x, double y, int layer_id) {
    nodes.push_back({next_id++, resource_type, x, y, layer_id});
  }

  struct Node {
    std::int64_t id;
    std::string resource_type;
    double x;
    double y;
    int layer_id;
  };
  std::vector<ResourceNodeRequest> added;
  std::vector<Node> nodes;
  // Shared by add_resource_node() and place(), so their ids do not collide.
  std::int64_t next_id = 1;
};

}  // namespace morevanth::testing
