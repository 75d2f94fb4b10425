/*
 * Copies the room and wall masks to textures when the state's revision differs from the last one
 * seen, and keeps the matching origin and size for the cone shader.
 */
#include "client/components/lighting/room_mask_textures.h"

#include "shared/constants.h"

namespace morevanth {

void RoomMaskTextures::put(Slot& slot, const std::vector<std::uint8_t>& mask, int width, int height) {
  // An empty mask only marks the slot absent, so readers get null while the texture stays for
  // reuse.
  slot.present = !mask.empty();
  if (!slot.present) return;
  if (!slot.texture) {
    slot.texture.emplace(width, height, gfx::PixelFormat::kR8, mask.data());
  } else {
    slot.texture->upload(width, height, mask.data());
  }
}

bool RoomMaskTextures::sync(const RoomMaskState& state) {
  // The stored revision starts empty, so the first call goes through.
  if (revision_ == state.revision) return false;
  revision_ = state.revision;
  const RoomMasks& m = state.masks;
  const int w = m.bounds.width, h = m.bounds.height;
  put(room_, m.room, w, h);
  put(wall_, m.wall, w, h);
  if (m.any()) {
    origin_ = {static_cast<float>(m.bounds.min_x * TILE_SIZE),
               static_cast<float>(m.bounds.min_y * TILE_SIZE)};
    size_ = {static_cast<float>(w), static_cast<float>(h)};
  } else {
    origin_ = {0.0F, 0.0F};
    size_ = {0.0F, 0.0F};
  }
  return true;
}

}  // namespace morevanth
