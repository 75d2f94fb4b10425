// Building blocks of chunk generation shared by the surface and the caves:
// surface codes from layered noise, the vertex grid of a chunk and how tile
// corners are read from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "server/world/chunk.h"
#include "server/world/noise.h"

namespace morevanth {

// Codes at the (CHUNK_SIZE + 1)^2 vertices of a chunk, row by row (index j * 17 + i
// is vertex (x0 + i, y0 + j)).
inline constexpr int VERTEX_SIDE = CHUNK_SIZE + 1;
using VertexGrid = std::array<int, VERTEX_SIDE * VERTEX_SIDE>;

// Most points one surface_codes call takes.
inline constexpr std::size_t SURFACE_BLOCK = 512;

// Surface terrain codes at count <= SURFACE_BLOCK points in tile-vertex units.
void surface_codes(const OpenSimplex2Noise& elevation, const OpenSimplex2Noise& moisture, const double* xs,
                   const double* ys, std::size_t count, int* out);

// Surface terrain codes at the vertices (x0 + i, y0 + j) of a chunk; equal to
// surface_codes at those points.
void surface_vertex_codes(const OpenSimplex2Noise& elevation, const OpenSimplex2Noise& moisture,
                          std::int64_t x0, std::int64_t y0, VertexGrid& out);

// A chunk with 16 by 16 tiles, corners, floors and walls, all 0.
std::shared_ptr<Chunk> make_empty_chunk(int chunk_x, int chunk_y, int layer_id);

// nw, ne, sw, se of tile (lx, ly) are vertices (lx, ly), (lx + 1, ly), (lx, ly + 1), (lx + 1, ly + 1).
void fill_corners(Chunk& chunk, const VertexGrid& vertices);

}  // namespace morevanth
