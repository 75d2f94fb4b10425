/*
 * Implements quantity and durability handling for a stack and its map form. Limits come from the
 * registry at each call, so replacing a definition also affects existing stacks. Reading a map
 * ends in the constructor, which fills in missing durability.
 */
#include "shared/item_stack.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace morevanth {
namespace {

std::optional<int> as_int32(const Value* v) {
  if (v == nullptr) return std::nullopt;
  const std::optional<std::int64_t> n = v->as_int();
  if (!n || *n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
  return static_cast<int>(*n);
}

}  // namespace

ItemStack::ItemStack(std::string id, int qty, std::optional<int> dur)
    : item_id(std::move(id)), quantity(qty), durability(dur) {
  if (!durability) {
    const ItemPtr def = get_item(item_id);
    // Without a definition or a positive maximum, durability stays absent, which can_stack_with
    // requires of both stacks.
    if (def && def->stats && def->stats->max_durability > 0) durability = def->stats->max_durability;
  }
}

int ItemStack::max_stack_size() const {
  const ItemPtr def = get_item(item_id);
  return def ? def->stack_size : 1;
}

bool ItemStack::can_stack_with(const ItemStack& other) const {
  return item_id == other.item_id && !durability && !other.durability;
}

int ItemStack::add_quantity(int amount) {
  const int max = max_stack_size();
  // An overfull stack is trimmed: at limit 50, adding 5 to 60 leaves 50 and returns 15, which the
  // caller must place.
  if (quantity > max) {
    const int excess = quantity - max;
    quantity = max;
    // Summed in 64 bits because amount plus excess can exceed an int.
    const std::int64_t rest = static_cast<std::int64_t>(amount) + excess;
    return static_cast<int>(std::min<std::int64_t>(rest, INT32_MAX));
  }
  // At limit 50, adding 12 to 45 adds 5 and returns 7.
  const int added = std::clamp(amount, 0, max - quantity);
  quantity += added;
  return amount - added;
}

int ItemStack::remove_quantity(int amount) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  const int removed = std::clamp(amount, 0, std::max(quantity, 0));
  quantity -= removed;
  return removed;
}

Map item_stack_to_map(const ItemStack& stack) {
  Map m{{"item_id", stack.item_id}, {"quantity", stack.quantity}};
  if (stack.durability) m.set("durability", *stack.durability);
  return m;
}

std::optional<ItemStack> item_stack_from_map(const Map& map, std::string* error) {
  const Value* id = map.find("item_id");
  if (id == nullptr || !id->is_str()) {
    if (error) *error = "stack without a text item_id";
    return std::nullopt;
  }
  const std::optional<int> quantity = as_int32(map.find("quantity"));
  if (!quantity) {
    if (error) *error = "stack without an integer quantity";
    return std::nullopt;
  }
  // Durability that is not a valid integer counts as not given.
  return ItemStack(*id->as_str(), *quantity, as_int32(map.find("durability")));
}

std::optional<ItemStack> item_stack_from_value(const Value& value, std::string* error) {
  const Map* map = value.as_map();
  if (map == nullptr) {
    if (error) *error = "stack is not a map";
    return std::nullopt;
  }
  return item_stack_from_map(*map, error);
}

}  // namespace morevanth
