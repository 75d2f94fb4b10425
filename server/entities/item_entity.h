// A stack of items lying in the world (not an item definition). Its snapshot
// and stored row still use the kind name "item" and type code 3.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/entities/entity.h"

namespace morevanth {

class ItemEntity : public Entity {
 public:
  // `quantity` below 1 (or absent) is read as 1.
  ItemEntity(double x, double y, std::string item_id, std::optional<std::int64_t> quantity = 1);

  std::string item_id;

  // Older readers and rows call the item id `item_type`; it is the same value.
  const std::string& item_type() const { return item_id; }
  void set_item_type(std::string id);

  std::int64_t quantity() const { return quantity_; }
  // Stores max(1, value), reading 0 or absent as 1; marks the entity dirty only
  // when the stored value actually changes.
  void set_quantity(std::optional<std::int64_t> value);

 protected:
  void add_kind_fields(Map& out) const override;
  bool caches_map_form() const override { return true; }

 private:
  std::int64_t quantity_ = 1;
};

}  // namespace morevanth
