// Map and JSON forms of an inventory.
#include <charconv>

#include "shared/inventory.h"
#include "shared/json_value.h"

namespace morevanth {
namespace {

// Callers that do not want the reason pass null, and the text is then dropped.
void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// A slot key is plain decimal digits with an optional minus sign.
std::optional<long long> parse_slot_key(std::string_view key) {
  long long slot = 0;
  const char* end = key.data() + key.size();
  auto [ptr, ec] = std::from_chars(key.data(), end, slot);
  // from_chars stops at the first character that is not a digit, so "12a" yields 12 with ptr short
  // of end and is refused. It also takes no leading plus sign or space, and reports numbers too
  // large for long long through ec.
  if (ec != std::errc() || ptr != end || key.empty()) return std::nullopt;
  return slot;
}

}  // namespace

Map inventory_to_map(const Inventory& inventory) {
  Map items;
  items.reserve(inventory.items().size());
  // Walking items() rather than the slot numbers 0, 1, 2 carries the fill order into the map.
  for (const auto& [slot, stack] : inventory.items())
    items.append(std::to_string(slot), item_stack_to_map(stack));
  Map equipment;
  for (int i = 0; i < EQUIPMENT_SLOT_COUNT; ++i) {
    const EquipmentSlot slot = equipment_slot_at(i);
    const std::optional<ItemStack>& stack = inventory.get_equipped(slot);
    equipment.append(std::string(equipment_slot_name(slot)),
                     stack ? Value(item_stack_to_map(*stack)) : Value());
  }
  return Map{{"main_slots", inventory.main_slots()},
             {"items", std::move(items)},
             {"equipment", std::move(equipment)},
             {"selected_hotbar_slot", inventory.selected_hotbar_slot()}};
}

// The top-level values are checked before an Inventory is built. Any later failure returns
// nothing, so a half-filled inventory never reaches the caller.
std::optional<Inventory> inventory_from_map(const Map& map, std::string* error) {
  const Value* main_slots = map.find("main_slots");
  const Map* items = map.get_map("items");
  const Map* equipment = map.get_map("equipment");
  const Value* selected = map.find("selected_hotbar_slot");
  if (!main_slots || !items || !equipment || !selected) {
    set_error(error, "inventory needs main_slots, items, equipment and selected_hotbar_slot");
    return std::nullopt;
  }
  const std::optional<std::int64_t> slot_count = main_slots->as_int();
  // Bounded before the count is used to construct an Inventory; the limit also makes the cast to
  // int lossless.
  if (!slot_count || *slot_count < 1 || *slot_count > MAX_INVENTORY_SLOTS) {
    set_error(error, "main_slots must be an integer from 1 to " + std::to_string(MAX_INVENTORY_SLOTS));
    return std::nullopt;
  }
  const std::optional<std::int64_t> selected_slot = selected->as_int();
  // Only the int range is checked, not the hotbar size: a selection of 12 is copied as 12.
  if (!selected_slot || *selected_slot < INT32_MIN || *selected_slot > INT32_MAX) {
    set_error(error, "selected_hotbar_slot must be an integer");
    return std::nullopt;
  }

  Inventory inventory(static_cast<int>(*slot_count));
  for (const auto& [key, value] : *items) {
    const std::optional<long long> slot = parse_slot_key(key);
    if (!slot) {
      set_error(error, "items key '" + key + "' is not a slot number");
      return std::nullopt;
    }
    // The stack is read before the slot range is looked at, so a malformed stack is an error even
    // under a slot number that would be dropped.
    std::optional<ItemStack> stack = item_stack_from_value(value, error);
    if (!stack) return std::nullopt;
    // Out-of-range slots fall out here; empty stacks would break the "no
    // zero-quantity slot" invariant the removal operations keep, so they go too.
    if (*slot < 0 || *slot >= *slot_count || stack->quantity < 1) continue;
    // A slot seen for the first time goes to the end of the fill order, which therefore follows
    // the map's key order. Keys such as "7" and "07" name the same slot; the later stack replaces
    // the earlier one in place.
    inventory.set_item_stack(static_cast<int>(*slot), std::move(*stack));
  }
  for (const auto& [key, value] : *equipment) {
    const std::optional<EquipmentSlot> slot = equipment_slot_from_name(key);
    // NONE is refused here because set_equipped would not store it and the stack would vanish
    // without an error. Slots the map leaves out stay empty.
    if (!slot || *slot == EquipmentSlot::NONE) {
      set_error(error, "unknown equipment slot '" + key + "'");
      return std::nullopt;
    }
    if (value.is_nil()) continue;
    std::optional<ItemStack> stack = item_stack_from_value(value, error);
    if (!stack) return std::nullopt;
    // Stored as named, even if the item belongs elsewhere: this is a copy of an
    // inventory that was valid where it was made.
    inventory.set_equipped(*slot, std::move(*stack));
  }
  inventory.set_selected_hotbar_slot_unchecked(static_cast<int>(*selected_slot));
  return inventory;
}

std::optional<Inventory> inventory_from_value(const Value& value, std::string* error) {
  const Map* map = value.as_map();
  if (map == nullptr) {
    set_error(error, "inventory is not a map");
    return std::nullopt;
  }
  return inventory_from_map(*map, error);
}

// The JSON text keeps the map's key order, so `items` keeps its fill order.
std::string inventory_to_json(const Inventory& inventory) {
  return value_to_json_text(Value(inventory_to_map(inventory)));
}

std::optional<Inventory> inventory_from_json(std::string_view json, std::string* error) {
  std::optional<Value> parsed = value_from_json_text(json);
  if (!parsed) {
    set_error(error, "inventory JSON does not parse");
    return std::nullopt;
  }
  // Only unparsable text is reported here; errors of shape or range keep the more specific reason
  // set further down.
  return inventory_from_value(*parsed, error);
}

}  // namespace morevanth
