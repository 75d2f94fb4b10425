/*
 * Keeps main-slot stacks in a dense list, items_, with position_ mapping each slot to its index
 * there or to -1 when the slot is empty. append_entry and erase_entry change both together, and
 * the other main-slot methods rely on the two agreeing. Walks over items_ follow insertion order,
 * not slot order. Equipment lives in a separate array indexed by slot kind and is not part of the
 * main-slot counts. Adding and removing work on partial amounts and report how much was left over
 * or taken.
 */
#include "shared/inventory.h"

#include <algorithm>
#include <sstream>

namespace morevanth {
namespace {

// Gives get_equipped something lasting to refer to when the slot kind has no place in the array.
const std::optional<ItemStack> NO_STACK;

}  // namespace

// position_ is sized from main_slots_, so main_slots_ must be declared before it in the class. A
// negative size becomes zero slots.
Inventory::Inventory(int main_slots) : main_slots_(std::max(main_slots, 0)), position_(main_slots_, -1) {}

// Gives -1 both for a slot out of range and for an empty one, so callers need a single test.
int Inventory::position_of(int slot) const {
  if (slot < 0 || slot >= main_slots_) return -1;
  return position_[static_cast<std::size_t>(slot)];
}

// The slot must be in range and empty: nothing is checked here, and a second entry for one slot
// would leave the first unreachable through position_. The index is recorded before the append,
// while size() is still the new entry's index.
void Inventory::append_entry(int slot, ItemStack stack) {
  position_[static_cast<std::size_t>(slot)] = static_cast<int>(items_.size());
  items_.emplace_back(slot, std::move(stack));
}

void Inventory::erase_entry(int slot) {
  const int pos = position_of(slot);
  if (pos < 0) return;
  items_.erase(items_.begin() + pos);
  position_[static_cast<std::size_t>(slot)] = -1;
  // Entries behind the erased one moved down by one. With slots 4, 0, 2 listed in that order,
  // erasing 4 puts slot 0 at index 0 and slot 2 at index 1.
  for (std::size_t i = static_cast<std::size_t>(pos); i < items_.size(); ++i) {
    position_[static_cast<std::size_t>(items_[i].first)] = static_cast<int>(i);
  }
}

const ItemStack* Inventory::get_item_stack(int slot) const {
  const int pos = position_of(slot);
  return pos < 0 ? nullptr : &items_[static_cast<std::size_t>(pos)].second;
}

// The pointer goes into items_, so adding or erasing an entry can invalidate it. Lowering the
// quantity to zero through it does not free the slot; remove_item_at does both.
ItemStack* Inventory::get_item_stack(int slot) {
  const int pos = position_of(slot);
  return pos < 0 ? nullptr : &items_[static_cast<std::size_t>(pos)].second;
}

// No stack empties the slot. Replacing an existing stack keeps its place in the list order.
bool Inventory::set_item_stack(int slot, std::optional<ItemStack> stack) {
  if (slot < 0 || slot >= main_slots_) return false;
  if (!stack) {
    erase_entry(slot);
  } else if (ItemStack* existing = get_item_stack(slot)) {
    *existing = std::move(*stack);
  } else {
    append_entry(slot, std::move(*stack));
  }
  return true;
}

int Inventory::remove_item_at(int slot, int quantity) {
  ItemStack* stack = get_item_stack(slot);
  if (stack == nullptr) return 0;
  const int removed = stack->remove_quantity(quantity);
  // erase_entry invalidates the stack pointer, so it must come after the last use of it.
  if (stack->quantity <= 0) erase_entry(slot);
  return removed;
}

// Returns what did not fit: the full quantity for an unknown item, 0 when everything was placed.
// Existing stacks are topped up first, then empty slots are filled from the lowest up; 25 of an
// item with stack size 10 fill three empty slots with 10, 10 and 5.
int Inventory::add_item(std::string_view item_id, int quantity) {
  const ItemPtr def = get_item(item_id);
  if (!def) return quantity;
  int remaining = quantity;
  if (def->stack_size > 1) {
    for (auto& [slot, stack] : items_) {
      if (remaining <= 0) break;
      if (stack.item_id == item_id) remaining = stack.add_quantity(remaining);
    }
  }
  while (remaining > 0) {
    const std::optional<int> slot = find_empty_slot();
    if (!slot) break;
    // The lower bound of 1 makes each pass place something, so the loop ends even for a stack size
    // of zero.
    const int amount = std::min(remaining, std::max(def->stack_size, 1));
    append_entry(*slot, ItemStack(std::string(item_id), amount));
    remaining -= amount;
  }
  return remaining;
}

int Inventory::remove_item(std::string_view item_id, int quantity) {
  int removed = 0;
  // Erasing inside the loop would invalidate its iterators, so emptied slots are noted and erased
  // afterwards.
  std::vector<int> emptied;
  for (auto& [slot, stack] : items_) {
    if (removed >= quantity) break;
    if (stack.item_id != item_id) continue;
    removed += stack.remove_quantity(quantity - removed);
    if (stack.quantity <= 0) emptied.push_back(slot);
  }
  for (int slot : emptied) erase_entry(slot);
  return removed;
}

int Inventory::count_item(std::string_view item_id) const {
  long long total = 0;
  for (const auto& [slot, stack] : items_) {
    if (stack.item_id == item_id) total += stack.quantity;
  }
  // The sum is made in 64 bits and clamped, so large stacks cannot wrap the int result.
  return static_cast<int>(std::clamp<long long>(total, INT32_MIN, INT32_MAX));
}

std::optional<int> Inventory::find_empty_slot() const {
  for (int slot = 0; slot < main_slots_; ++slot) {
    if (position_[static_cast<std::size_t>(slot)] < 0) return slot;
  }
  return std::nullopt;
}

void Inventory::clear() {
  items_.clear();
  // The positions must be reset along with items_, or they would point at entries that are gone.
  // The hotbar selection stays as it was.
  std::fill(position_.begin(), position_.end(), -1);
  for (auto& e : equipment_) e.reset();
}

const std::optional<ItemStack>& Inventory::get_equipped(EquipmentSlot slot) const {
  const int index = equipment_slot_index(slot);
  if (index < 0 || index >= EQUIPMENT_SLOT_COUNT) return NO_STACK;
  return equipment_[static_cast<std::size_t>(index)];
}

bool Inventory::can_equip(EquipmentSlot slot, const ItemStack& stack) const {
  if (slot == EquipmentSlot::NONE) return false;
  const ItemPtr def = stack.definition();
  // An item without a definition is accepted in any slot but NONE.
  return !def || def->equipment_slot == slot;
}

// Returns the stack that was replaced. An empty result means either a refusal or a slot that held
// nothing, so a caller that must tell them apart asks can_equip first.
std::optional<ItemStack> Inventory::equip_item(EquipmentSlot slot, ItemStack stack) {
  if (!can_equip(slot, stack)) return std::nullopt;
  std::optional<ItemStack>& target = equipment_[static_cast<std::size_t>(equipment_slot_index(slot))];
  std::optional<ItemStack> previous = std::move(target);
  target = std::move(stack);
  return previous;
}

std::optional<ItemStack> Inventory::unequip_item(EquipmentSlot slot) {
  const int index = equipment_slot_index(slot);
  if (index < 0 || index >= EQUIPMENT_SLOT_COUNT) return std::nullopt;
  std::optional<ItemStack> taken = std::move(equipment_[static_cast<std::size_t>(index)]);
  // A moved-from optional still holds a value, so without the reset the slot would go on looking
  // occupied.
  equipment_[static_cast<std::size_t>(index)].reset();
  return taken;
}

// Places the stack without asking can_equip; only the slot kind is checked. No stack clears the
// slot.
bool Inventory::set_equipped(EquipmentSlot slot, std::optional<ItemStack> stack) {
  const int index = equipment_slot_index(slot);
  if (index < 0 || index >= EQUIPMENT_SLOT_COUNT) return false;
  equipment_[static_cast<std::size_t>(index)] = std::move(stack);
  return true;
}

int Inventory::get_total_armor() const {
  int total = 0;
  for (EquipmentSlot slot : {EquipmentSlot::HELMET, EquipmentSlot::CHEST, EquipmentSlot::LEGS}) {
    const std::optional<ItemStack>& stack = get_equipped(slot);
    if (!stack) continue;
    const ItemPtr def = stack->definition();
    // Worn items without a definition or stats add nothing.
    if (def && def->stats) total += def->stats->armor;
  }
  return total;
}

// The hotbar is the first HOTBAR_SIZE main slots, not separate storage. The result is also null
// for an empty slot.
const ItemStack* Inventory::get_hotbar_slot(int index) const {
  if (index < 0 || index >= HOTBAR_SIZE) return nullptr;
  return get_item_stack(index);
}

// An empty slot can be selected; a bad index leaves the selection unchanged.
bool Inventory::select_hotbar_slot(int index) {
  if (index < 0 || index >= HOTBAR_SIZE) return false;
  selected_hotbar_slot_ = index;
  return true;
}

std::string Inventory::debug_string() const {
  std::ostringstream out;
  out << "Inventory (" << occupied_slots() << "/" << main_slots_ << " slots)\n";
  for (const auto& [slot, stack] : items_) {
    const ItemPtr def = stack.definition();
    // Falls back to the raw item id when the registry has no definition.
    out << "  [" << slot << "] " << (def ? def->name : stack.item_id) << " x" << stack.quantity;
    if (stack.durability) {
      out << " (" << *stack.durability << "/";
      if (def && def->stats) {
        out << def->stats->max_durability;
      } else {
        out << "?";
      }
      out << ")";
    }
    out << "\n";
  }
  out << "Equipment:\n";
  for (int i = 0; i < EQUIPMENT_SLOT_COUNT; ++i) {
    const EquipmentSlot slot = equipment_slot_at(i);
    const std::optional<ItemStack>& stack = get_equipped(slot);
    out << "  " << equipment_slot_name(slot) << ": ";
    if (stack) {
      const ItemPtr def = stack->definition();
      out << (def ? def->name : stack->item_id);
    } else {
      out << "-";
    }
    out << "\n";
  }
  out << "Selected hotbar slot: " << selected_hotbar_slot_ << "\n";
  out << "Total armor: " << get_total_armor() << "\n";
  return out.str();
}

}  // namespace morevanth
