// The fifteen HUD icons, loaded once into an atlas of their own so every icon
// of a frame draws in one call. A missing image leaves its icon undrawn.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "client/gfx/sprite_batch.h"
#include "client/gfx/texture_atlas.h"

namespace morevanth {

class HudIcons {
 public:
  // Main thread, GL context current.
  void load(const std::filesystem::path& icon_dir);
  std::optional<gfx::TextureRegion> find(std::string_view key) const;
  // A square of `size` whose left edge is at x and whose vertical centre is at y.
  bool add(gfx::SpriteBatch& batch, std::string_view key, float x, float center_y, float size,
           gfx::Color tint = gfx::kWhite) const;

 private:
  gfx::TextureAtlas atlas_{256, 1};
};

}  // namespace morevanth
