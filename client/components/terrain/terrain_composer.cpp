/*
 * Turns a biome's configuration and tileset folders into terrain tile pictures, one for each tuple
 * of four corner ids. load_biome has to succeed first; it groups the configured layers by tileset
 * folder. compose then picks a folder, loads its tileset on first use, and returns a solid image
 * with an optional decoration, the plain tile of the terrain's own side, or the corner-matched
 * tile. The folder table and loaded tilesets belong to the current biome and are dropped by the
 * next load_biome, so pointers into them last only until then, while decoded image files stay
 * cached.
 */
#include "client/components/terrain/terrain_composer.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "client/view/terrain_variant.h"
#include "shared/console.h"

namespace morevanth {
namespace {

bool is_uniform(const TerrainTuple& t) {
  return t[0] == t[1] && t[1] == t[2] && t[2] == t[3];
}

std::uint64_t clock_seed() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return static_cast<std::uint64_t>(ms % 1000000);
}

// A draw in [0, 1) and an index below n, defined here rather than by the
// standard library's distributions so every client draws the same numbers.
double unit_draw(std::mt19937_64& rng) {
  // The shift keeps 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53
  // and a coverage of 1 decorates on every draw.
  return static_cast<double>(rng() >> 11) * 0x1.0p-53;
}
// n must not be zero, since the remainder would be undefined; callers test for an empty list
// first.
std::size_t index_draw(std::mt19937_64& rng, std::size_t n) {
  return static_cast<std::size_t>(rng() % n);
}

}  // namespace

TerrainComposer::TerrainComposer(std::filesystem::path biomes_dir)
    : biomes_dir_(std::move(biomes_dir)), clock_rng_(clock_seed()) {}

bool TerrainComposer::load_biome(const std::string& assets_id) {
  assets_id_ = assets_id;
  // Everything derived from the previous biome goes before any check can fail, so a failed load
  // leaves compose with no configuration instead of stale folders.
  config_.reset();
  folders_.clear();
  tilesets_.clear();
  const std::filesystem::path path = biomes_dir_ / assets_id / "biome_config.json";
  std::error_code ec;
  // The name check comes first, so an id it rejects is not looked up on disk.
  if (!is_plain_asset_name(assets_id) || !std::filesystem::is_regular_file(path, ec)) {
    console_print("⚠️ Biome config not found: {}", path.string());
    return false;
  }
  std::string error = "unreadable";
  std::optional<BiomeTerrainConfig> parsed;
  // A file over the limit is never read and keeps the initial "unreadable" as its reason in the
  // warning.
  if (std::filesystem::file_size(path, ec) <= kMaxBiomeConfigBytes && !ec) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    parsed = parse_biome_terrain_config(text.str(), &error);
  }
  if (!parsed) {
    console_print("⚠️ Biome config unusable: {} ({})", path.string(), error);
    return false;
  }
  // The folder table below stores pointers into config_->layers, so the configuration must be in
  // its final place first and stay unchanged while the table exists.
  config_ = std::move(parsed);
  for (const TerrainLayerEntry& e : config_->layers) {
    if (e.tileset.empty() || !e.id) continue;
    auto it = std::find_if(folders_.begin(), folders_.end(),
                           [&](const FolderTerrains& f) { return f.folder == e.tileset; });
    if (it == folders_.end()) it = folders_.insert(folders_.end(), FolderTerrains{e.tileset, {}});
    // emplace keeps the first layer when a folder lists the same id twice.
    it->by_id.emplace(*e.id, &e);
  }
  clock_rng_.seed(clock_seed());
  return true;
}

// A failed load is stored as an empty entry, so its warning appears once per biome load rather
// than once per tuple. Map entries do not move, so the returned pointer survives later loads of
// other folders.
const LoadedTileset* TerrainComposer::tileset(const std::string& folder) {
  auto it = tilesets_.find(folder);
  if (it == tilesets_.end()) {
    it = tilesets_.emplace(folder, load_tileset_with_tiles(biomes_dir_, assets_id_, folder, images_)).first;
  }
  return it->second ? &*it->second : nullptr;
}

// A uniform tuple prefers the folder where its terrain is marked primary. Otherwise the first
// folder in configuration order that knows all four ids wins, so the order of layers decides
// between overlapping sets.
const TerrainComposer::FolderTerrains* TerrainComposer::choose_folder(const TerrainTuple& tuple) {
  if (is_uniform(tuple)) {
    for (const FolderTerrains& f : folders_) {
      const auto e = f.by_id.find(tuple[0]);
      if (e != f.by_id.end() && e->second->primary) return &f;
    }
  }
  for (const FolderTerrains& f : folders_) {
    if (std::all_of(tuple.begin(), tuple.end(), [&](std::int32_t v) { return f.by_id.contains(v); }))
      return &f;
  }
  return nullptr;
}

