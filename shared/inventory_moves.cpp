/*
 * Works out the result of moving a stack between two places of one inventory and builds the
 * request that asks for it. inventory_after_move checks both locations, copies the inventory and
 * lets apply_move change the copy, which is returned only if every step succeeded. stack_at and
 * set_stack_at hide whether a location is a main or an equipment slot.
 */
#include "shared/inventory_moves.h"

#include <string>
#include <utility>

#include "shared/messages.h"

namespace morevanth {
namespace {

bool inside(const Inventory& inventory, const StackLocation& where) {
  if (where.equip) return where.equip_slot != EquipmentSlot::NONE;
  return where.slot >= 0 && where.slot < inventory.main_slots();
}

// Whether a stack may sit in the equipment slot it would be swapped into.
bool fits_equipment_source(const Inventory& inventory, const StackLocation& source, const ItemStack& stack) {
  return !source.equip || inventory.can_equip(source.equip_slot, stack);
}

// The move on a scratch copy; false when refused (the copy is then thrown away,
// so a refusal at any step leaves the caller's inventory, fill order included,
// exactly as it was).
bool apply_move(Inventory& inv, const StackLocation& src, const StackLocation& dst) {
  const ItemStack* moving_ptr = stack_at(inv, src);
  if (moving_ptr == nullptr) return false;
  // Copied before the source is cleared, because clearing invalidates the pointer.
  ItemStack moving = *moving_ptr;
  set_stack_at(inv, src, std::nullopt);

  if (dst.equip) {
    // Asked first because equip_item returns nothing both for a refusal and for an empty slot; the
    // moving stack would be lost unnoticed.
    if (!inv.can_equip(dst.equip_slot, moving)) return false;
    std::optional<ItemStack> previous = inv.equip_item(dst.equip_slot, std::move(moving));
    if (previous) {
      if (!fits_equipment_source(inv, src, *previous)) return false;
      set_stack_at(inv, src, std::move(previous));
    }
    return true;
  }

  ItemStack* target = inv.get_item_stack(dst.slot);
  // Items limited to one per stack, unregistered ids among them, skip the merge and are swapped
  // below.
  if (target != nullptr && target->item_id == moving.item_id && moving.max_stack_size() > 1) {
    const int rest = target->add_quantity(moving.quantity);
    if (rest > 0) {
      moving.quantity = rest;
      // With a limit of 50, moving 35 onto 30 fills the target to 50 and puts 15 back. The source
      // was cleared above, so a main slot re-enters at the end of the fill order.
      set_stack_at(inv, src, std::move(moving));
    }
    return true;
  }
  std::optional<ItemStack> previous;
  // Copied out because the next write to the target slot replaces it.
  if (target != nullptr) previous = *target;
  if (previous && !fits_equipment_source(inv, src, *previous)) return false;
  inv.set_item_stack(dst.slot, std::move(moving));
  if (previous) set_stack_at(inv, src, std::move(previous));
  return true;
}

}  // namespace

std::pair<Value, Value> stack_location_wire(const StackLocation& where) {
  if (where.equip) {
    return {Value(std::string(wire::SLOT_EQUIP)), Value(std::string(equipment_slot_name(where.equip_slot)))};
  }
  return {Value(std::string(wire::SLOT_MAIN)), Value(static_cast<std::int64_t>(where.slot))};
}

// Nothing is validated here; a request can be built for a move that inventory_after_move refuses.
Map inventory_move_request(const StackLocation& src, const StackLocation& dst) {
  auto [src_type, src_slot] = stack_location_wire(src);
  auto [dst_type, dst_slot] = stack_location_wire(dst);
  return Map{{field::TYPE, msg::INVENTORY_MOVE},
             {field::SRC_TYPE, std::move(src_type)},
             {field::SRC_SLOT, std::move(src_slot)},
             {field::DST_TYPE, std::move(dst_type)},
             {field::DST_SLOT, std::move(dst_slot)}};
}

// Results of the setters are ignored and item fit is not checked, so callers must check the
// location and can_equip beforehand.
void set_stack_at(Inventory& inventory, const StackLocation& where, std::optional<ItemStack> stack) {
  if (where.equip) {
    inventory.set_equipped(where.equip_slot, std::move(stack));
  } else {
    inventory.set_item_stack(where.slot, std::move(stack));
  }
}

const ItemStack* stack_at(const Inventory& inventory, const StackLocation& where) {
  if (where.equip) {
    if (where.equip_slot == EquipmentSlot::NONE) return nullptr;
    const std::optional<ItemStack>& s = inventory.get_equipped(where.equip_slot);
    return s ? &*s : nullptr;
  }
  if (where.slot < 0 || where.slot >= inventory.main_slots()) return nullptr;
  return inventory.get_item_stack(where.slot);
}

std::optional<Inventory> inventory_after_move(const Inventory& inventory, const StackLocation& src,
                                              const StackLocation& dst) {
  // Equality compares all three fields, so the unused one must keep its default, as
  // StackLocation::main and equipment ensure.
  if (!inside(inventory, src) || !inside(inventory, dst) || src == dst) return std::nullopt;
  Inventory scratch = inventory;
  if (!apply_move(scratch, src, dst)) return std::nullopt;
  return scratch;
}

}  // namespace morevanth
