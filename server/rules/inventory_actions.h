// Requests that act on a player's own inventory: eating, picking up items from
// the ground, moving stacks between main and equipment slots, and dropping a
// stack. Every handler checks the whole request first and drops what is
// malformed or not allowed without an answer; a refused request leaves the
// inventory exactly as it was.
#pragma once

#include <optional>

#include "server/rules/inventory_actions_probes.h"
#include "shared/inventory_moves.h"
#include "shared/item_types.h"
#include "shared/value.h"

namespace morevanth {

class Discoveries;
class Player;
class Inventory;
struct ItemStack;
struct RuleContext;

// Reads a (kind, slot) pair of a request; nothing when it names no location.
std::optional<StackLocation> read_stack_location(const Value* kind, const Value* slot, int main_slots);

// `use_item` {slot}: canned food restores hunger, answered at once with
// `inventory_update` and `consume_effect`.
void use_item(RuleContext& ctx, Player& player, const Map& request);
// `pickup_item` {entity_id}: what fits goes into the inventory, the rest stays on the ground.
void pickup_item(RuleContext& ctx, Discoveries& discoveries, Player& player, const Map& request);
// `inventory_move` {src_type, src_slot, dst_type, dst_slot}.
void inventory_move(RuleContext& ctx, Player& player, const Map& request);
// `drop_item` {src_type, src_slot, facing_dx, facing_dy}.
void drop_item(RuleContext& ctx, const WorldProbes& probes, Player& player, const Map& request);

// The inventory_update message of a player (also used for the immediate answer to use_item).
Map inventory_update_message(const Player& player);

}  // namespace morevanth
