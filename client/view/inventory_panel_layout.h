// Where the inventory panel puts its slots (screen pixels, y up, rectangles by
// their lower-left corner): the hotbar at the bottom centre of the window, and
// inside the overlay's content rectangle the left column (character preview,
// equipment, chest or smelter) and the right column with the 10 x 4 main grid
// whose first row is the hotbar's slots again. Also which slot lies under a point.
#pragma once

#include <array>
#include <optional>

#include "client/view/screen_rect.h"

namespace morevanth {

// What the left column shows.
enum class InventoryMode { kPlayerPreview, kChest, kFurnace };

struct InventoryPanelLayout {
  static constexpr float kSlot = 50.0F;
  static constexpr float kGap = 5.0F;
  static constexpr float kStride = kSlot + kGap;
  static constexpr float kHotbarY = 20.0F;
  static constexpr int kHotbarSlots = 10;
  static constexpr int kGridColumns = 10;
  static constexpr int kGridRows = 4;
  static constexpr int kGridSlots = kGridColumns * kGridRows;
  static constexpr int kChestSlots = 20;
  static constexpr int kChestColumns = 5;
  static constexpr int kEquipSlots = 8;
  static constexpr float kIconInset = 8.0F;
  static constexpr float kIconSize = kSlot - 2.0F * kIconInset;
  static constexpr float kTitleHeight = 34.0F;
  static constexpr float kEquipLabelGap = 8.0F;
  static constexpr float kEquipLabelWidth = 90.0F;

  float hotbar_x = 0.0F;  // left edge of hotbar slot 0
  ScreenRect content;     // the overlay's content rectangle
  ScreenRect list;        // left column
  ScreenRect detail;      // right column
  ScreenRect list_title;  // title bars over both columns
  ScreenRect detail_title;
  std::array<ScreenRect, kGridSlots> grid{};
  std::array<ScreenRect, kChestSlots> chest{};
  std::array<ScreenRect, 3> furnace{};  // input, fuel, output
  // Equipment in the order of EquipmentSlot (helmet ... shield): column 0 holds
  // helmet, chest, legs, weapon from the top; column 1 tool, accessory, jetpack, shield.
  std::array<ScreenRect, kEquipSlots> equip{};
  ScreenRect preview;  // where the character turns, in the room the equipment leaves

  ScreenRect hotbar_slot(int i) const {
    return ScreenRect{hotbar_x + kStride * static_cast<float>(i), kHotbarY, kSlot, kSlot};
  }
  // The hotbar's background, 10 px around the slots.
  ScreenRect hotbar_frame() const {
    return ScreenRect{hotbar_x - 10.0F, kHotbarY - 10.0F, kHotbarSlots * kStride + 15.0F, 70.0F};
  }

  // The slot under a point, by kind; edges count as inside.
  std::optional<int> hotbar_slot_at(float x, float y) const;
  std::optional<int> grid_slot_at(float x, float y) const;
  std::optional<int> chest_slot_at(float x, float y) const;
  std::optional<int> furnace_slot_at(float x, float y) const;
  std::optional<int> equip_slot_at(float x, float y) const;  // index 0 .. 7
};

// The layout for a window width and the overlay's content rectangle.
InventoryPanelLayout inventory_panel_layout(int window_width, const ScreenRect& content);

}  // namespace morevanth
