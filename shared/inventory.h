// The slot container of one player: main slots kept in the order they were first
// filled, eight equipment slots and the hotbar selection. A value type shared by
// server (authoritative copy) and client (copy rebuilt from every update).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/item_stack.h"
#include "shared/item_types.h"
#include "shared/value.h"

namespace morevanth {

inline constexpr int PLAYER_MAIN_SLOTS = 40;
inline constexpr int HOTBAR_SIZE = 10;
// Largest main slot count accepted when reading an inventory from outside.
inline constexpr int MAX_INVENTORY_SLOTS = 4096;

class Inventory {
 public:
  using Entry = std::pair<int, ItemStack>;

  explicit Inventory(int main_slots = PLAYER_MAIN_SLOTS);

  int main_slots() const { return main_slots_; }
  int hotbar_size() const { return HOTBAR_SIZE; }
  int selected_hotbar_slot() const { return selected_hotbar_slot_; }
  // Occupied main slots in fill order (the order top-ups and drains follow).
  const std::vector<Entry>& items() const { return items_; }
  int occupied_slots() const { return static_cast<int>(items_.size()); }

  // The stack in a main slot or null. The pointer is valid until the next change.
  const ItemStack* get_item_stack(int slot) const;
  ItemStack* get_item_stack(int slot);
  // False and no change for a slot outside 0 .. main_slots-1. Nothing clears the
  // slot; a stack replaces the occupant in place or is appended to the order.
  bool set_item_stack(int slot, std::optional<ItemStack> stack);
  // Removes up to quantity from the slot, clearing it at 0; returns the number removed.
  int remove_item_at(int slot, int quantity = 1);

  // Returns the quantity that did not fit (everything for an unregistered id).
  int add_item(std::string_view item_id, int quantity = 1);
  // Returns the quantity removed, draining stacks in fill order.
  int remove_item(std::string_view item_id, int quantity = 1);
  // Main slots only; equipment never counts.
  int count_item(std::string_view item_id) const;
  bool has_item(std::string_view item_id, int quantity = 1) const { return count_item(item_id) >= quantity; }
  std::optional<int> find_empty_slot() const;
  bool is_full() const { return occupied_slots() >= main_slots_; }
  // Empties all main slots and all equipment slots.
  void clear();

  const std::optional<ItemStack>& get_equipped(EquipmentSlot slot) const;
  // Whether equip_item would accept the stack into the slot: a real slot, and
  // either no definition or one whose equipment_slot is that slot.
  bool can_equip(EquipmentSlot slot, const ItemStack& stack) const;
  // Stores the stack and returns the previous occupant; a refused stack (see
  // can_equip) changes nothing and returns nothing. The stack is not taken out of
  // wherever it came from: callers move stacks explicitly.
  std::optional<ItemStack> equip_item(EquipmentSlot slot, ItemStack stack);
  std::optional<ItemStack> unequip_item(EquipmentSlot slot);
  // Stores into a real slot without the slot check (restoring a saved copy);
  // false for NONE.
  bool set_equipped(EquipmentSlot slot, std::optional<ItemStack> stack);
  const std::optional<ItemStack>& get_equipped_weapon() const { return get_equipped(EquipmentSlot::WEAPON); }
  const std::optional<ItemStack>& get_equipped_tool() const { return get_equipped(EquipmentSlot::TOOL); }
  // Armour points of the helmet, chest and legs pieces.
  int get_total_armor() const;

  const ItemStack* get_hotbar_slot(int index) const;
  bool select_hotbar_slot(int index);
  const ItemStack* get_selected_hotbar_item() const { return get_hotbar_slot(selected_hotbar_slot_); }
  // Copies a received selection as is (used when reading the map form).
  void set_selected_hotbar_slot_unchecked(int index) { selected_hotbar_slot_ = index; }

  std::string debug_string() const;

  friend bool operator==(const Inventory&, const Inventory&) = default;

 private:
  int position_of(int slot) const;  // index into items_, or -1
  void append_entry(int slot, ItemStack stack);
  void erase_entry(int slot);

  int main_slots_;
  std::vector<Entry> items_;
  std::vector<int> position_;  // slot -> index into items_, -1 when empty
  std::array<std::optional<ItemStack>, EQUIPMENT_SLOT_COUNT> equipment_{};
  int selected_hotbar_slot_ = 0;
};

// Map form: main_slots, items (slot number as decimal text -> stack map, in fill
// order), equipment (all eight slot names -> stack map or nil), selected_hotbar_slot.
Map inventory_to_map(const Inventory& inventory);
// Reads the map form. All four keys are required; items entries with a slot out
// of range, a slot key that is not a decimal number or a quantity below 1 are
// dropped; an unknown equipment slot name, a malformed stack or a main_slots
// outside 1 .. MAX_INVENTORY_SLOTS is an error (nothing returned, reason in error).
std::optional<Inventory> inventory_from_map(const Map& map, std::string* error = nullptr);
std::optional<Inventory> inventory_from_value(const Value& value, std::string* error = nullptr);

// The same form as JSON text, as stored in the database.
std::string inventory_to_json(const Inventory& inventory);
std::optional<Inventory> inventory_from_json(std::string_view json, std::string* error = nullptr);

}  // namespace morevanth
