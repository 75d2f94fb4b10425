// The terrain part of a biome's biome_config.json: which tileset draws which
// terrain id, which side of the set it is, and how its plain tiles are drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morevanth {

struct TerrainOverlayConfig {
  bool enabled = false;
  double coverage = 0.1;  // share of decorated tiles when decoration is not forced
  bool random_rotation = false;
  std::vector<int> rotations{0, 90, 180, 270};  // degrees, counter-clockwise
};

struct TerrainRenderingConfig {
  std::string type;  // "solid_tile": the plain tile is an image file of its own
  std::string file;  // that file inside the tileset folder (a plain file name)
  bool random_rotation = true;
  TerrainOverlayConfig overlay;
};

struct TerrainLayerEntry {
  std::optional<std::int64_t> id;  // terrain id
  std::string tileset;             // tileset folder (a plain folder name); empty when unusable
  bool primary = false;            // this set draws the terrain's plain tile
  bool upper = false;              // the terrain is the set's "upper" side
  TerrainRenderingConfig rendering;
};

struct BiomeTerrainConfig {
  std::vector<TerrainLayerEntry> layers;  // in priority order
};

inline constexpr std::size_t kMaxBiomeConfigBytes = 1024 * 1024;

// Parses the file's text; nothing (with the reason) when it is not a JSON object
// or is too large. A missing or malformed `terrain_layers` gives no entries;
// folder and file names that are not plain names are dropped.
std::optional<BiomeTerrainConfig> parse_biome_terrain_config(std::string_view json_text,
                                                             std::string* error = nullptr);

// Whether plain tiles of `terrain_id` may be turned: the `random_rotation` of
// the terrain's primary entry, else of its first entry; true without one.
bool terrain_random_rotation_enabled(const BiomeTerrainConfig* config, std::int64_t terrain_id);

// A name usable as one path component: letters, digits, '_', '-', '.', not
// starting with '.', at most 128 characters.
bool is_plain_asset_name(std::string_view name);

}  // namespace morevanth
