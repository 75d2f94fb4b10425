// The part of the world database the entity registry needs: write a row,
// delete a row, read all rows. Writes join the database's open batch and are
// committed by whoever commits that batch. Implementations must be safe to
// call from the save worker while the simulation thread also calls them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/value.h"

namespace morevanth {

class EntityStore {
 public:
  virtual ~EntityStore() = default;
  virtual void save_entity(std::int64_t id, int layer_id, const std::string& kind, double x, double y,
                           const Map& data) = 0;
  virtual void delete_entity(std::int64_t id) = 0;
  // Maps with `entity_id`, `layer_id`, `entity_type`, `x`, `y` and `data`.
  virtual std::vector<Map> load_entities() = 0;
};

}  // namespace morevanth
