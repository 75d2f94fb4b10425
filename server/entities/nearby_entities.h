// The entities other than players within a radius of one moving point (a
// player's view), kept from query to query. Scanning the grid block of a large
// radius visits hundreds of entities; most of them never move, and the block
// changes only when the point crosses into other cells or an entity enters or
// leaves the block. The kept list is walked instead, with the positions of the
// entities that never move copied into it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "server/entities/spatial_grid.h"

namespace morevanth {

class Entity;
class EntityManager;

class NearbyEntities {
 public:
  // Appends to `out` every entity other than a player on `layer` within
  // `radius` px (inclusive) of (x, y), in ascending id order: what
  // collect_entities_near finds, less the players, sorted by id.
  void collect(const EntityManager& entities, double x, double y, double radius, int layer,
               std::vector<Entity*>& out);

  // Times the kept block was drawn from the grid again (for tests).
  std::uint64_t rebuilds() const { return rebuilds_; }

 private:
  struct Candidate {
    double x = 0.0;
    double y = 0.0;
    Entity* entity = nullptr;
    bool moves = false;  // position and layer are read from the entity
  };

  void rebuild(const EntityManager& entities, GridCell lo, GridCell hi, int layer);

  std::optional<GridCell> lo_, hi_;
  int layer_ = 0;
  std::uint64_t checked_at_ = 0;       // grid change number the block was last known current at
  std::size_t tracked_ = 0;            // tracked entities in the block then
  std::vector<Candidate> candidates_;  // ascending id
  std::uint64_t rebuilds_ = 0;
};

}  // namespace morevanth
