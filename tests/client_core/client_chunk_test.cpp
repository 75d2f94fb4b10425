/*
 * Checks how a chunk record is built from loosely typed tile, corner, floor and wall lists.
 * Whatever the input looks like, the record ends up as a full 16 x 16 grid, with bad or absent
 * cells replaced by defaults, so readers need no checks of their own. Two small builders make the
 * same tile pattern as nested rows and as one flat list, and the tests damage copies of them.
 */
#include "client/view/client_chunk.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

// Cells are numbered row by row as y * 16 + x, and the value cycles through three ids. The flat
// builder uses the same numbering, which is what makes the two forms comparable.
Array nested_rows(int value_base) {
  Array rows;
  for (int y = 0; y < 16; ++y) {
    Array row;
    for (int x = 0; x < 16; ++x) row.emplace_back(value_base + (y * 16 + x) % 3);
    rows.emplace_back(std::move(row));
  }
  return rows;
}

Array flat_list(int value_base) {
  Array flat;
  for (int i = 0; i < 256; ++i) flat.emplace_back(value_base + i % 3);
  return flat;
}

TEST(ClientChunk, NestedAndFlatTilesGiveTheSameRecord) {
  const Value nested(nested_rows(0));
  const Value flat(flat_list(0));
  // The null last argument means that no corner list was sent.
  const ClientChunk a(2, -3, &nested, nullptr);
  const ClientChunk b(2, -3, &flat, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.tile(1, 0), 1);
  // Cell (0, 1) is index 16, and 16 % 3 = 1. Swapped axes would read index 1 at (1, 0) and 16
  // here, both also 1, so the whole-record comparison above is needed as well.
  EXPECT_EQ(a.tile(0, 1), (16 % 3));
  EXPECT_EQ(a.chunk_x(), 2);
  EXPECT_EQ(a.chunk_y(), -3);
}

TEST(ClientChunk, MissingCornersRepeatTheTileId) {
  const Value tiles(flat_list(0));
  const ClientChunk c(0, 0, &tiles, nullptr);
  for (int ly = 0; ly < 16; ++ly) {
    for (int lx = 0; lx < 16; ++lx) {
      const auto t = c.tile(lx, ly);
      EXPECT_EQ(c.corners(lx, ly), (Corners{t, t, t, t}));
    }
  }
}

TEST(ClientChunk, RaggedShortAndWronglyTypedInputBecomesAFullGrid) {
  struct Case {
    const char* name;
    Value tiles;
    int lx, ly, expected;
  };
  // Based on 1, so a zero in the result can only come from the fallback and not from the pattern.
  Array ragged = nested_rows(1);
  *ragged[3].as_array() = Array{2, 2};  // a short row
  ragged[5] = Value("not a row");
  Array typed = flat_list(1);
  // Indices 17, 18 and 19 are cells (1, 1), (2, 1) and (3, 1) in the cases below.
  typed[17] = Value(1.5);
  typed[18] = Value("x");
  typed[19] = Value(static_cast<long long>(1) << 40);  // beyond 32 bits
  // One bad cell or row costs only itself; the rest of the chunk is kept. Only a list of exactly
  // 16 rows is taken as nested: with 17, each row is read as a single flat cell, and as it is no
  // integer it becomes 0.
  const Case cases[] = {
      {"short row keeps its values", Value(ragged), 1, 3, 2},
      {"short row is zero beyond", Value(ragged), 2, 3, 0},
      {"a row that is not a list is zero", Value(ragged), 4, 5, 0},
      {"short flat list is zero beyond", Value(Array{1, 2, 1}), 5, 0, 0},
      {"short flat list keeps its head", Value(Array{1, 2, 1}), 1, 0, 2},
      {"a float cell is zero", Value(typed), 1, 1, 0},
      {"a text cell is zero", Value(typed), 2, 1, 0},
      {"an out-of-range cell is zero", Value(typed), 3, 1, 0},
      {"a map is all zeros", Value(Map{{"a", 1}}), 0, 0, 0},
      {"an empty list is all zeros", Value(Array{}), 7, 7, 0},
      {"17 nested rows read as flat", Value(Array(17, Value(Array{1, 1}))), 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ClientChunk chunk(0, 0, &c.tiles, nullptr);
    EXPECT_EQ(chunk.tile(c.lx, c.ly), c.expected) << c.name;
  }
}

TEST(ClientChunk, UnreadableCornerTuplesFallBackToTheTileId) {
  const Value tiles(flat_list(0));
  Array corners;
  // The corner tuple differs from any tile id repeated four times, so a fallback cannot be
  // mistaken for a tuple that was read.
  for (int i = 0; i < 256; ++i) corners.emplace_back(Array{0, 1, 2, 1});
  corners[0] = Value(Array{0, 1});           // too short
  corners[1] = Value(Array{0, "a", 2, 1});   // a text value
  corners[2] = Value(7);                     // not a tuple
  corners[3] = Value(Array{2, 2, 2, 2, 9});  // longer: its first four count
  const Value cv(corners);
  const ClientChunk c(0, 0, &tiles, &cv);
  EXPECT_EQ(c.corners(0, 0), (Corners{0, 0, 0, 0}));
  EXPECT_EQ(c.corners(1, 0), (Corners{1, 1, 1, 1}));
  EXPECT_EQ(c.corners(2, 0), (Corners{2, 2, 2, 2}));
  // The tile id of this cell is 3 % 3 = 0, so the twos prove that the long tuple was used.
  EXPECT_EQ(c.corners(3, 0), (Corners{2, 2, 2, 2}));
  EXPECT_EQ(c.corners(4, 0), (Corners{0, 1, 2, 1}));
  const std::int32_t* fast = c.corners_fast(4, 0);
  // The tuple is {0, 1, 2, 1} and holds its only 2 at index 2, which fixes the place of SW in the
  // order.
  EXPECT_EQ(fast[SW], 2);
}

TEST(ClientChunk, ReadsOutsideTheGridAreSafeDefaults) {
  const Value tiles(flat_list(1));
  Array walls(256, Value(0));
  // Index 255 is cell (15, 15), the last one inside the grid, so the wall read at the end also
  // checks the upper bound.
  walls[255] = Value(3);
  const Value wv(walls);
  ClientChunk c(0, 0, &tiles, nullptr);
  c.set_wall_tiles(&wv);
  const Value empty(Array{});
  c.set_floor_tiles(&empty);
  for (const auto& [lx, ly] : {std::pair{-1, 0}, {16, 0}, {0, -1}, {0, 16}, {1000, -1000}}) {
    EXPECT_EQ(c.tile(lx, ly), 0);
    EXPECT_EQ(c.floor_tile(lx, ly), 0);
    EXPECT_EQ(c.wall_tile(lx, ly), 0);
    EXPECT_EQ(c.corners(lx, ly), (Corners{0, 0, 0, 0}));
  }
  // An empty list counts as no floor layer at all, and reads inside the grid still give 0.
  EXPECT_FALSE(c.has_floor_layer());
  EXPECT_EQ(c.floor_tile(3, 3), 0);
  EXPECT_TRUE(c.has_walls());
  EXPECT_EQ(c.wall_tile(15, 15), 3);
}

}  // namespace
}  // namespace morevanth
