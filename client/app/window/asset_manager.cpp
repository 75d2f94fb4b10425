/*
 * Gives the texture cache its loader and root folder. load_texture() turns a file into a shared
 * texture, or into a null pointer with a reason.
 */
#include "client/app/window/asset_manager.h"

#include <memory>
#include <optional>

namespace morevanth {
namespace {

AssetCache<gfx::Texture>::LoadResult load_texture(const std::string& path) {
  std::string error;
  std::optional<gfx::Texture> texture = gfx::Texture::from_file(path, &error);
  // An empty error text is replaced, so a failed load carries a reason.
  if (!texture) return {nullptr, error.empty() ? std::string("cannot be decoded") : error};
  return {std::make_shared<gfx::Texture>(std::move(*texture)), {}};
}

}  // namespace

AssetManager::AssetManager(const std::filesystem::path& runtime_root)
    : textures_("texture", load_texture, runtime_root) {}

std::string AssetManager::stats_text() const {
  return textures_.stats_text("Texture cache");
}

}  // namespace morevanth
