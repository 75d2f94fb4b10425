// A small biome written to a temporary folder for terrain tests: two tilesets
// whose corner tiles are painted by quadrant (lower side blue, upper side red)
// so a picture shows at a glance which corner went where, plus decorations and
// plain-tile images.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "client/gfx/image.h"

namespace morevanth::testing {

inline constexpr gfx::Color kLowerBlue{0, 0, 255, 255};
inline constexpr gfx::Color kUpperRed{255, 0, 0, 255};
inline constexpr gfx::Color kLowerSolid{0, 0, 128, 255};
inline constexpr gfx::Color kUpperSolid{128, 0, 0, 255};
inline constexpr gfx::Color kLowerDecoration{0, 255, 0, 255};
inline constexpr gfx::Color kUpperDecoration{255, 255, 0, 255};

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline void write_png(const std::filesystem::path& path, const gfx::Image& image) {
  const auto bytes = gfx::encode_png(image);
  write_file(path, std::string(bytes.begin(), bytes.end()));
}

// Tiles 0 to 15: the upper corners as bits NW 8, NE 4, SW 2, SE 1, each corner's
// 16 x 16 quadrant painted in its side's colour. Tile 16: a lower decoration (a
// 4 x 4 green block at the top-left, the rest transparent); tile 17 the same in
// yellow for the upper side.
inline void write_quadrant_tileset(const std::filesystem::path& dir) {
  gfx::Image sheet(128, 160);
  std::string tiles;
  for (int id = 0; id < 18; ++id) {
    const int x0 = (id % 4) * 32, y0 = (id / 4) * 32;
    std::string corners;
    if (id < 16) {
      const bool up[4] = {(id & 8) != 0, (id & 4) != 0, (id & 2) != 0, (id & 1) != 0};
      for (int q = 0; q < 4; ++q) {
        gfx::fill_rect(sheet, {x0 + (q % 2) * 16, y0 + (q / 2) * 16, 16, 16}, up[q] ? kUpperRed : kLowerBlue);
      }
      const char* n[4] = {"NW", "NE", "SW", "SE"};
      for (int q = 0; q < 4; ++q) {
        corners += std::string(q ? "," : "") + "\"" + n[q] + "\":\"" + (up[q] ? "upper" : "lower") + "\"";
      }
    } else {
      const bool upper = id == 17;
      gfx::fill_rect(sheet, {x0, y0, 4, 4}, upper ? kUpperDecoration : kLowerDecoration);
      const char* side = upper ? "upper" : "lower";
      corners = std::string("\"NW\":\"") + side + "\",\"NE\":\"" + side + "\",\"SW\":\"" + side +
                "\",\"SE\":\"" + side + "\"";
    }
    tiles += std::string(id ? "," : "") + "{\"id\":" + std::to_string(id) +
             ",\"bounding_box\":{\"x\":" + std::to_string(x0) + ",\"y\":" + std::to_string(y0) +
             ",\"width\":32,\"height\":32},\"corners\":{" + corners + "}}";
  }
  write_png(dir / "tileset.png", sheet);
  write_file(dir / "metadata.json",
             "{\"tileset_data\":{\"tiles\":[" + tiles + "]},\"base_tile_ids\":{\"lower\":0,\"upper\":15}}");
  write_png(dir / "lower_solid.png", gfx::Image(32, 32, kLowerSolid));
  write_png(dir / "upper_solid.png", gfx::Image(32, 32, kUpperSolid));
}

// Biome "test_biome" under root/assets/biomes: set "water_land" draws 0 (lower)
// and 1 (upper); set "land_sand" draws 1 (lower, primary, whose solid image is
// missing) and 2 (upper). Water keeps its tiles upright.
inline std::filesystem::path write_test_biome(const std::filesystem::path& root) {
  const auto biome = root / "assets" / "biomes" / "test_biome";
  write_quadrant_tileset(biome / "water_land");
  write_quadrant_tileset(biome / "land_sand");
  write_file(biome / "biome_config.json", R"({"terrain_layers": [
    {"id": 0, "tileset": "water_land", "tileset_terrain": "lower", "primary": true,
     "rendering": {"type": "solid_tile", "file": "lower_solid.png", "random_rotation": false,
                   "wang_center_overlay": {"enabled": true, "coverage": 0.5}}},
    {"id": 1, "tileset": "water_land", "tileset_terrain": "upper", "primary": false},
    {"id": 1, "tileset": "land_sand", "tileset_terrain": "lower", "primary": true,
     "rendering": {"type": "solid_tile", "file": "missing.png"}},
    {"id": 2, "tileset": "land_sand", "tileset_terrain": "upper", "primary": true,
     "rendering": {"type": "solid_tile", "file": "upper_solid.png",
                   "wang_center_overlay": {"enabled": true, "random_rotation": true, "rotations": [90]}}}
  ]})");
  return root;
}

}  // namespace morevanth::testing
