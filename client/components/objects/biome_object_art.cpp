/*
 * Turns a biome's objects folder into a map of decoded variant images, each with its size, alpha
 * and horizon point. biome_resource_types picks the type names, resource_object_folder maps a name
 * to a folder and file prefix, and load_biome_object_art walks the numbered files there, taking
 * pixels from the image cache and horizon points from the folder's tileset. A type, variant or
 * tileset that cannot be used is skipped and the rest still load. fill_resource_art then hands the
 * per-variant facts to the table.
 */
#include "client/components/objects/biome_object_art.h"

#include <fmt/core.h>

#include <system_error>

#include "shared/tileset_file.h"

namespace morevanth {
namespace {

// The error_code overload turns a path that cannot be examined into false instead of an exception.
bool is_dir(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

bool is_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

void say(const LogSink& log, const std::string& line) {
  if (log) log(line);
}

bool has_folder(const std::filesystem::path& objects, std::string_view type) {
  const auto folder = resource_object_folder(type);
  return folder && is_dir(objects / folder->folder);
}

// The tileset's tiles, or none (reported) when it cannot be read.
std::map<int, TilesetTile> read_tiles(const std::filesystem::path& tsx, std::string_view biome,
                                      const LogSink& log) {
  if (!is_file(tsx)) {
    say(log, fmt::format("⚠️ Tileset not found: {}", tsx.string()));
    return {};
  }
  try {
    return read_tileset_file(tsx).tiles;
  } catch (const TilesetError& e) {
    say(log, fmt::format("❌ Tileset of biome {} not read: {}", biome, e.what()));
    // An empty map costs only the horizon points and the size check; the caller still loads the
    // images it finds.
    return {};
  }
}

std::vector<std::uint8_t> alpha_of(const gfx::Image& image) {
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(image.width) *
                                  static_cast<std::size_t>(image.height));
  // Byte 3 of each four-byte pixel is its alpha, so pixel 9 is read from rgba[39]. The result
  // keeps the image's pixel order, and rgba must hold width * height * 4 bytes.
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = image.rgba[i * 4 + 3];
  return alpha;
}

}  // namespace

std::optional<ResourceObjectFolder> resource_object_folder(std::string_view type) {
  if (type == "tree") return ResourceObjectFolder{"trees", "tree"};
  if (type == "rock") return ResourceObjectFolder{"rocks", "rock"};
  if (type == "scrap_pile") return ResourceObjectFolder{"scrap_piles", "scrap_pile"};
  if (type == "toxic_crystal") return ResourceObjectFolder{"toxic_crystals", "toxic_crystal"};
  if (type == "ice_crystal") return ResourceObjectFolder{"ice_crystals", "ice_crystal"};
  if (type == "iron_ore" || type == "copper_ore" || type == "coal_ore") {
    return ResourceObjectFolder{std::string(type), std::string(type)};
  }
  // The length test keeps a lone "s" from producing an empty prefix. "trees" lands here and gives
  // trees/tree, the same pair as "tree".
  if (type.size() > 1 && type.back() == 's') {
    return ResourceObjectFolder{std::string(type), std::string(type.substr(0, type.size() - 1))};
  }
  return std::nullopt;
}

std::vector<std::string> biome_resource_types(const std::filesystem::path& biomes_dir,
                                              std::string_view assets_id) {
  const std::filesystem::path objects = biomes_dir / std::string(assets_id) / "objects";
  std::vector<std::string> types;
  constexpr std::string_view kUnderground = "_underground";
  // The suffix alone decides the branch: an underground biome gets ores and nothing else, even if
  // its folder also holds trees or crystals.
  if (assets_id.ends_with(kUnderground)) {
    for (std::string_view ore : {"iron_ore", "copper_ore", "coal_ore"}) {
      if (has_folder(objects, ore)) types.emplace_back(ore);
    }
    return types;
  }
  // These three are listed without looking at the disk, so a missing folder is reported later by
  // load_biome_object_art. The crystals and the ore below are tested first, and their absence
  // stays silent.
  types = {"tree", "rock", "scrap_pile"};
  if (assets_id == "toxic_wasteland" && has_folder(objects, "toxic_crystal"))
    types.emplace_back("toxic_crystal");
  if (assets_id == "frozen_world" && has_folder(objects, "ice_crystal")) types.emplace_back("ice_crystal");
  if (has_folder(objects, "iron_ore")) types.emplace_back("iron_ore");
  return types;
}

BiomeObjectArt load_biome_object_art(const std::filesystem::path& biomes_dir, std::string_view assets_id,
                                     const std::vector<std::string>& types, AssetCache<gfx::Image>& images,
                                     const LogSink& log) {
  BiomeObjectArt art;
  for (const std::string& type : types) {
    const auto folder = resource_object_folder(type);
    if (!folder) {
      say(log, fmt::format("⚠️ Unknown resource type: {}", type));
      continue;
    }
    const std::filesystem::path dir = biomes_dir / std::string(assets_id) / "objects" / folder->folder;
    if (!is_dir(dir)) {
      say(log, fmt::format("⚠️ Objects directory not found for biome {}: {}", assets_id, dir.string()));
      continue;
    }
    const std::map<int, TilesetTile> tiles = read_tiles(dir / (folder->folder + ".tsx"), assets_id, log);
    int loaded = 0;
    // Numbers are tried independently, so a gap does not end the loop: with 03 missing, 04 to 10
    // still load under their own ids.
    for (int variant = 1; variant <= kResourceVariantsPerType; ++variant) {
      // Two digits, zero padded: variant 3 of "tree" is tree_03.png and variant 10 is tree_10.png.
      const std::string name = fmt::format("{}_{:02d}.png", folder->prefix, variant);
      const std::filesystem::path file = dir / name;
      if (!is_file(file)) {
        say(log, fmt::format("⚠️ Missing {} for biome {}", name, assets_id));
        continue;
      }
      std::shared_ptr<const gfx::Image> image = images.get(file.string());
      if (!image) continue;  // the cache reported why
      ResourceVariantArt entry;
      entry.image_path = file.string();
      entry.info.width = image->width;
      entry.info.height = image->height;
      entry.info.alpha = alpha_of(*image);
      // Tile ids are matched to variant numbers directly. Without a matching tile the horizon
      // stays unset and the picture is still kept.
      if (const auto tile = tiles.find(variant); tile != tiles.end()) {
        entry.info.horizon = tile->second.horizon;
        const auto& recorded = tile->second.image;
        if (recorded && (recorded->width != image->width || recorded->height != image->height)) {
          say(log, fmt::format("⚠️ {} is {}x{} but its tileset says {}x{}; the image wins", file.string(),
                               image->width, image->height, recorded->width, recorded->height));
        }
      }
      // The pointer is given away here, so everything read through image has to come before this
      // line.
      entry.image = std::move(image);
      // The key holds the type as the caller spelled it, not the folder or prefix.
      // ResourcesComponent searches by canonical type name, so an entry under another spelling
      // would not be found there.
      art[{type, variant}] = std::move(entry);
      ++loaded;
    }
    say(log, fmt::format("✅ Loaded {} {} sprites for biome {}", loaded, folder->folder, assets_id));
  }
  return art;
}

void fill_resource_art(const BiomeObjectArt& art, ResourceArtTable& table) {
  // Emptying first keeps variants of the previous biome from surviving when the new one lacks
  // them.
  table.clear();
  for (const auto& [key, entry] : art) table.set(key.first, key.second, entry.info);
}

}  // namespace morevanth
