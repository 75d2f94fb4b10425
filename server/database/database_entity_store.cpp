/*
 * Forwards entity saves and deletes unchanged to the world database, and turns loaded rows into
 * the generic maps the entity registry's storage interface returns.
 */
#include "server/database/database_entity_store.h"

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
  std::vector<Map> out;
  // The loop owns the returned rows until it ends, so type and data can be moved out instead of
  // copied.
  for (StoredEntity& row : database_.load_entities()) {
    Map m;
    m.set("entity_id", static_cast<long long>(row.entity_id));
    m.set("layer_id", row.layer_id);
    m.set("entity_type", std::move(row.entity_type));
    m.set("x", row.x);
    m.set("y", row.y);
    m.set("data", std::move(row.data));
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace morevanth
