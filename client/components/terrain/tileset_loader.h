// Loading a transition tileset folder (tileset.png and metadata.json) into its
// tile images, and a cache of decoded image files.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "client/gfx/image.h"
#include "shared/wang_tiles.h"

namespace morevanth {

struct LoadedTileset {
  WangTileset metadata;
  std::unordered_map<std::string, gfx::Image> tiles;  // tile id -> image cut out by its box
  std::string tileset_path;                           // the folder name
  std::string lower_id, upper_id;

  // The image of a tile id; null when the set has none.
  const gfx::Image* tile(const std::string& id) const;
  // The image for a world corner tuple (NW, NE, SW, SE as in the image); null
  // when the matching tile has no image.
  const gfx::Image* match(const WangCorners& world) const;
};

// Decoded image files by path. A failed decode is remembered as absent, so a
// missing file is looked for once.
class ImageFileCache {
 public:
  // A copy the caller may change; nothing when the file cannot be read.
  std::optional<gfx::Image> open(const std::filesystem::path& path);
  std::size_t size() const { return images_.size(); }

 private:
  std::map<std::string, std::optional<gfx::Image>> images_;
};

// Reads `biomes_dir`/`biome_id`/`folder`. Prints a warning and gives nothing
// when tileset.png or metadata.json is missing or unusable.
std::optional<LoadedTileset> load_tileset_with_tiles(const std::filesystem::path& biomes_dir,
                                                     const std::string& biome_id, const std::string& folder,
                                                     ImageFileCache& images);

}  // namespace morevanth
