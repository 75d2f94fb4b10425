/*
 * Keeps a stack's quantity at 1 or more and marks the entity dirty when a setter really changes a
 * value.
 */
#include "server/entities/item_entity.h"

#include <algorithm>
#include <utility>

#include "shared/constants.h"

namespace morevanth {

namespace {
// Absent, 0 and negative values all become 1, while 12 stays 12.
std::int64_t normalised_quantity(std::optional<std::int64_t> value) {
  const std::int64_t raw = value.value_or(1);
  return std::max<std::int64_t>(1, raw == 0 ? 1 : raw);
}
}  // namespace

ItemEntity::ItemEntity(double x_px, double y_px, std::string id, std::optional<std::int64_t> quantity)
    : Entity(ENTITY_TYPES::ITEM, x_px, y_px),
      item_id(std::move(id)),
      quantity_(normalised_quantity(quantity)) {}

void ItemEntity::set_item_type(std::string id) {
  if (id == item_id) return;
  item_id = std::move(id);
  mark_dirty();
}

void ItemEntity::set_quantity(std::optional<std::int64_t> value) {
  const std::int64_t next = normalised_quantity(value);
  // Compared after normalising, so setting 0 on a stack of 1 changes nothing. A stack cannot be
  // emptied this way.
  if (next == quantity_) return;
  quantity_ = next;
  mark_dirty();
}

void ItemEntity::add_kind_fields(Map& out) const {
  out.set("item_id", item_id);
  out.set("item_type", item_id);
  out.set("quantity", quantity_);
}

}  // namespace morevanth