std::optional<gfx::Image> TerrainComposer::compose(const TerrainTuple& tuple, OverlayForcing forcing,
                                                   std::optional<std::uint64_t> variant_seed) {
  if (!config_) {
    console_print("⚠️ Biome config not loaded!");
    return std::nullopt;
  }
  const FolderTerrains* folder = choose_folder(tuple);
  if (folder == nullptr) return std::nullopt;
  const LoadedTileset* set = tileset(folder->folder);
  if (set == nullptr) return std::nullopt;
  if (is_uniform(tuple)) {
    // at() cannot fail here, because both ways of choosing a folder require the id to be in it.
    const TerrainLayerEntry& entry = *folder->by_id.at(tuple[0]);
    if (entry.rendering.type == "solid_tile" && !entry.rendering.file.empty()) {
      if (auto solid = compose_solid(entry, *set, forcing, variant_seed)) return solid;
    }
    // The set's plain tile of this terrain's own side. Corner matching would
    // reduce any uniform non-zero tuple to the upper side, showing the other
    // terrain of the set wherever this one is its lower side.
    if (const gfx::Image* base = set->tile(entry.upper ? set->upper_id : set->lower_id)) return *base;
  }
  const WangCorners world{tuple[0], tuple[1], tuple[2], tuple[3]};
  if (const gfx::Image* tile = set->match(world)) return *tile;
  return std::nullopt;
}

std::optional<gfx::Image> TerrainComposer::compose_solid(const TerrainLayerEntry& entry,
                                                         const LoadedTileset& set, OverlayForcing forcing,
                                                         std::optional<std::uint64_t> variant_seed) {
  auto image = images_.open(biomes_dir_ / assets_id_ / set.tileset_path / entry.rendering.file);
  if (!image || image->empty()) return std::nullopt;
  const TerrainOverlayConfig& overlay = entry.rendering.overlay;
  if (!overlay.enabled || forcing == OverlayForcing::kOff) return image;
  std::mt19937_64 seeded(variant_seed.value_or(0));
  std::mt19937_64& rng = variant_seed ? seeded : clock_rng_;
  // The order of draws is part of a seed's result: coverage (only when not forced), then
  // decoration, then rotation. With a coverage of 0.3, a draw of 0.25 decorates and 0.3 stays
  // plain.
  if (forcing == OverlayForcing::kNotForced && unit_draw(rng) >= overlay.coverage) return image;
  // Decorations are the set's tiles entirely of this terrain's side, except the
  // two plain base tiles, which are opaque and would hide the solid image.
  const std::int64_t side = entry.upper ? 1 : 0;
  std::vector<const gfx::Image*> candidates;
  for (const WangTileEntry& t : set.metadata.tiles) {
    if (!t.corners || t.id == set.lower_id || t.id == set.upper_id) continue;
    if (std::any_of(t.corners->begin(), t.corners->end(), [&](std::int64_t c) { return c != side; }))
      continue;
    if (const gfx::Image* img = set.tile(t.id)) candidates.push_back(img);
  }
  if (candidates.empty()) return image;
  gfx::Image decoration = *candidates[index_draw(rng, candidates.size())];
  if (overlay.random_rotation && !overlay.rotations.empty()) {
    // An angle of 270 becomes -3 quarter turns, while 45 fails the test below and changes nothing.
    const int angle = overlay.rotations[index_draw(rng, overlay.rotations.size())];
    // Only quarter turns exist for pixel tiles; other angles leave it upright.
    if (angle % 90 == 0) decoration = gfx::rotate_quarter_turns(decoration, -(angle / 90));
  }
  gfx::composite_over(*image, decoration, 0, 0);
  return image;
}

// Walks all 81 tuples: 78 mixed ones give at most one picture each, 3 uniform ones up to 15. Mixed
// tuples need no seed because corner matching makes no random draw. Tuples without any picture are
// left out of the maps.
ComposedTerrain TerrainComposer::compose_all(std::int64_t world_seed) {
  ComposedTerrain out;
  for (std::int32_t nw = 0; nw < 3; ++nw) {
    for (std::int32_t ne = 0; ne < 3; ++ne) {
      for (std::int32_t sw = 0; sw < 3; ++sw) {
        for (std::int32_t se = 0; se < 3; ++se) {
          const TerrainTuple tuple{nw, ne, sw, se};
          if (!is_uniform(tuple)) {
            if (auto img = compose(tuple, OverlayForcing::kNotForced, std::nullopt)) {
              out.transitions.emplace(tuple, std::move(*img));
            }
            continue;
          }
          // Wasteland is busy enough with one decorated variant in fifteen; water
          // and desert get five.
          const int decorated = nw == 1 ? 1 : 5;
          std::vector<gfx::Image> list;
          for (int v = 0; v < kUniformVariants; ++v) {
            // The forced variants come first: only v = 0 for terrain 1, v = 0 to 4 for terrains 0
            // and 2. Since v enters the seed, each variant draws separately yet repeats for the
            // same world seed.
            const OverlayForcing forcing = v < decorated ? OverlayForcing::kOn : OverlayForcing::kOff;
            if (auto img = compose(tuple, forcing, terrain_variant_seed(world_seed, tuple, v))) {
              list.push_back(std::move(*img));
            }
          }
          if (!list.empty()) out.variants.emplace(tuple, std::move(list));
        }
      }
    }
  }
  return out;
}

}  // namespace morevanth
