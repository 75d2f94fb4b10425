/*
 * Turns one item stack into an icon, a quantity label and a wear bar, added to the caller's
 * UiLayers for drawing later. The paint method looks the item up in the registry first, since an
 * unregistered id can have neither an icon nor a known maximum durability. The pending flag
 * gathers over many paint calls until reset_pending, so one check after filling a panel covers all
 * its slots.
 */
#include "client/components/overlay/stack_painter.h"

#include <algorithm>
#include <string>

#include "client/view/inventory_panel_layout.h"

namespace morevanth {
namespace {

constexpr gfx::Color kQuantityShadow{0, 0, 0, 220};

}  // namespace

// An unregistered id gets the same grey as a category without a case of its own.
gfx::Color category_color(std::string_view item_id) {
  const ItemPtr item = get_item(item_id);
  if (!item) return {80, 80, 80, 255};
  switch (item->category) {
    case ItemCategory::RESOURCE:
      return {100, 100, 100, 255};
    case ItemCategory::WEAPON:
      return {255, 107, 53, 255};
    case ItemCategory::ARMOR:
      return {120, 120, 150, 255};
    case ItemCategory::TOOL:
      return {150, 120, 80, 255};
    default:
      return {80, 80, 80, 255};
  }
}

void add_durability_bar(gfx::ShapeBatch& shapes, const ItemStack& stack, float x, float y) {
  if (!stack.durability) return;
  const ItemPtr item = get_item(stack.item_id);
  if (!item || !item->stats || item->stats->max_durability <= 0) return;
  const int max = item->stats->max_durability;
  if (*stack.durability >= max) return;
  // A durability of 50 out of 100 gives 0.5, which is not above 0.5, so the bar is yellow and 17
  // px long. At 0 or below just the dark track shows.
  const float fraction = std::max(0.0F, static_cast<float>(*stack.durability) / static_cast<float>(max));
  const gfx::Color fill = fraction > 0.5F    ? gfx::Color{50, 200, 50, 255}
                          : fraction > 0.25F ? gfx::Color{200, 200, 50, 255}
                                             : gfx::Color{200, 50, 50, 255};
  shapes.add_rect(x + 8.0F, y + 8.0F, 34.0F, 3.0F, {100, 30, 30, 255});
  if (fraction > 0.0F) shapes.add_rect(x + 8.0F, y + 8.0F, 34.0F * fraction, 3.0F, fill);
}

void StackPainter::paint(UiLayers& out, const ItemStack& stack, float x, float y, const StackStyle& style) {
  using L = InventoryPanelLayout;
  const float ix = x + L::kIconInset, iy = y + L::kIconInset;
  const bool registered = get_item(stack.item_id) != nullptr;
  // An unregistered id skips the icon request. While a registered icon is still loading the slot
  // stays empty, even with square_when_missing; the square is for icons that failed or cannot
  // exist.
  if (!registered || !icons_.add(out.icons, stack.item_id, ix, iy, L::kIconSize)) {
    if (registered && !icons_.failed(stack.item_id)) {
      pending_ = true;
    } else if (style.square_when_missing) {
      out.under.add_rect(ix, iy, L::kIconSize, L::kIconSize, category_color(stack.item_id));
    }
  }
  if (style.durability) add_durability_bar(out.over, stack, x, y);
  if (stack.quantity > 1) {
    labels_.add(out.text, core_.font(gfx::FontStyle::kBold, style.quantity_size),
                std::to_string(stack.quantity), x + 45.0F, y + 5.0F, gfx::AnchorX::kRight,
                gfx::AnchorY::kBaseline, gfx::kWhite, kQuantityShadow);
  }
}

}  // namespace morevanth
