/*
 * Turns a window width and the overlay's content rectangle into slot rectangles, and finds which
 * slot lies under a point. The hotbar depends on the window alone; everything else hangs off the
 * content rectangle, which is split into a list and a detail column. Chest, smelter, equipment and
 * preview rectangles are all filled whatever the mode and share the list column, so a caller must
 * pick the lookup that fits the mode.
 */
#include "client/view/inventory_panel_layout.h"

#include <algorithm>
#include <cmath>

namespace morevanth {
namespace {

template <std::size_t N>
std::optional<int> index_at(const std::array<ScreenRect, N>& rects, float x, float y) {
  for (std::size_t i = 0; i < N; ++i) {
    if (rects[i].contains(x, y)) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> InventoryPanelLayout::hotbar_slot_at(float x, float y) const {
  // Slots are 50 px wide on a 55 px stride, so a point in a gap gives nothing: with hotbar_x at
  // 365, x = 417 falls between slot 0 (ends at 415) and slot 1 (starts at 420).
  for (int i = 0; i < kHotbarSlots; ++i) {
    if (hotbar_slot(i).contains(x, y)) return i;
  }
  return std::nullopt;
}

std::optional<int> InventoryPanelLayout::grid_slot_at(float x, float y) const {
  return index_at(grid, x, y);
}
std::optional<int> InventoryPanelLayout::chest_slot_at(float x, float y) const {
  return index_at(chest, x, y);
}
std::optional<int> InventoryPanelLayout::furnace_slot_at(float x, float y) const {
  return index_at(furnace, x, y);
}
std::optional<int> InventoryPanelLayout::equip_slot_at(float x, float y) const {
  return index_at(equip, x, y);
}

InventoryPanelLayout inventory_panel_layout(int window_width, const ScreenRect& c) {
  using L = InventoryPanelLayout;
  L l;
  // A width of zero or less falls back to 1280, which puts hotbar_x at 365.
  const float w = window_width > 0 ? static_cast<float>(window_width) : 1280.0F;
  l.hotbar_x = std::floor((w - L::kHotbarSlots * L::kStride) / 2.0F);
  l.content = c;

  // Takes what remains after the margins, the column gap and 360 px for the detail column, held
  // between 220 and 320: a content width of 700 gives 292.
  const float list_w = std::max(220.0F, std::min(320.0F, std::max(220.0F, c.w - 32.0F - 16.0F - 360.0F)));
  const float column_h = c.h - 32.0F - L::kTitleHeight;
  l.list = ScreenRect{c.x + 16.0F, c.y + 16.0F, list_w, column_h};
  const float detail_x = l.list.right() + 16.0F;
  l.detail = ScreenRect{detail_x, l.list.y, c.right() - 16.0F - detail_x, column_h};
  const float title_y = c.top() - L::kTitleHeight;
  l.list_title = ScreenRect{l.list.x, title_y, l.list.w, L::kTitleHeight};
  l.detail_title = ScreenRect{l.detail.x, title_y, l.detail.w, L::kTitleHeight};

  const float grid_w = L::kGridColumns * L::kSlot + (L::kGridColumns - 1) * L::kGap;  // 545
  const float grid_x = l.detail.x + std::max(0.0F, std::floor((l.detail.w - grid_w) / 2.0F));
  // This is the lower edge of the first row, since y points up. The second bound adds three
  // strides (165), so in a short column the last row stays 16 px above the column's bottom and the
  // grid grows upward instead.
  const float grid_top = std::max(l.detail.top() - 16.0F - L::kSlot, l.detail.y + 16.0F + 165.0F);
  for (int n = 0; n < L::kGridSlots; ++n) {
    l.grid[n] =
        ScreenRect{grid_x + L::kStride * static_cast<float>(n % L::kGridColumns),
                   grid_top - L::kStride * static_cast<float>(n / L::kGridColumns), L::kSlot, L::kSlot};
  }

  const float chest_w = L::kChestColumns * L::kSlot + (L::kChestColumns - 1) * L::kGap;  // 270
  const float chest_x = l.list.x + std::max(0.0F, std::floor((l.list.w - chest_w) / 2.0F));
  const float chest_top = l.list.top() - 16.0F - L::kSlot;
  // Fills row by row from the top left: slot 7 lands in column 2 of the second row.
  for (int i = 0; i < L::kChestSlots; ++i) {
    l.chest[i] =
        ScreenRect{chest_x + L::kStride * static_cast<float>(i % L::kChestColumns),
                   chest_top - L::kStride * static_cast<float>(i / L::kChestColumns), L::kSlot, L::kSlot};
  }

  const float cx = l.list.x + std::floor(l.list.w / 2.0F);
  const float cy = l.list.y + std::floor(l.list.h / 2.0F);
  // Input sits above fuel on the left with 20 px between them; the output is centred vertically on
  // their right.
  l.furnace[0] = ScreenRect{cx - 60.0F, cy + 10.0F, L::kSlot, L::kSlot};
  l.furnace[1] = ScreenRect{cx - 60.0F, cy - 60.0F, L::kSlot, L::kSlot};
  l.furnace[2] = ScreenRect{cx + 20.0F, cy - 25.0F, L::kSlot, L::kSlot};

  const float column_stride = L::kSlot + L::kEquipLabelGap + L::kEquipLabelWidth + 16.0F;     // 164
  const float equip_w = 2.0F * (L::kSlot + L::kEquipLabelGap + L::kEquipLabelWidth) + 16.0F;  // 312
  const float equip_x = l.list.x + std::max(0.0F, std::floor((l.list.w - equip_w) / 2.0F));
  // Same rule as for the grid, with three row steps of 62 (186).
  const float equip_top = std::max(l.list.top() - 16.0F - L::kSlot, l.list.y + 16.0F + 186.0F);
  constexpr float kRowStep = 62.0F;
  for (int i = 0; i < L::kEquipSlots; ++i) {
    l.equip[i] = ScreenRect{equip_x + column_stride * static_cast<float>(i / 4),
                            equip_top - kRowStep * static_cast<float>(i % 4), L::kSlot, L::kSlot};
  }
  // The character turns in the strip under the equipment grid.
  const float strip_bottom = l.list.y;
  // The lower edge of the last equipment row.
  const float strip_top = equip_top - 3.0F * kRowStep;
  // The strip is often the tightest limit: a list 300 high leaves 48 px under the equipment, so
  // the square is 40.
  const float size = std::max(0.0F, std::min({0.6F * l.list.h, 200.0F, strip_top - strip_bottom - 8.0F}));
  l.preview = ScreenRect{std::floor(l.list.x + (l.list.w - size) / 2.0F),
                         std::floor((strip_top + strip_bottom - size) / 2.0F), size, size};
  return l;
}

}  // namespace morevanth
