/*
 * Loads a tileset folder by checking that both files exist, decoding the sheet through the shared
 * image cache, parsing the metadata and cutting out one image per boxed tile. Lookups then go from
 * world corners to a tile id through the metadata, and from the id to its image. Any failure
 * before the cutting gives no tileset at all, whereas a tile without a usable box only lacks its
 * own image.
 */
#include "client/components/terrain/tileset_loader.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "shared/console.h"

namespace morevanth {
namespace {

// A file of exactly max_bytes is still accepted, and an empty file gives an empty string rather
// than nothing.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > max_bytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// An empty image counts as missing, so callers need only test for null.
const gfx::Image* LoadedTileset::tile(const std::string& id) const {
  const auto it = tiles.find(id);
  return it == tiles.end() || it->second.empty() ? nullptr : &it->second;
}

const gfx::Image* LoadedTileset::match(const WangCorners& world) const {
  return tile(match_wang_tile(metadata, world));
}

std::optional<gfx::Image> ImageFileCache::open(const std::filesystem::path& path) {
  // Normalizing the text of the path lets "a/./b.png" and "a/b.png" share one entry. Entries are
  // never dropped, so a file changed on disk later is not read again.
  const std::string key = path.lexically_normal().string();
  auto it = images_.find(key);
  if (it == images_.end()) it = images_.emplace(key, gfx::load_image(key)).first;
  return it->second;
}

std::optional<LoadedTileset> load_tileset_with_tiles(const std::filesystem::path& biomes_dir,
                                                     const std::string& biome_id, const std::string& folder,
                                                     ImageFileCache& images) {
  const std::filesystem::path dir = biomes_dir / biome_id / folder;
  const std::filesystem::path image_path = dir / "tileset.png";
  const std::filesystem::path metadata_path = dir / "metadata.json";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(image_path, ec)) {
    console_print("⚠️ Tileset image not found: {}", image_path.string());
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(metadata_path, ec)) {
    console_print("⚠️ Metadata not found: {}", metadata_path.string());
    return std::nullopt;
  }
  const auto sheet = images.open(image_path);
  if (!sheet) {
    console_print("⚠️ Tileset image unreadable: {}", image_path.string());
    return std::nullopt;
  }
  const auto text = read_small_file(metadata_path, kMaxWangMetadataBytes);
  std::string error;
  auto metadata = text ? parse_wang_metadata(*text, &error) : std::nullopt;
  if (!metadata) {
    console_print("⚠️ Metadata unusable: {} ({})", metadata_path.string(), text ? error : "unreadable");
    return std::nullopt;
  }
  LoadedTileset out;
  out.tileset_path = folder;
  out.lower_id = metadata->lower_id;
  out.upper_id = metadata->upper_id;
  for (const WangTileEntry& entry : metadata->tiles) {
    // The first entry with a given id and a box supplies the image; later duplicates are ignored.
    if (!entry.box || out.tiles.contains(entry.id)) continue;
    const WangBox& b = *entry.box;
    // Boxes are clipped to the sheet; one outside it leaves the tile without an image.
    const auto clip = [](std::int64_t v) {
      // Limiting the value before narrowing keeps it from wrapping: 4294967296 becomes 1048576,
      // where a bare cast to int would give 0.
      return static_cast<int>(std::clamp<std::int64_t>(v, -1, 1 << 20));
    };
    out.tiles.emplace(entry.id, gfx::crop(*sheet, {clip(b.x), clip(b.y), clip(b.width), clip(b.height)}));
  }
  // The move comes last because the ids and the loop above still read from metadata.
  out.metadata = std::move(*metadata);
  return out;
}

}  // namespace morevanth
