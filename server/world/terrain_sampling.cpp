/*
 * Turns elevation and moisture noise into terrain codes and lays them out in chunks. Scattered
 * points and whole vertex grids share one classifier and differ only in the callback that writes
 * their scaled coordinates. A vertex grid is then spread over the tiles of a chunk whose grids
 * have already been allocated.
 */
#include "server/world/terrain_sampling.h"

#include <algorithm>

#include "server/world/world_generator.h"

namespace morevanth {

namespace {

// Octave k of a source samples at scale base * lacunarity^k with weight
// persistence^k; the weighted sum is normalised by the total weight and mapped
// from [-1, 1] to [0, 1] (clamping would change no comparison below, as every
// threshold lies inside (0, 1)). Coordinates are rounded to float once, after
// scaling in double; `fill(scale, fx, fy)` writes them.
constexpr int MAX_OCTAVES = 4;
static_assert(WorldGenerator::octaves <= MAX_OCTAVES && WorldGenerator::moisture_octaves <= MAX_OCTAVES);

// One noise source sampled at a block of points, a row of values per octave. Only the first
// `count` rows and the points asked for are filled; the rest is uninitialised.
struct Octaves {
  std::array<std::array<float, SURFACE_BLOCK>, MAX_OCTAVES> value;
  std::array<double, MAX_OCTAVES> weight;
  int count = 0;
  double total = 0.0;

  double at(std::size_t k) const {
    double sum = 0.0;
    for (int o = 0; o < count; ++o) sum += weight[o] * static_cast<double>(value[o][k]);
    // With weights 1 and 0.5 and samples 0.4 and -0.2 the sum is 0.3, which over 1.5 gives 0.2 and
    // maps to 0.6. At least one octave is needed, or the total is zero.
    return sum / total * 0.5 + 0.5;
  }
};

// `count` must not exceed SURFACE_BLOCK, the size of the scratch arrays, and `fill` must write
// that many coordinates on each call.
template <typename Fill>
void sample_octaves(const OpenSimplex2Noise& noise, double base_scale, int layers, std::size_t count,
                    const Fill& fill, Octaves& out) {
  std::array<float, SURFACE_BLOCK> fx, fy;
  double scale = base_scale;
  double amplitude = 1.0;
  out.count = layers;
  out.total = 0.0;
  for (int layer = 0; layer < layers; ++layer) {
    fill(scale, fx.data(), fy.data());
    noise.sample_many(fx.data(), fy.data(), out.value[layer].data(), count);
    out.weight[layer] = amplitude;
    out.total += amplitude;
    amplitude *= WorldGenerator::persistence;
    scale *= WorldGenerator::lacunarity;
  }
}

template <typename Fill>
void classify(const OpenSimplex2Noise& elevation, const OpenSimplex2Noise& moisture, std::size_t count,
              const Fill& fill, int* out) {
  using G = WorldGenerator;
  Octaves e, m;
  sample_octaves(elevation, G::height_scale, G::octaves, count, fill, e);
  sample_octaves(moisture, G::moisture_scale, G::moisture_octaves, count, fill, m);
  for (std::size_t k = 0; k < count; ++k) {
    const double ek = e.at(k);
    int code = ek < G::WATER_BELOW ? G::TERRAIN_WATER : G::TERRAIN_WASTELAND;
    // Tested after water, so desert wins if both hold. Moisture is combined only for points that
    // elevation alone does not make desert but that lie above the dry threshold.
    if (ek > G::DESERT_ABOVE || (ek > G::DRY_DESERT_ABOVE && m.at(k) < G::DRY_MOISTURE_BELOW)) {
      code = G::TERRAIN_DESERT;
    }
    out[k] = code;
  }
}

}  // namespace

void surface_codes(const OpenSimplex2Noise& elevation, const OpenSimplex2Noise& moisture, const double* xs,
                   const double* ys, std::size_t count, int* out) {
  // Points past one block are ignored and their `out` entries left untouched, so a caller with
  // more must split them.
  count = std::min(count, SURFACE_BLOCK);
  classify(
      elevation, moisture, count,
      [&](double scale, float* fx, float* fy) {
        for (std::size_t k = 0; k < count; ++k) {
          fx[k] = static_cast<float>(xs[k] * scale);
          fy[k] = static_cast<float>(ys[k] * scale);
        }
      },
      out);
}

void surface_vertex_codes(const OpenSimplex2Noise& elevation, const OpenSimplex2Noise& moisture,
                          std::int64_t x0, std::int64_t y0, VertexGrid& out) {
  // The grid is separable: one float per column and per row, then copies.
  classify(
      elevation, moisture, out.size(),
      [&](double scale, float* fx, float* fy) {
        std::array<float, VERTEX_SIDE> column, row;
        for (int i = 0; i < VERTEX_SIDE; ++i) {
          // The integer sum comes before scaling, so a vertex at 16 gets the same float as 0 + 16
          // or as 16 + 0, and neighbouring grids agree on their shared edge.
          column[i] = static_cast<float>(static_cast<double>(x0 + i) * scale);
          row[i] = static_cast<float>(static_cast<double>(y0 + i) * scale);
        }
        for (int j = 0; j < VERTEX_SIDE; ++j) {
          std::copy(column.begin(), column.end(), fx + j * VERTEX_SIDE);
          std::fill(fy + j * VERTEX_SIDE, fy + (j + 1) * VERTEX_SIDE, row[j]);
        }
      },
      out.data());
}

// All four grids get their full row count here, so they can be indexed directly. Both revisions
// stay 0, so a new chunk does not count as unsaved.
std::shared_ptr<Chunk> make_empty_chunk(int chunk_x, int chunk_y, int layer_id) {
  auto chunk = std::make_shared<Chunk>();
  chunk->chunk_x = chunk_x;
  chunk->chunk_y = chunk_y;
  chunk->layer_id = layer_id;
  chunk->tiles.assign(CHUNK_SIZE, TileRow{});
  chunk->tile_corners.assign(CHUNK_SIZE, CornerRow{});
  chunk->floor_tiles.assign(CHUNK_SIZE, TileRow{});
  chunk->wall_tiles.assign(CHUNK_SIZE, TileRow{});
  return chunk;
}

// Needs tile_corners at full size and leaves the revision alone. With 17 vertices a side, tile (2,
// 1) starts at 19 and takes vertices 19, 20, 36 and 37.
void fill_corners(Chunk& chunk, const VertexGrid& vertices) {
  for (int ly = 0; ly < CHUNK_SIZE; ++ly) {
    for (int lx = 0; lx < CHUNK_SIZE; ++lx) {
      const int v = ly * VERTEX_SIDE + lx;
      chunk.tile_corners[ly][lx] = {vertices[v], vertices[v + 1], vertices[v + VERTEX_SIDE],
                                    vertices[v + VERTEX_SIDE + 1]};
    }
  }
}

}  // namespace morevanth
