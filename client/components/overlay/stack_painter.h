// One item stack drawn in a 50-px slot: its icon (34 px, inset 8), its
// quantity in the lower right corner when above 1, and a durability bar when
// it is worn. Where a missing icon would leave a slot looking empty (chest,
// smelter, the dragged stack) a square in the item category's colour stands in.
#pragma once

#include "client/components/assets/item_icon_atlas.h"
#include "client/components/overlay/ui_layers.h"
#include "client/gfx/render_core.h"
#include "shared/item_stack.h"

namespace morevanth {

struct StackStyle {
  int quantity_size = 10;
  bool square_when_missing = false;
  bool durability = true;
};

class StackPainter {
 public:
  StackPainter(ItemIconAtlas& icons, gfx::RenderCore& core, LabelPool& labels)
      : icons_(icons), core_(core), labels_(labels) {}

  // Adds the stack at the slot's lower-left corner (x, y).
  void paint(UiLayers& out, const ItemStack& stack, float x, float y, const StackStyle& style);

  // An icon was asked for that is still loading: paint again on a later frame.
  bool icons_pending() const { return pending_; }
  void reset_pending() { pending_ = false; }

 private:
  ItemIconAtlas& icons_;
  gfx::RenderCore& core_;
  LabelPool& labels_;
  bool pending_ = false;
};

// The stand-in colour of an item without an icon, by its category.
gfx::Color category_color(std::string_view item_id);

// The bar of a worn stack in a slot at (x, y), when its durability is below
// its item's maximum.
void add_durability_bar(gfx::ShapeBatch& shapes, const ItemStack& stack, float x, float y);

}  // namespace morevanth
