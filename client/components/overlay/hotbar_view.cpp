/*
 * Turns the main hotbar slots into stored layers and redraws them from there. Each draw compares
 * the bar's position, the selection and the shown stacks with the copy in key_; a difference, or
 * dirty_, refills that copy and lays the bar out again from it. Stacks are read through the panel,
 * so what a drag hides counts as a change like any other.
 */
#include "client/components/overlay/hotbar_view.h"

#include <string>

namespace morevanth {
namespace {

constexpr gfx::Color kBackground{20, 20, 25, 230};
constexpr gfx::Color kBorder{70, 70, 90, 220};
constexpr gfx::Color kSlot{40, 40, 50, 255};
constexpr gfx::Color kSlotBorder{70, 70, 90, 180};
constexpr gfx::Color kSelectedOutline{255, 255, 255, 220};
constexpr gfx::Color kNumber{150, 150, 150, 255};
constexpr gfx::Color kNumberShadow{0, 0, 0, 210};

}  // namespace

void HotbarView::draw(gfx::RenderCore& core, ItemIconAtlas& icons, const InventoryPanelLayout& layout,
                      const Inventory& inventory, const InventoryPanel& panel) {
  using L = InventoryPanelLayout;
  // Null means nothing to show in the slot, both in the comparison and in the copy below.
  const auto shown = [&](int i) { return panel.shown_stack(inventory, StackLocation::main(i)); };
  bool same = key_.hotbar_x == layout.hotbar_x && key_.selected == inventory.selected_hotbar_slot();
  for (int i = 0; i < L::kHotbarSlots && same; ++i) {
    const ItemStack* s = shown(i);
    // Equal when both sides are empty or both hold equal stacks; the loop ends at the first
    // difference.
    same = s != nullptr ? key_.stacks[i] && *key_.stacks[i] == *s : !key_.stacks[i];
  }
  if (dirty_ || !same) {
    key_.hotbar_x = layout.hotbar_x;
    key_.selected = inventory.selected_hotbar_slot();
    for (int i = 0; i < L::kHotbarSlots; ++i) {
      const ItemStack* s = shown(i);
      key_.stacks[i] = s != nullptr ? std::optional<ItemStack>(*s) : std::nullopt;
    }
    // Cleared before painting, since the painter's pending icons may set it again below.
    dirty_ = false;
    layers_.clear();
    labels_.restart();
    const ScreenRect frame = layout.hotbar_frame();
    layers_.under.add_rect(frame.x, frame.y, frame.w, frame.h, kBackground);
    layers_.under.add_rect_outline(frame.x, frame.y, frame.w, frame.h, 2.0F, kBorder);
    StackPainter painter(icons, core, labels_);
    gfx::FontAtlas* number_font = core.font(gfx::FontStyle::kRegular, 10);
    for (int i = 0; i < L::kHotbarSlots; ++i) {
      const ScreenRect s = layout.hotbar_slot(i);
      const bool selected = i == key_.selected;
      layers_.under.add_rect(s.x, s.y, s.w, s.h, selected ? kSelected : kSlot);
      layers_.under.add_rect_outline(s.x, s.y, s.w, s.h, 2.0F, selected ? kSelectedOutline : kSlotBorder);
      // Slot 0 is numbered 1 and slot 9 gives (9 + 1) % 10 = 0, as on the keyboard's number row.
      labels_.add(layers_.text, number_font, std::to_string((i + 1) % 10), s.x + 5.0F, L::kHotbarY + 35.0F,
                  gfx::AnchorX::kLeft, gfx::AnchorY::kBaseline, selected ? gfx::kWhite : kNumber,
                  kNumberShadow);
      if (key_.stacks[i]) painter.paint(layers_, *key_.stacks[i], s.x, s.y, StackStyle{8, false, true});
    }
    // Icons still loading: look again next frame.
    dirty_ = painter.icons_pending();
  }
  layers_.draw(core);
}

}  // namespace morevanth
