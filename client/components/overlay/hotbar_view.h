// The hotbar at the bottom centre of the window: its background and ten slot
// frames, the selected slot lit, the slot numbers, and the stacks of main
// slots 0 to 9. Rebuilt only when the window width, the selection, the ten
// stacks or the slot hidden by a drag change.
#pragma once

#include <array>
#include <optional>

#include "client/components/overlay/stack_painter.h"
#include "client/components/overlay/ui_layers.h"
#include "client/view/inventory_panel.h"

namespace morevanth {

class HotbarView {
 public:
  static constexpr gfx::Color kSelected{80, 100, 120, 255};

  void draw(gfx::RenderCore& core, ItemIconAtlas& icons, const InventoryPanelLayout& layout,
            const Inventory& inventory, const InventoryPanel& panel);
  void invalidate() { dirty_ = true; }

 private:
  struct Key {
    float hotbar_x = 0.0F;
    int selected = -1;
    std::array<std::optional<ItemStack>, InventoryPanelLayout::kHotbarSlots> stacks;
    friend bool operator==(const Key&, const Key&) = default;
  };

  UiLayers layers_;
  LabelPool labels_;
  Key key_;
  bool dirty_ = true;
};

}  // namespace morevanth
