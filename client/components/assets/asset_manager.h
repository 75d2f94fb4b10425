// The process's asset caches, one per asset kind, keyed by normalised absolute
// path under the runtime root. Owned by the game window for as long as the GL
// context lives; components borrow from it.
//
// Small images that are drawn as sprites (characters, objects, walls,
// furniture, generated images such as the snowflake) go onto one shared world
// sprite atlas, so a depth-sorted pass draws them with one draw call per page:
// atlas_sprite() decodes the file once (the pixels stay in memory for opaque
// bounds and pixel picking), places it on the atlas and answers its region.
// A file that cannot be loaded is remembered as absent and not tried again
// until clear().
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "client/components/assets/item_icon_atlas.h"
#include "client/gfx/image.h"
#include "client/gfx/texture.h"
#include "client/gfx/texture_atlas.h"
#include "client/services/asset_cache.h"
#include "client/services/log_sink.h"

namespace morevanth {

// One image on the world sprite atlas with its decoded pixels.
struct AtlasSprite {
  gfx::TextureRegion region;
  std::shared_ptr<const gfx::Image> image;
};

class AssetManager {
 public:
  static constexpr int kWorldAtlasPageSize = 2048;

  // `log` receives the failure lines of every cache.
  explicit AssetManager(const std::filesystem::path& runtime_root, LogSink log = console_log_sink());

  // Whole-file textures (large pictures that are not drawn as sprites).
  AssetCache<gfx::Texture>& textures() { return textures_; }
  // Decoded pixels, no GL.
  AssetCache<gfx::Image>& images() { return images_; }

  // The image at `path` (relative to the runtime root, or absolute) on the world
  // sprite atlas; absent when it cannot be loaded. With `quiet_if_missing` a
  // file that does not exist is answered absent without a log line (optional
  // art). Needs the GL context (the first call for a path uploads).
  std::optional<AtlasSprite> atlas_sprite(std::string_view path, bool quiet_if_missing = false);
  // An image made in memory, placed once under `key` ("snowflake"); the same key
  // answers the first image's region.
  gfx::TextureRegion atlas_generated(const std::string& key, const gfx::Image& image);

  gfx::TextureAtlas& world_atlas() { return world_atlas_; }
  // Every item icon on one atlas of its own (panels, hotbar, pop-ups).
  ItemIconAtlas& item_icons() { return item_icons_; }
  const std::filesystem::path& runtime_root() const { return textures_.root(); }

  // Empties every cache and forgets failures (atlas pages already filled stay).
  void clear();

  // The statistics of every cache, one block per kind.
  std::string stats_text() const;

 private:
  AssetCache<gfx::Texture> textures_;
  AssetCache<gfx::Image> images_;
  gfx::TextureAtlas world_atlas_{kWorldAtlasPageSize, 1};
  ItemIconAtlas item_icons_;
  std::unordered_map<std::string, AtlasSprite> on_atlas_;  // normalised path -> placed image
};

}  // namespace morevanth
