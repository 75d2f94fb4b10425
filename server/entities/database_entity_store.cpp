/*
 * Passes entity rows between the registry and the database. Saves and deletes go straight through,
 * while loading turns each stored record into a generic map.
 */
#include "server/entities/database_entity_store.h"

#include "server/database/database.h"

namespace morevanth {

void DatabaseEntityStore::save_entity(std::int64_t id, int layer_id, const std::string& kind, double x,
                                      double y, const Map& data) {
  database_.save_entity(id, layer_id, kind, x, y, data);
}

void DatabaseEntityStore::delete_entity(std::int64_t id) {
  database_.delete_entity(id);
}

std::vector<Map> DatabaseEntityStore::load_entities() {
  std::vector<Map> rows;
  for (StoredEntity& stored : database_.load_entities()) {
    // The type string and data map are moved out of the record, which is read just once here, so
    // larger payloads are not copied.
    rows.push_back(Map{{"entity_id", stored.entity_id},
                       {"layer_id", stored.layer_id},
                       {"entity_type", std::move(stored.entity_type)},
                       {"x", stored.x},
                       {"y", stored.y},
                       {"data", std::move(stored.data)}});
  }
  return rows;
}

}  // namespace morevanth
