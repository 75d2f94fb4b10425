/*
 * Packs pictures into a grid kept both in main memory and as a texture. Slots are handed out in
 * rising order and are not freed singly; reset starts over, which makes earlier slot numbers
 * meaningless.
 */
#include "client/components/terrain/terrain_atlas.h"

namespace morevanth {

void TerrainAtlas::reset() {
  used_ = 0;
  sheet_ = gfx::Image(kSheetSize, kSheetSize);
}

std::optional<int> TerrainAtlas::add(const gfx::Image& image) {
  if (image.empty() || used_ >= kSlotCount) return std::nullopt;
  const gfx::Image fitted = image.width == kSlotSize && image.height == kSlotSize
                                ? image
                                : gfx::resize_nearest(image, kSlotSize, kSlotSize);
  const int slot = used_++;
  // With 16 slots per row, slot 17 lies in column 1 of row 1, so its corner is at (32, 32).
  const int x0 = (slot % kSlotsPerRow) * kSlotSize;
  const int y0 = (slot / kSlotsPerRow) * kSlotSize;
  for (int y = 0; y < kSlotSize; ++y) {
    const auto* src = &fitted.rgba[static_cast<std::size_t>(y * kSlotSize) * 4];
    auto* dst =
        &sheet_.rgba[(static_cast<std::size_t>(y0 + y) * kSheetSize + static_cast<std::size_t>(x0)) * 4];
    std::copy(src, src + kSlotSize * 4, dst);
  }
  // Before the first upload there is no texture, and the copy in main memory waits for upload.
  // Once one exists, even after a reset, both are kept in step here.
  if (texture_.valid()) texture_.update_region({x0, y0, kSlotSize, kSlotSize}, fitted.rgba.data());
  return slot;
}

void TerrainAtlas::upload() {
  if (texture_.valid()) {
    texture_.upload(kSheetSize, kSheetSize, sheet_.rgba.data());
  } else {
    texture_ = gfx::Texture(sheet_);
  }
}

gfx::TextureRegion TerrainAtlas::region(int slot) const {
  gfx::TextureRegion r = texture_.region();
  return r.sub({(slot % kSlotsPerRow) * kSlotSize, (slot / kSlotsPerRow) * kSlotSize, kSlotSize, kSlotSize});
}

gfx::Image TerrainAtlas::slot_image(int slot) const {
  return gfx::crop(
      sheet_, {(slot % kSlotsPerRow) * kSlotSize, (slot / kSlotsPerRow) * kSlotSize, kSlotSize, kSlotSize});
}

}  // namespace morevanth
