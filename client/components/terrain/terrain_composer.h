// Composing the 32 x 32 pictures of a biome's terrain from its configuration
// and tilesets: transitions by corner matching, plain tiles from their own
// image with an occasional decoration on top. Pure image work, no GL.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "client/components/terrain/biome_terrain_config.h"
#include "client/components/terrain/tileset_loader.h"
#include "client/gfx/image.h"

namespace morevanth {

// Corner terrain ids in tileset order: NW, NE, SW, SE as seen in the picture.
using TerrainTuple = std::array<std::int32_t, 4>;

// Whether a plain tile gets its decoration.
enum class OverlayForcing { kNotForced, kOn, kOff };

inline constexpr int kUniformVariants = 15;

// Everything composed for one biome assets id.
struct ComposedTerrain {
  std::map<TerrainTuple, gfx::Image> transitions;            // non-uniform tuples
  std::map<TerrainTuple, std::vector<gfx::Image>> variants;  // uniform tuples: up to 15 each
};

class TerrainComposer {
 public:
  // `biomes_dir` is the folder holding one folder per biome assets id.
  explicit TerrainComposer(std::filesystem::path biomes_dir);
  // The folder table points into the configuration it was built from.
  TerrainComposer(const TerrainComposer&) = delete;
  TerrainComposer& operator=(const TerrainComposer&) = delete;

  // Reads assets_id/biome_config.json; false (with a warning) when it is missing
  // or unusable, which leaves no configuration.
  bool load_biome(const std::string& assets_id);
  const BiomeTerrainConfig* config() const { return config_ ? &*config_ : nullptr; }
  const std::string& assets_id() const { return assets_id_; }

  // The picture of one tuple; nothing when no tileset or image serves it.
  // `variant_seed` makes the decoration choice repeatable; without one a
  // generator seeded from the clock is used.
  std::optional<gfx::Image> compose(const TerrainTuple& tuple, OverlayForcing forcing,
                                    std::optional<std::uint64_t> variant_seed);

  // All tuples over {0, 1, 2}: 15 variants of each uniform tuple (seeded from
  // the world seed) and one picture of every other tuple.
  ComposedTerrain compose_all(std::int64_t world_seed);

  std::size_t loaded_tilesets() const { return tilesets_.size(); }

 private:
  struct FolderTerrains {
    std::string folder;
    std::map<std::int64_t, const TerrainLayerEntry*> by_id;
  };
  const LoadedTileset* tileset(const std::string& folder);
  const FolderTerrains* choose_folder(const TerrainTuple& tuple);
  std::optional<gfx::Image> compose_solid(const TerrainLayerEntry& entry, const LoadedTileset& set,
                                          OverlayForcing forcing, std::optional<std::uint64_t> variant_seed);

  std::filesystem::path biomes_dir_;
  std::string assets_id_;
  std::optional<BiomeTerrainConfig> config_;
  std::vector<FolderTerrains> folders_;  // in order of first mention
  std::map<std::string, std::optional<LoadedTileset>> tilesets_;
  ImageFileCache images_;
  std::mt19937_64 clock_rng_;
};

}  // namespace morevanth
