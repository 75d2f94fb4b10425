// What a craft needs and whether an inventory has it. The server checks a
// `craft_request` with these, and the crafting panel marks a recipe craftable
// with the same functions, so the panel never offers what the server refuses.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/inventory.h"
#include "shared/recipes.h"

namespace morevanth {

// Per item id, the quantity in the inventory's main slots (equipment never counts).
std::map<std::string, long long, std::less<>> count_main_slot_items(const Inventory& inventory);
// Whether `amount` of the item would fit without touching what is there now.
bool can_add_to_inventory(const Inventory& inventory, std::string_view item_id, long long amount);

// The recipe's inputs times `multiplier`, summed per item id in first-seen
// order: a recipe naming one ingredient on two lines needs their total.
std::vector<std::pair<std::string, long long>> recipe_needs(const Recipe& recipe, long long multiplier);
// Whether the main slots hold every need of the recipe at that multiplier.
bool has_recipe_inputs(const Inventory& inventory, const Recipe& recipe, long long multiplier);

}  // namespace morevanth
