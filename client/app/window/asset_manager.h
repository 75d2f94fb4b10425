// The process's asset caches, one per asset kind, keyed by normalised absolute
// path under the runtime root. Owned by the game window for as long as the GL
// context lives; drawing code borrows textures from it.
#pragma once

#include <filesystem>
#include <string>

#include "client/gfx/texture.h"
#include "client/services/asset_cache.h"

namespace morevanth {

class AssetManager {
 public:
  explicit AssetManager(const std::filesystem::path& runtime_root);

  AssetCache<gfx::Texture>& textures() { return textures_; }

  // The statistics of every cache, one block per kind.
  std::string stats_text() const;

 private:
  AssetCache<gfx::Texture> textures_;
};

}  // namespace morevanth
