// A quantity of one item id, with the durability of a single worn item.
#pragma once

#include <optional>
#include <string>

#include "shared/item_registry.h"
#include "shared/value.h"

namespace morevanth {

struct ItemStack {
  std::string item_id;
  int quantity = 1;
  std::optional<int> durability;

  ItemStack() = default;
  // A stack created without durability of an item whose stats have
  // max_durability above 0 starts at that full durability.
  explicit ItemStack(std::string item_id, int quantity = 1, std::optional<int> durability = std::nullopt);

  // The registry definition of the id (null when unregistered).
  ItemPtr definition() const { return get_item(item_id); }
  // Largest quantity one slot may hold: the definition's stack_size, 1 when unregistered.
  int max_stack_size() const;

  // Same id and neither stack carries a durability.
  bool can_stack_with(const ItemStack& other) const;
  // Adds what fits below the maximum and returns the rest. A stack already above
  // its maximum is cut to it and the excess is returned as well.
  int add_quantity(int amount);
  // Removes up to amount (never below 0) and returns the number removed.
  int remove_quantity(int amount);

  friend bool operator==(const ItemStack&, const ItemStack&) = default;
};

// Map form: item_id, quantity and, only when set, durability.
Map item_stack_to_map(const ItemStack& stack);
// Requires item_id (text) and quantity (integer in int range); takes durability
// when it is an integer. Returns nothing for anything else.
std::optional<ItemStack> item_stack_from_map(const Map& map, std::string* error = nullptr);
std::optional<ItemStack> item_stack_from_value(const Value& value, std::string* error = nullptr);

}  // namespace morevanth
