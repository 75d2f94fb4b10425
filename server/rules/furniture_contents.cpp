/*
 * Converts stored slot values to and from ContentSlot and moves items between an inventory and one
 * slot. Both moves read the slot, work out how many items can go, and write it back through
 * content_slot_value, so an emptied slot is stored as null. When nothing can move, they answer 0
 * and leave the stored slot as it was.
 */
#include "server/rules/furniture_contents.h"

#include <algorithm>

#include "shared/inventory.h"
#include "shared/messages.h"

namespace morevanth {

std::optional<ContentSlot> read_content_slot(const Value* slot) {
  if (slot == nullptr) return std::nullopt;
  const Map* m = slot->as_map();
  if (m == nullptr) return std::nullopt;
  const std::string id = m->get_str(field::ITEM_ID);
  const std::int64_t quantity = m->get_int(field::QUANTITY, 0);
  if (id.empty() || quantity <= 0) return std::nullopt;
  // The limit is applied in 64 bits before the cast, so a stored 5000000000 reads as 99 and cannot
  // overflow the int.
  return ContentSlot{id, static_cast<int>(std::min<std::int64_t>(quantity, CONTENT_SLOT_MAX))};
}

Value content_slot_value(const std::optional<ContentSlot>& slot) {
  if (!slot || slot->item_id.empty() || slot->quantity <= 0) return Value();
  return Map{{field::ITEM_ID, slot->item_id}, {field::QUANTITY, slot->quantity}};
}

int content_slot_room(const std::optional<ContentSlot>& slot, std::string_view item_id, int amount) {
  if (amount <= 0 || item_id.empty()) return 0;
  if (!slot) return std::min(amount, CONTENT_SLOT_MAX);
  if (slot->item_id != item_id) return 0;
  // With 95 stored and 10 offered, the free room is 4, so 4 is the answer.
  return std::clamp(CONTENT_SLOT_MAX - slot->quantity, 0, amount);
}

int move_player_to_content(Inventory& inventory, int player_slot, Value& content, int amount) {
  const ItemStack* source = inventory.get_item_stack(player_slot);
  if (source == nullptr || source->item_id.empty() || source->quantity <= 0) return 0;
  const int wanted = amount < 0 ? source->quantity : std::min(amount, source->quantity);
  std::optional<ContentSlot> slot = read_content_slot(&content);
  const int moved = content_slot_room(slot, source->item_id, wanted);
  if (moved <= 0) return 0;
  // Starting from 0 lets the addition below serve empty and part-filled slots alike.
  if (!slot) slot = ContentSlot{source->item_id, 0};
  slot->quantity += moved;
  content = content_slot_value(slot);
  inventory.remove_item_at(player_slot, moved);
  return moved;
}

int move_content_to_player(Value& content, Inventory& inventory, int amount) {
  std::optional<ContentSlot> slot = read_content_slot(&content);
  if (!slot) return 0;
  const int wanted = amount < 0 ? slot->quantity : std::min(amount, slot->quantity);
  if (wanted <= 0) return 0;
  // add_item answers the leftover: with 30 wanted and 5 left over, 25 moved and those 5 remain in
  // the slot.
  const int moved = wanted - inventory.add_item(slot->item_id, wanted);
  if (moved <= 0) return 0;
  slot->quantity -= moved;
  content = content_slot_value(slot);
  return moved;
}

}  // namespace morevanth
