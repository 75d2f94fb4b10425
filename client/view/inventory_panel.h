// The inventory panel's input model: which stack a press picks up, what a
// release onto another slot sends (inventory_move, after the same move the
// server makes is shown locally), the chest and smelter transfers a click
// asks for, the drop key, the hotbar number keys, and which stack lies under
// the mouse (tooltip, the hovered slot other rules read). Screen pixels, y up.
// It keeps only the drag and the open furniture's last state; what is open
// lives in PanelState, the inventory in GameViewState.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/view/game_view_state.h"
#include "client/view/inventory_panel_layout.h"
#include "client/view/item_texts.h"
#include "client/view/panel_list_layout.h"
#include "client/view/view_requests.h"
#include "shared/inventory_moves.h"
#include "shared/value.h"

namespace morevanth {

// Keys and modifier bits as the window reports them.
inline constexpr std::int32_t kPanelKeyDrop = 'f';
inline constexpr std::uint16_t kPanelModShift = 0x0003;
inline constexpr std::uint16_t kPanelModCtrl = 0x00C0;
inline constexpr std::uint16_t kPanelModGui = 0x0C00;
inline constexpr int kPanelRightButton = 3;

// A stack picked up from the player's inventory; the source shows empty until
// the drag ends.
struct PanelDrag {
  StackLocation source;
  ItemStack stack;
  float grab_dx = 0.0F, grab_dy = 0.0F;  // press point minus the slot's corner
};

// A stack the mouse points at.
struct PanelHover {
  enum class Where { kHotbar, kMain, kEquip, kChest, kFurnace };
  Where where = Where::kMain;
  int index = 0;  // main slot, equipment index 0-7, chest or smelter slot
  ItemStack stack;
};

// The quantity a click moves out of a stack of `total`: right half (at least
// 1), Ctrl+left one, Shift+left up to ten, plain left everything (-1).
std::int64_t transfer_quantity(int button, std::uint16_t modifiers, int total);

// The left column's mode by its name ("chest", "furnace", else the preview).
InventoryMode inventory_mode_from_name(std::string_view name);
inline InventoryMode inventory_mode_of(const PanelState& panels) {
  return inventory_mode_from_name(panels.inventory_mode);
}
// Whether the inventory tab shows (the overlay is open on it).
bool inventory_tab_open(const PanelState& panels);

// "<name> (I)" with the codex key's label, and " (E)" with the interact key's
// label for consumables. The name is the translated item name.
std::string inventory_tooltip_text(const ItemTexts& texts, std::string_view item_id,
                                   std::string_view knowledge_label, std::string_view interact_label);

// A chest or smelter slot of a furniture state as the server sent it, or
// nothing for an empty or malformed entry (index: chest 0-19; smelter 0 input,
// 1 fuel, 2 output).
std::optional<ItemStack> furniture_slot_stack(const Map& state, InventoryMode mode, int index);

class InventoryPanel {
 public:
  // A press of the left or right button; true when it was used.
  bool mouse_press(GameViewState& state, const InventoryPanelLayout& layout, float x, float y, int button,
                   std::uint16_t modifiers, ViewRequests* requests);
  // Ends a drag: a move onto another slot is applied locally and sent; a release
  // on no slot or on the source puts the stack back; a release outside the
  // overlay's panel and the hotbar drops it. True while the tab is open.
  bool mouse_release(GameViewState& state, const InventoryPanelLayout& layout,
                     const ScreenRect& overlay_panel, float x, float y, int button, ViewRequests* requests);
  void mouse_motion(float x, float y) {
    mouse_x_ = x;
    mouse_y_ = y;
  }
  // Number keys select hotbar slots; F drops. True when used.
  bool key_press(GameViewState& state, const InventoryPanelLayout& layout, std::int32_t key,
                 ViewRequests* requests);

  // After the inventory changed under a drag: the drag goes on only while its
  // source still holds that item.
  void reconcile(const Inventory& inventory);
  void cancel_drag() { drag_.reset(); }
  const std::optional<PanelDrag>& drag() const { return drag_; }

  // The stack drawn at a location: the inventory's, except the drag's source.
  const ItemStack* shown_stack(const Inventory& inventory, const StackLocation& where) const;

  // The stack under the mouse for the tooltip: a hotbar slot, then with the tab
  // open a chest or smelter slot, an equipment slot, a grid slot.
  std::optional<PanelHover> hovered(const GameViewState& state, const InventoryPanelLayout& layout) const;
  // Writes the hovered main or equipment slot into PanelState.
  void publish_hover(GameViewState& state, const InventoryPanelLayout& layout) const;

  // The state the server sent for the open chest or smelter, kept only for
  // the entity PanelState names.
  void apply_furniture_state(const PanelState& panels, std::int64_t entity_id, const Map& furniture_state);
  const Map* furniture_state(const PanelState& panels) const;
  void forget_furniture() { furniture_.reset(); }

  float mouse_x() const { return mouse_x_; }
  float mouse_y() const { return mouse_y_; }

 private:
  bool furniture_click(GameViewState& state, const InventoryPanelLayout& layout, float x, float y, int button,
                       std::uint16_t modifiers, ViewRequests* requests);
  std::optional<StackLocation> drop_target(const GameViewState& state, const InventoryPanelLayout& layout,
                                           float x, float y) const;
  void drop_from(GameViewState& state, const StackLocation& where, ViewRequests& requests, bool dragged);

  std::optional<PanelDrag> drag_;
  struct Furniture {
    std::int64_t entity_id = 0;
    Map state;
  };
  std::optional<Furniture> furniture_;
  float mouse_x_ = -1.0F, mouse_y_ = -1.0F;
};

}  // namespace morevanth
