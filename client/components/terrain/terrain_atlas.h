// One texture per biome holding every composed terrain picture in 32 x 32 slots
// (transitions and plain-tile variants; turned variants are drawn by turning
// the texture coordinates). The whole sheet is uploaded once after composing;
// a late addition uploads only its own slot.
#pragma once

#include <optional>

#include "client/gfx/image.h"
#include "client/gfx/texture.h"

namespace morevanth {

class TerrainAtlas {
 public:
  static constexpr int kSlotSize = 32;
  static constexpr int kSheetSize = 512;
  static constexpr int kSlotsPerRow = kSheetSize / kSlotSize;
  static constexpr int kSlotCount = kSlotsPerRow * kSlotsPerRow;

  // Forgets every slot (the texture is kept and overwritten).
  void reset();
  // Places a picture (scaled to 32 x 32 when it is another size); nothing when
  // the sheet is full or the picture is empty.
  std::optional<int> add(const gfx::Image& image);
  // Uploads the sheet; later additions then go straight to the texture.
  void upload();

  bool uploaded() const { return texture_.valid(); }
  int used() const { return used_; }
  const gfx::Texture& texture() const { return texture_; }
  // The slot's rectangle on the texture (v0 at the picture's top row).
  gfx::TextureRegion region(int slot) const;
  // The picture in a slot (for tests).
  gfx::Image slot_image(int slot) const;

 private:
  gfx::Image sheet_{kSheetSize, kSheetSize};
  gfx::Texture texture_;
  int used_ = 0;
};

}  // namespace morevanth
