// Moving a stack inside one player's inventory: main slots and equipment slots,
// merging into a stack of the same item, swapping, and refusing what an
// equipment slot cannot hold. The server applies it to `inventory_move`
// requests and the inventory panel applies it locally while the request is on
// its way, so the panel shows exactly what the server will answer.
#pragma once

#include <optional>
#include <utility>

#include "shared/inventory.h"
#include "shared/item_types.h"
#include "shared/value.h"

namespace morevanth {

// A stack location: a main slot 0 .. slots-1 or one of the eight equipment slots.
struct StackLocation {
  bool equip = false;
  int slot = 0;                                    // main slot when !equip
  EquipmentSlot equip_slot = EquipmentSlot::NONE;  // when equip
  friend bool operator==(const StackLocation&, const StackLocation&) = default;

  static StackLocation main(int index) { return StackLocation{false, index, EquipmentSlot::NONE}; }
  static StackLocation equipment(EquipmentSlot which) { return StackLocation{true, 0, which}; }
};

// How a request names a location: ("main", slot index) or ("equip", slot name),
// the pair of src_type/src_slot or dst_type/dst_slot.
std::pair<Value, Value> stack_location_wire(const StackLocation& where);

// The `inventory_move` request for moving the stack at `src` onto `dst`.
Map inventory_move_request(const StackLocation& src, const StackLocation& dst);

// The stack at a location, or null (also for a location outside the inventory).
const ItemStack* stack_at(const Inventory& inventory, const StackLocation& where);

// Puts `stack` (or nothing) at a location inside the inventory.
void set_stack_at(Inventory& inventory, const StackLocation& where, std::optional<ItemStack> stack);

// The inventory after moving the stack at `src` onto `dst`, or nothing when the
// move is refused (empty source, the same place, a slot outside the inventory,
// an item the equipment slot does not take, or a swap that would put such an
// item into the source equipment slot). `inventory` itself is never changed.
std::optional<Inventory> inventory_after_move(const Inventory& inventory, const StackLocation& src,
                                              const StackLocation& dst);

}  // namespace morevanth
