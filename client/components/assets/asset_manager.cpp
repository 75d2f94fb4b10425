/*
 * Turns paths into textures, decoded images and atlas regions, keeping the results for reuse. The
 * two loader functions are handed to the caches, which call them to read a file and get back
 * either a shared object or an error text. atlas_sprite() builds on the image cache: it looks in
 * on_atlas_, then fetches the pixels, then places them on world_atlas_.
 */
#include "client/components/assets/asset_manager.h"

#include <memory>
#include <optional>
#include <utility>

namespace morevanth {
namespace {

AssetCache<gfx::Texture>::LoadResult load_texture(const std::string& path) {
  std::string error;
  std::optional<gfx::Texture> texture = gfx::Texture::from_file(path, &error);
  if (!texture) return {nullptr, error.empty() ? std::string("cannot be decoded") : error};
  return {std::make_shared<gfx::Texture>(std::move(*texture)), {}};
}

AssetCache<gfx::Image>::LoadResult load_pixels(const std::string& path) {
  std::string error;
  std::optional<gfx::Image> image = gfx::load_image(path, &error);
  if (!image) return {nullptr, error.empty() ? std::string("cannot be decoded") : error};
  // An image without pixels counts as a failure, so users of the cache need not test for it.
  if (image->empty()) return {nullptr, "empty image"};
  return {std::make_shared<gfx::Image>(std::move(*image)), {}};
}

}  // namespace

AssetManager::AssetManager(const std::filesystem::path& runtime_root, LogSink log)
    : textures_("texture", load_texture, runtime_root, log),
      images_("image", load_pixels, runtime_root, log),
      item_icons_(runtime_root, log) {}

// A path already placed is answered from on_atlas_ without touching the image cache. Failures are
// not recorded here.
std::optional<AtlasSprite> AssetManager::atlas_sprite(std::string_view path, bool quiet_if_missing) {
  const std::string key = normalize_asset_path(path, images_.root());
  if (auto found = on_atlas_.find(key); found != on_atlas_.end()) return found->second;
  std::shared_ptr<gfx::Image> image = quiet_if_missing ? images_.get_if_present(key) : images_.get(key);
  if (!image) return std::nullopt;
  // Braced initialisers are evaluated left to right, so the pixels are read for the atlas before
  // the pointer is moved away. Swapping the two members of AtlasSprite would break this.
  AtlasSprite sprite{world_atlas_.add(key, *image), std::move(image)};
  if (!sprite.region.valid()) return std::nullopt;
  on_atlas_.emplace(key, sprite);
  return sprite;
}

// The prefix keeps made-up keys apart from file paths on the same atlas: "snowflake" becomes
// "generated:snowflake".
gfx::TextureRegion AssetManager::atlas_generated(const std::string& key, const gfx::Image& image) {
  return world_atlas_.add("generated:" + key, image);
}

// Images are shared pointers, so an AtlasSprite a caller still holds keeps its pixels.
void AssetManager::clear() {
  textures_.clear();
  images_.clear();
  on_atlas_.clear();
}

std::string AssetManager::stats_text() const {
  return textures_.stats_text("Texture cache") + "\n" + images_.stats_text("Sprite image cache");
}

}  // namespace morevanth
