// The room masks the flashlight cones are clipped by (the room the player is in
// and its walls) as one-texel-per-tile textures (R8), uploaded from the CPU
// copies in the view state whenever those change. A texture of unchanged size
// is written in place; the others are created anew.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>

#include "client/gfx/texture.h"
#include "client/view/room_masks.h"

namespace morevanth {

class RoomMaskTextures {
 public:
  // Uploads what changed since the last call; true when anything did.
  bool sync(const RoomMaskState& state);

  const gfx::Texture* room() const { return get(room_); }
  const gfx::Texture* wall() const { return get(wall_); }

  // World px of the lower-left corner of texel (0, 0) and the size in tiles.
  glm::vec2 origin() const { return origin_; }
  glm::vec2 size() const { return size_; }

 private:
  struct Slot {
    std::optional<gfx::Texture> texture;
    bool present = false;
  };
  static const gfx::Texture* get(const Slot& s) { return s.present && s.texture ? &*s.texture : nullptr; }
  static void put(Slot& slot, const std::vector<std::uint8_t>& mask, int width, int height);

  std::optional<std::uint64_t> revision_;
  Slot room_, wall_;
  glm::vec2 origin_{0.0F, 0.0F};
  glm::vec2 size_{0.0F, 0.0F};
};

}  // namespace morevanth
