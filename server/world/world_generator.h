// Terrain and resource proposals of an unbounded world, one chunk at a time,
// from the world seed alone. Layer 0 is the surface (water, wasteland, desert);
// every other layer is a cave system of floor and rock. Safe to call from many
// threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/world/chunk.h"
#include "server/world/noise.h"
#include "shared/seed.h"

namespace morevanth {

// Seed of the generator that places an underground chunk's ore and coal: a pure
// function of world seed, chunk and layer, in wrapping 32-bit arithmetic.
std::uint32_t underground_chunk_seed(std::int64_t seed, int chunk_x, int chunk_y, int layer_id);

class WorldGenerator {
 public:
  static constexpr int TERRAIN_WATER = 0;
  static constexpr int TERRAIN_WASTELAND = 1;
  static constexpr int TERRAIN_DESERT = 2;
  static constexpr int UNDERGROUND_FLOOR = 0;
  static constexpr int UNDERGROUND_ROCK = 1;

  static constexpr std::size_t MAX_CHUNK_CACHE = 200;
  static constexpr std::array<std::string_view, 2> BIOMES = {"toxic_wasteland", "frozen_world"};

  // Surface shape.
  static constexpr double height_scale = 1.2;
  static constexpr double moisture_scale = 1.4;
  static constexpr int octaves = 2;
  static constexpr int moisture_octaves = octaves - 1 > 2 ? octaves - 1 : 2;
  static constexpr double persistence = 0.5;
  static constexpr double lacunarity = 2.0;
  static constexpr double WATER_BELOW = 0.35;
  static constexpr double DRY_DESERT_ABOVE = 0.65;  // desert when also moisture below DRY_MOISTURE_BELOW
  static constexpr double DRY_MOISTURE_BELOW = 0.4;
  static constexpr double DESERT_ABOVE = 0.75;

  // Caves: a tile is open near the zero line of either noise.
  static constexpr double UNDERGROUND_SCALE_A = 0.13;
  static constexpr double UNDERGROUND_SCALE_B = 0.22;
  static constexpr double UNDERGROUND_BAND_A = 0.072;
  static constexpr double UNDERGROUND_BAND_B = 0.058;

  // Seed 0 to 2147483647; larger or negative values work too (noise seeds wrap).
  explicit WorldGenerator(std::int64_t seed);

  // The chunk at (cx, cy) of a layer. Repeated calls return the same record
  // (changes included) while it stays among the MAX_CHUNK_CACHE most recently used.
  std::shared_ptr<Chunk> generate_chunk(int chunk_x, int chunk_y, int layer_id = 0);

  // Surface terrain codes at arbitrary points in tile-vertex units (xs[k], ys[k]).
  std::vector<int> _generate_tiles_vectorized(std::span<const double> xs, std::span<const double> ys) const;

  // Appends the ore and coal proposals of an underground chunk (tiles and
  // corners filled) to its entities. Nothing on the surface.
  void _generate_underground_entities(Chunk& chunk) const;

  std::pair<double, double> get_spawn_position() const { return {0.0, 0.0}; }

  const std::int64_t seed;
  const std::string biome_id;

 private:
  using Key = std::tuple<int, int, int>;  // layer, chunk x, chunk y
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };
  struct CacheEntry {
    std::shared_ptr<Chunk> chunk;
    std::list<Key>::iterator recency;
  };

  std::shared_ptr<Chunk> build_surface_terrain(int chunk_x, int chunk_y) const;
  std::shared_ptr<Chunk> build_underground(int chunk_x, int chunk_y, int layer_id) const;
  // The surface resources of a chunk, drawn from the seed and the chunk alone.
  void propose_surface_resources(Chunk& chunk) const;

  OpenSimplex2Noise elevation_;
  OpenSimplex2Noise moisture_;
  OpenSimplex2Noise underground_a_;
  OpenSimplex2Noise underground_b_;

  std::mutex mutex_;        // guards the cache and its recency list
  std::list<Key> recency_;  // most recent at the front
  std::unordered_map<Key, CacheEntry, KeyHash> cache_;
};

}  // namespace morevanth
