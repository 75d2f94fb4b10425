// Content slots of chests and smelters: null or {item_id, quantity}, at most 99
// of one id whatever the item's own stack size, and no durability (a tool put
// in a chest comes back as new). Reading is forgiving: a slot stored in any
// other shape reads as empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/value.h"

namespace morevanth {

class Inventory;

inline constexpr int CONTENT_SLOT_MAX = 99;

struct ContentSlot {
  std::string item_id;
  int quantity = 0;
};

std::optional<ContentSlot> read_content_slot(const Value* slot);
// The stored form; an empty or non-positive slot is null.
Value content_slot_value(const std::optional<ContentSlot>& slot);

// How many of `amount` items of `item_id` a content slot accepts: all of them
// into an empty slot (up to the slot maximum), the free room onto the same id,
// nothing onto another id.
int content_slot_room(const std::optional<ContentSlot>& slot, std::string_view item_id, int amount);

// Moves up to `amount` (negative: the whole stack) from the player's main slot
// into a content slot, using content_slot_room; what does not fit stays with
// the player. Answers the number moved.
int move_player_to_content(Inventory& inventory, int player_slot, Value& content, int amount);
// Moves up to `amount` (negative: all) from a content slot into the inventory by
// the usual placement; what does not fit stays in the content slot. Answers the
// number moved.
int move_content_to_player(Value& content, Inventory& inventory, int amount);

}  // namespace morevanth
