/*
 * Checks reads and edits of a chunk's tile layers and the revision numbers that tell whether it
 * needs saving. A layer may be empty, and reads then answer 0 or no corners. Accepted edits raise
 * `revision`; marking clean brings `saved_revision` up to it.
 */
#include "server/world/chunk_ops.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

TEST(ChunkOps, ReadsOfEmptyGridsAndOutsideCoordinates) {
  Chunk chunk;
  EXPECT_EQ(get_tile(chunk, 0, 0), 0);
  EXPECT_FALSE(get_corners(chunk, 0, 0).has_value());
  EXPECT_EQ(get_floor_tile(chunk, 3, 3), 0);
  EXPECT_EQ(get_wall_tile(chunk, 3, 3), 0);

  chunk.tiles.assign(CHUNK_SIZE, TileRow{});
  chunk.tiles[2][5] = 2;  // [local y][local x]
  chunk.tile_corners.assign(CHUNK_SIZE, CornerRow{});
  chunk.tile_corners[2][5] = TileCorners{1, 2, 0, 2};
  EXPECT_EQ(get_tile(chunk, 5, 2), 2);
  // The same numbers swapped must miss, which catches a mix-up of x and y.
  EXPECT_EQ(get_tile(chunk, 2, 5), 0);
  ASSERT_TRUE(get_corners(chunk, 5, 2).has_value());
  EXPECT_EQ(*get_corners(chunk, 5, 2), (TileCorners{1, 2, 0, 2}));
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {CHUNK_SIZE, 0}, {0, CHUNK_SIZE}}) {
    EXPECT_EQ(get_tile(chunk, x, y), 0) << x << "," << y;
    EXPECT_FALSE(get_corners(chunk, x, y).has_value()) << x << "," << y;
  }
}

TEST(ChunkOps, BuildingEditsFillTheLayerAndRaiseTheRevision) {
  Chunk chunk;
  EXPECT_TRUE(set_floor_tile(chunk, 15, 0, 7));
  // The first edit creates all rows of its layer with the other tiles at 0, and leaves the wall
  // layer empty.
  ASSERT_EQ(chunk.floor_tiles.size(), static_cast<std::size_t>(CHUNK_SIZE));
  EXPECT_EQ(get_floor_tile(chunk, 15, 0), 7);
  EXPECT_EQ(get_floor_tile(chunk, 0, 15), 0);
  EXPECT_EQ(chunk.revision, 1);
  EXPECT_TRUE(chunk.wall_tiles.empty());

  // A refused edit changes nothing: no layer is created and the revision stays 1.
  EXPECT_FALSE(set_wall_tile(chunk, 16, 0, 3));
  EXPECT_FALSE(set_wall_tile(chunk, 0, -1, 3));
  EXPECT_TRUE(chunk.wall_tiles.empty());
  EXPECT_EQ(chunk.revision, 1);
  EXPECT_TRUE(set_wall_tile(chunk, 0, 0, 3));
  EXPECT_EQ(get_wall_tile(chunk, 0, 0), 3);
  EXPECT_EQ(chunk.revision, 2);
}

TEST(ChunkOps, MarkCleanOnlyWhenUnchanged) {
  Chunk chunk;
  mark_dirty(chunk);
  const std::int64_t seen = chunk.revision;
  EXPECT_TRUE(has_unsaved_changes(chunk));
  mark_dirty(chunk);  // changed after `seen` was read
  // `seen` is 1 but the revision is now 2, so the chunk stays unsaved. Without this check, a
  // change made while a save was running would be taken as stored.
  EXPECT_FALSE(mark_clean_if_unchanged(chunk, seen));
  EXPECT_EQ(chunk.saved_revision, 0);
  EXPECT_TRUE(mark_clean_if_unchanged(chunk, chunk.revision));
  EXPECT_EQ(chunk.saved_revision, 2);
  EXPECT_FALSE(has_unsaved_changes(chunk));
}

}  // namespace
}  // namespace morevanth
