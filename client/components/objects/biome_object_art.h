// The pictures of a biome's resources: for each resource type the biome has, the
// images of its variants (objects/<folder>/<prefix>_NN.png, variant = tile id
// of the folder's tileset) with their size, the point where each meets the
// ground (the tileset's horizon point) and their alpha for pixel picking.
// Decoding goes through the image cache, so placing the same files on the
// sprite atlas afterwards decodes nothing again. No GL here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/gfx/image.h"
#include "client/services/asset_cache.h"
#include "client/services/log_sink.h"
#include "client/view/resource_art.h"

namespace morevanth {

// Where a resource type's art lives inside a biome's objects folder.
struct ResourceObjectFolder {
  std::string folder;  // also the tileset's name
  std::string prefix;  // of the image files
};

// The folder of a resource type ("tree" -> trees/tree); another type ending
// in "s" is its own folder with the "s" dropped for the prefix; anything else
// has no art.
std::optional<ResourceObjectFolder> resource_object_folder(std::string_view resource_type);

// The resource types whose art a biome (its assets id) is loaded with: the ores
// that have a folder for an underground biome; trees, rocks and scrap piles,
// the biome's crystals and surface iron ore where their folders exist otherwise.
std::vector<std::string> biome_resource_types(const std::filesystem::path& biomes_dir,
                                              std::string_view assets_id);

inline constexpr int kResourceVariantsPerType = 10;

struct ResourceVariantArt {
  std::string image_path;  // absolute
  std::shared_ptr<const gfx::Image> image;
  ResourceArtInfo info;  // size, horizon and alpha
};

// (resource type, variant id) -> its art.
using BiomeObjectArt = std::map<std::pair<std::string, std::int64_t>, ResourceVariantArt>;

// Loads the art of `types` for the biome whose folder is biomes_dir/assets_id.
// Missing folders and images, unreadable images and tilesets are reported
// through `log` and leave their entries out (an unreadable tileset only its
// horizon points).
BiomeObjectArt load_biome_object_art(const std::filesystem::path& biomes_dir, std::string_view assets_id,
                                     const std::vector<std::string>& types, AssetCache<gfx::Image>& images,
                                     const LogSink& log);

// Replaces the table's content with the art's sizes, horizons and alpha.
void fill_resource_art(const BiomeObjectArt& art, ResourceArtTable& table);

}  // namespace morevanth
