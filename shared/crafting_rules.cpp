/*
 * Answers two separate questions about a craft without changing the inventory. has_recipe_inputs
 * sets the merged totals of recipe_needs against the counts of count_main_slot_items.
 * can_add_to_inventory works out the room for a given item from part-filled stacks and empty
 * slots.
 */
#include "shared/crafting_rules.h"

#include <algorithm>

#include "shared/item_registry.h"

namespace morevanth {

std::map<std::string, long long, std::less<>> count_main_slot_items(const Inventory& inventory) {
  std::map<std::string, long long, std::less<>> counts;
  for (const auto& [slot, stack] : inventory.items()) {
    // Skipping blank and non-positive stacks means an id missing from the result has nothing to
    // spend.
    if (!stack.item_id.empty() && stack.quantity > 0) counts[stack.item_id] += stack.quantity;
  }
  return counts;
}

bool can_add_to_inventory(const Inventory& inventory, std::string_view item_id, long long amount) {
  const ItemPtr def = get_item(item_id);
  if (!def) return false;
  if (amount <= 0) return true;
  const bool worn = def->stats && def->stats->max_durability > 0;
  // Items with durability take one slot each, whatever their stack_size says.
  const long long stack_size = worn ? 1 : std::max(1, def->stack_size);
  long long rest = amount;
  if (stack_size > 1) {
    for (const auto& [slot, stack] : inventory.items()) {
      if (stack.item_id != item_id || stack.durability) continue;
      // An overfull stack counts as no room rather than negative room. With stack size 10, adding
      // 25 beside a stack of 7 leaves 22, which needs three empty slots.
      rest -= std::max<long long>(0, stack_size - stack.quantity);
      if (rest <= 0) return true;
    }
  }
  const long long empty = inventory.main_slots() - inventory.occupied_slots();
  if (empty <= 0) return false;
  return rest <= empty * stack_size;
}

std::vector<std::pair<std::string, long long>> recipe_needs(const Recipe& recipe, long long multiplier) {
  std::vector<std::pair<std::string, long long>> needs;
  for (const RecipeInput& input : recipe.inputs) {
    const long long need = static_cast<long long>(input.qty) * multiplier;
    auto it =
        std::find_if(needs.begin(), needs.end(), [&](const auto& n) { return n.first == input.item_id; });
    if (it == needs.end()) {
      needs.emplace_back(input.item_id, need);
    } else {
      it->second += need;
    }
  }
  return needs;
}

bool has_recipe_inputs(const Inventory& inventory, const Recipe& recipe, long long multiplier) {
  const auto counts = count_main_slot_items(inventory);
  for (const auto& [item_id, need] : recipe_needs(recipe, multiplier)) {
    const auto it = counts.find(item_id);
    if (it == counts.end() || it->second < need) return false;
  }
  return true;
}

}  // namespace morevanth
