/*
 * Writes chunk grids as compact JSON text by hand and reads them back through nlohmann::json. Both
 * readers share for_each_cell, which checks the grid's shape and hands each cell to a callback;
 * the callback converts it with int_of and may stop the walk. One bad cell rejects the whole grid,
 * so callers never receive a partly filled one.
 */
#include "server/database/chunk_json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace morevanth {
namespace {

using Json = nlohmann::json;

void append_int(std::string& out, int v) {
  out += std::to_string(v);
}

// Accepts an integral float within range too, so 1.0 gives 1, while 1.5, "1", true and null give
// nothing. The range tests come before the casts, as casting an out-of-range double to int is
// undefined.
std::optional<int> int_of(const Json& j) {
  if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 2147483647.0) return std::nullopt;
    return static_cast<int>(d);
  }
  return std::nullopt;
}

// Calls cell(row, col, json) for every cell of a 16 by 16 array; false on any
// shape error or when cell() rejects a value.
template <typename CellFn>
bool for_each_cell(std::string_view text, CellFn&& cell) {
  // With exceptions off, malformed text parses to a discarded value, which is no array and so
  // fails the next test.
  const Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!doc.is_array() || doc.size() != CHUNK_SIZE) return false;
  for (int y = 0; y < CHUNK_SIZE; ++y) {
    const Json& row = doc[static_cast<std::size_t>(y)];
    if (!row.is_array() || row.size() != CHUNK_SIZE) return false;
    for (int x = 0; x < CHUNK_SIZE; ++x) {
      if (!cell(y, x, row[static_cast<std::size_t>(x)])) return false;
    }
  }
  return true;
}

}  // namespace

std::string tile_grid_to_json(const std::vector<TileRow>& grid) {
  std::string out;
  // Reserves an estimate of three characters a cell, 772 for a 16-row grid; longer numbers simply
  // make the string grow.
  out.reserve(grid.size() * CHUNK_SIZE * 3 + 4);
  out.push_back('[');
  // An empty grid skips this loop and gives "[]", which Database::load_chunk takes as absent.
  for (std::size_t y = 0; y < grid.size(); ++y) {
    if (y != 0) out.push_back(',');
    out.push_back('[');
    for (int x = 0; x < CHUNK_SIZE; ++x) {
      if (x != 0) out.push_back(',');
      append_int(out, grid[y][static_cast<std::size_t>(x)]);
    }
    out.push_back(']');
  }
  out.push_back(']');
  return out;
}

std::string corner_grid_to_json(const std::vector<CornerRow>& grid) {
  std::string out;
  out.reserve(grid.size() * CHUNK_SIZE * 10 + 4);
  out.push_back('[');
  for (std::size_t y = 0; y < grid.size(); ++y) {
    if (y != 0) out.push_back(',');
    out.push_back('[');
    for (int x = 0; x < CHUNK_SIZE; ++x) {
      if (x != 0) out.push_back(',');
      const TileCorners& c = grid[y][static_cast<std::size_t>(x)];
      out.push_back('[');
      append_int(out, c.nw);
      out.push_back(',');
      append_int(out, c.ne);
      out.push_back(',');
      append_int(out, c.sw);
      out.push_back(',');
      append_int(out, c.se);
      out.push_back(']');
    }
    out.push_back(']');
  }
  out.push_back(']');
  return out;
}

std::optional<std::vector<TileRow>> tile_grid_from_json(std::string_view text) {
  std::vector<TileRow> grid(CHUNK_SIZE);
  const bool ok = for_each_cell(text, [&](int y, int x, const Json& j) {
    const auto v = int_of(j);
    if (!v) return false;
    grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = *v;
    return true;
  });
  if (!ok) return std::nullopt;
  return grid;
}

std::optional<std::vector<CornerRow>> corner_grid_from_json(std::string_view text) {
  std::vector<CornerRow> grid(CHUNK_SIZE);
  const bool ok = for_each_cell(text, [&](int y, int x, const Json& j) {
    // Each corner cell must hold exactly four numbers, in the order the writer emits them: nw, ne,
    // sw, se.
    if (!j.is_array() || j.size() != 4) return false;
    int v[4];
    for (std::size_t i = 0; i < 4; ++i) {
      const auto c = int_of(j[i]);
      if (!c) return false;
      v[i] = *c;
    }
    grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = TileCorners{v[0], v[1], v[2], v[3]};
    return true;
  });
  if (!ok) return std::nullopt;
  return grid;
}

}  // namespace morevanth
