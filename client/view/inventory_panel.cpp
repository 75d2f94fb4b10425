/*
 * Turns mouse and key events on the inventory overlay and the hotbar into local inventory changes
 * and server requests. A press starts a drag, which holds a copy of the stack and its source slot;
 * the inventory keeps the stack until a release moves it or throws it out, or the drop key does.
 * With a chest or smelter open, a click on a stack sends a transfer instead and leaves the local
 * inventory as it is. Hotbar slot indices are main slot indices too. Requests may be null: local
 * moves still happen, but nothing is sent.
 */
#include "client/view/inventory_panel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shared/utf8_text.h"

namespace morevanth {
namespace {

StackLocation equip_location(int index) {
  return StackLocation::equipment(equipment_slot_at(index));
}

// Equipment is shown and takes the mouse only beside the character preview:
// the chest and smelter slots cover its place.
bool equipment_shown(const PanelState& panels) {
  return inventory_mode_of(panels) == InventoryMode::kPlayerPreview;
}

// Being true also guarantees that active_furniture_id is set, which furniture_click relies on.
bool furniture_open(const PanelState& panels) {
  return inventory_mode_of(panels) != InventoryMode::kPlayerPreview && panels.active_furniture_id.has_value();
}

}  // namespace

// The right button wins over the modifiers: of 7 it takes 3, of 1 still 1. Shift takes 10, or
// fewer if the stack is smaller, and a plain left click gives -1, the same value furniture_click
// sends for a slot without a known stack.
std::int64_t transfer_quantity(int button, std::uint16_t modifiers, int total) {
  if (button == kPanelRightButton) return std::max(1, total / 2);
  if ((modifiers & kPanelModCtrl) != 0) return 1;
  if ((modifiers & kPanelModShift) != 0) return std::min(10, total);
  return -1;
}

// A name that is neither, the empty one included, falls back to the character preview.
InventoryMode inventory_mode_from_name(std::string_view name) {
  if (name == "chest") return InventoryMode::kChest;
  if (name == "furnace") return InventoryMode::kFurnace;
  return InventoryMode::kPlayerPreview;
}

bool inventory_tab_open(const PanelState& panels) {
  return panels.overlay_visible && panels.overlay_tab == "inventory";
}

std::string inventory_tooltip_text(const ItemTexts& texts, std::string_view item_id,
                                   std::string_view knowledge_label, std::string_view interact_label) {
  std::string text = item_display_name(texts, item_id);
  if (!knowledge_label.empty()) {
    const std::string marker = "(" + std::string(knowledge_label) + ")";
    // Compared in lower case so that a name already holding the label does not get it twice:
    // "Berry (Known)" with the label "known" stays as it is.
    if (utf8_lower(text).find(utf8_lower(marker)) == std::string::npos) text += " " + marker;
  }
  const ItemPtr item = get_item(item_id);
  if (item && item->category == ItemCategory::CONSUMABLE && !interact_label.empty()) {
    text += " (" + std::string(interact_label) + ")";
  }
  return text;
}

std::optional<ItemStack> furniture_slot_stack(const Map& state, InventoryMode mode, int index) {
  const Value* entry = nullptr;
  if (mode == InventoryMode::kChest) {
    const Array* slots = state.get_array("slots");
    // Contents without a slot list, or an index past its end, read as an empty slot, so the layout
    // may show more slots than the contents list.
    if (slots == nullptr || index < 0 || index >= static_cast<int>(slots->size())) return std::nullopt;
    entry = &(*slots)[static_cast<std::size_t>(index)];
  } else if (mode == InventoryMode::kFurnace) {
    // The order has to match the numbering of the layout's smelter slots: 0 input, 1 fuel, 2
    // output.
    static constexpr std::string_view kKeys[] = {"input", "fuel", "output"};
    if (index < 0 || index > 2) return std::nullopt;
    entry = state.find(kKeys[index]);
  }
  if (entry == nullptr) return std::nullopt;
  std::optional<ItemStack> stack = item_stack_from_value(*entry);
  if (!stack || stack->quantity <= 0) return std::nullopt;
  return stack;
}

// The source slot of a drag reads as empty although the inventory still holds the stack, so that
// the carried stack does not show in two places.
const ItemStack* InventoryPanel::shown_stack(const Inventory& inventory, const StackLocation& where) const {
  if (drag_ && drag_->source == where) return nullptr;
  return stack_at(inventory, where);
}

// Fits a running drag to an inventory that changed under it: if the slot still holds the same
// item, the drag takes the new quantity, for example 3 where it had 5; if it is empty or holds
// another item, the drag ends.
void InventoryPanel::reconcile(const Inventory& inventory) {
  if (!drag_) return;
  const ItemStack* now = stack_at(inventory, drag_->source);
  if (now == nullptr || now->item_id != drag_->stack.item_id) {
    drag_.reset();
    return;
  }
  drag_->stack = *now;
}

bool InventoryPanel::furniture_click(GameViewState& state, const InventoryPanelLayout& layout, float x,
                                     float y, int button, std::uint16_t modifiers, ViewRequests* requests) {
  const PanelState& panels = state.panels;
  const InventoryMode mode = inventory_mode_of(panels);
  const std::int64_t entity = *panels.active_furniture_id;
  const Map* furniture = furniture_state(panels);
  const std::string_view source = mode == InventoryMode::kChest ? "chest" : "furnace";
  const std::optional<int> slot =
      mode == InventoryMode::kChest ? layout.chest_slot_at(x, y) : layout.furnace_slot_at(x, y);
  if (slot) {
    std::optional<ItemStack> stack;
    if (furniture != nullptr) stack = furniture_slot_stack(*furniture, mode, *slot);
    const std::int64_t quantity = stack ? transfer_quantity(button, modifiers, stack->quantity) : -1;
    if (requests != nullptr) {
      requests->send_furniture_transfer(entity, Value(std::string(source)), Value(*slot), Value("player"),
                                        Value(-1), quantity);
    }
    return true;
  }
  std::optional<int> main = layout.grid_slot_at(x, y);
  if (!main) main = layout.hotbar_slot_at(x, y);
  if (!main) return false;
  const ItemStack* stack = state.inventory.get_item_stack(*main);
  // Passing an empty slot back lets mouse_press go on, so an empty hotbar slot can still be
  // selected with a chest open.
  if (stack == nullptr) return false;
  if (requests != nullptr) {
    requests->send_furniture_transfer(entity, Value("player"), Value(*main), Value(std::string(source)),
                                      Value(-1), transfer_quantity(button, modifiers, stack->quantity));
  }
  return true;
}

bool InventoryPanel::mouse_press(GameViewState& state, const InventoryPanelLayout& layout, float x, float y,
                                 int button, std::uint16_t modifiers, ViewRequests* requests) {
  mouse_motion(x, y);
  if (button != kPanelLeftButton && button != kPanelRightButton) return false;
  const bool open = inventory_tab_open(state.panels);
  if (open && furniture_open(state.panels) &&
      furniture_click(state, layout, x, y, button, modifiers, requests)) {
    return true;
  }
  const auto start_drag = [&](const StackLocation& where, const ScreenRect& slot) {
    const ItemStack* stack = stack_at(state.inventory, where);
    if (stack == nullptr) return false;
    drag_ = PanelDrag{where, *stack, x - slot.x, y - slot.y};
    return true;
  };
  if (const std::optional<int> hot = layout.hotbar_slot_at(x, y)) {
    state.inventory.select_hotbar_slot(*hot);
    // The result is ignored: clicking an empty hotbar slot starts no drag but has still selected
    // it.
    if (open) start_drag(StackLocation::main(*hot), layout.hotbar_slot(*hot));
    return true;
  }
  if (!open) return false;
  if (equipment_shown(state.panels)) {
    if (const std::optional<int> e = layout.equip_slot_at(x, y)) {
      return start_drag(equip_location(*e), layout.equip[static_cast<std::size_t>(*e)]);
    }
  }
  if (const std::optional<int> n = layout.grid_slot_at(x, y)) {
    return start_drag(StackLocation::main(*n), layout.grid[static_cast<std::size_t>(*n)]);
  }
  return false;
}

std::optional<StackLocation> InventoryPanel::drop_target(const GameViewState& state,
                                                         const InventoryPanelLayout& layout, float x,
                                                         float y) const {
  if (equipment_shown(state.panels)) {
    if (const std::optional<int> e = layout.equip_slot_at(x, y)) return equip_location(*e);
  }
  if (const std::optional<int> n = layout.grid_slot_at(x, y)) return StackLocation::main(*n);
  if (const std::optional<int> h = layout.hotbar_slot_at(x, y)) return StackLocation::main(*h);
  return std::nullopt;
}

bool InventoryPanel::mouse_release(GameViewState& state, const InventoryPanelLayout& layout,
                                   const ScreenRect& overlay_panel, float x, float y, int button,
                                   ViewRequests* requests) {
  mouse_motion(x, y);
  const bool open = inventory_tab_open(state.panels);
  // With the inventory tab open a release is reported as used even when it came from another
  // button or no drag was running.
  if (!open || !drag_ || (button != kPanelLeftButton && button != kPanelRightButton)) return open;
  const PanelDrag drag = *drag_;
  drag_.reset();
  const std::optional<StackLocation> target = drop_target(state, layout, x, y);
  if (!target) {
    // Thrown out of the window onto the ground; a release inside it on no
    // slot only puts the stack back.
    if (!overlay_panel.contains(x, y) && !layout.hotbar_frame().contains(x, y) && requests != nullptr) {
      drop_from(state, drag.source, *requests, true);
    }
    return true;
  }
  if (*target == drag.source) return true;
  // The move is worked out first and returned as a new inventory; only a permitted one replaces
  // the local state and is sent, so the slots change at once without waiting for the server.
  std::optional<Inventory> after = inventory_after_move(state.inventory, drag.source, *target);
  if (!after) return true;  // refused: everything stays where it was and nothing is sent
  state.inventory = std::move(*after);
  if (requests != nullptr) {
    const auto [src_type, src_slot] = stack_location_wire(drag.source);
    const auto [dst_type, dst_slot] = stack_location_wire(*target);
    requests->send_inventory_move(src_type, src_slot, dst_type, dst_slot);
  }
  return true;
}

void InventoryPanel::drop_from(GameViewState& state, const StackLocation& where, ViewRequests& requests,
                               bool dragged) {
  // The item is dropped in the facing direction, sent as a unit vector: 0 degrees gives (1, 0) and
  // 90 degrees gives about (0, 1).
  const double angle = state.player.facing_angle * std::numbers::pi / 180.0;
  const auto [type, slot] = stack_location_wire(where);
  requests.send_drop_item(type, slot, std::cos(angle), std::sin(angle));
  // A dragged stack is not put back into its slot while the server drops it;
  // any other drop waits for the server's inventory.
  if (dragged) set_stack_at(state.inventory, where, std::nullopt);
}

bool InventoryPanel::key_press(GameViewState& state, const InventoryPanelLayout& layout, std::int32_t key,
                               ViewRequests* requests) {
  if (key >= '0' && key <= '9') {
    // Key 1 selects slot 0 and key 9 slot 8, while 0 stands for the tenth, slot 9.
    state.inventory.select_hotbar_slot(key == '0' ? 9 : key - '1');
    return true;
  }
  if (key != kPanelKeyDrop) return false;
  // The drop key counts as handled without a connection, but the drag and the inventory stay as
  // they are.
  if (requests == nullptr) return true;
  if (!inventory_tab_open(state.panels)) {
    const int selected = state.inventory.selected_hotbar_slot();
    if (state.inventory.get_hotbar_slot(selected) != nullptr) {
      drop_from(state, StackLocation::main(selected), *requests, false);
    }
    return true;
  }
  if (drag_) {
    // The source is copied out before the reset, which would leave a reference to it invalid. A
    // running drag goes before whatever lies under the mouse.
    const StackLocation source = drag_->source;
    drag_.reset();
    drop_from(state, source, *requests, true);
    return true;
  }
  std::optional<StackLocation> under;
  if (equipment_shown(state.panels)) {
    if (const std::optional<int> e = layout.equip_slot_at(mouse_x_, mouse_y_)) under = equip_location(*e);
  }
  if (!under) {
    std::optional<int> n = layout.grid_slot_at(mouse_x_, mouse_y_);
    if (!n) n = layout.hotbar_slot_at(mouse_x_, mouse_y_);
    if (n) under = StackLocation::main(*n);
  }
  if (under && stack_at(state.inventory, *under) != nullptr) drop_from(state, *under, *requests, false);
  return true;
}

std::optional<PanelHover> InventoryPanel::hovered(const GameViewState& state,
                                                  const InventoryPanelLayout& layout) const {
  if (drag_) return std::nullopt;
  const float x = mouse_x_, y = mouse_y_;
  const auto from = [&](PanelHover::Where where, int index,
                        const ItemStack* stack) -> std::optional<PanelHover> {
    if (stack == nullptr || !get_item(stack->item_id)) return std::nullopt;
    return PanelHover{where, index, *stack};
  };
  // The hotbar comes first because it can be hovered with the overlay closed; the other slots need
  // the inventory tab.
  if (const std::optional<int> h = layout.hotbar_slot_at(x, y)) {
    return from(PanelHover::Where::kHotbar, *h, state.inventory.get_hotbar_slot(*h));
  }
  if (!inventory_tab_open(state.panels)) return std::nullopt;
  const InventoryMode mode = inventory_mode_of(state.panels);
  if (furniture_open(state.panels)) {
    const std::optional<int> slot =
        mode == InventoryMode::kChest ? layout.chest_slot_at(x, y) : layout.furnace_slot_at(x, y);
    if (slot) {
      const Map* furniture = furniture_state(state.panels);
      // Without known contents for the open furniture the slot reports nothing, and the search
      // does not go on to other slots.
      if (furniture == nullptr) return std::nullopt;
      const std::optional<ItemStack> stack = furniture_slot_stack(*furniture, mode, *slot);
      return from(mode == InventoryMode::kChest ? PanelHover::Where::kChest : PanelHover::Where::kFurnace,
                  *slot, stack ? &*stack : nullptr);
    }
  }
  if (equipment_shown(state.panels)) {
    if (const std::optional<int> e = layout.equip_slot_at(x, y)) {
      return from(PanelHover::Where::kEquip, *e, stack_at(state.inventory, equip_location(*e)));
    }
  }
  if (const std::optional<int> n = layout.grid_slot_at(x, y)) {
    return from(PanelHover::Where::kMain, *n, state.inventory.get_item_stack(*n));
  }
  return std::nullopt;
}

void InventoryPanel::publish_hover(GameViewState& state, const InventoryPanelLayout& layout) const {
  const std::optional<PanelHover> hover = hovered(state, layout);
  std::optional<PanelSlotRef> slot;
  if (hover && (hover->where == PanelHover::Where::kHotbar || hover->where == PanelHover::Where::kMain)) {
    // Hotbar and grid share the source main because their indices name the same inventory slots;
    // consume_hovered accepts only that source.
    slot = PanelSlotRef{"main", Value(hover->index)};
  } else if (hover && hover->where == PanelHover::Where::kEquip) {
    slot = PanelSlotRef{"equip", Value(std::string(equipment_slot_name(equipment_slot_at(hover->index))))};
  }
  // Written even when nothing is hovered, or when it is a chest or smelter slot, so an old slot
  // does not stay usable by the interact key.
  state.panels.hovered_slot = std::move(slot);
}

void InventoryPanel::apply_furniture_state(const PanelState& panels, std::int64_t entity_id,
                                           const Map& furniture_state) {
  // An answer for furniture that is no longer the active one is dropped, so a late reply cannot
  // replace the contents on show.
  if (!panels.active_furniture_id || *panels.active_furniture_id != entity_id) return;
  furniture_ = Furniture{entity_id, furniture_state};
}

const Map* InventoryPanel::furniture_state(const PanelState& panels) const {
  // The ids are compared again because the active furniture can change after the contents were
  // stored; until its own arrive, the result is null.
  if (!furniture_ || !panels.active_furniture_id || *panels.active_furniture_id != furniture_->entity_id) {
    return nullptr;
  }
  return &furniture_->state;
}

}  // namespace morevanth
