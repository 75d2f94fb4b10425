// The entity registry's storage, backed by the world database.
#pragma once

#include "server/entities/entity_store.h"

namespace morevanth {

class Database;

class DatabaseEntityStore : public EntityStore {
 public:
  explicit DatabaseEntityStore(Database& database) : database_(database) {}

  void save_entity(std::int64_t id, int layer_id, const std::string& kind, double x, double y,
                   const Map& data) override;
  void delete_entity(std::int64_t id) override;
  std::vector<Map> load_entities() override;

 private:
  Database& database_;
};

}  // namespace morevanth
