/*
 * Checks which chunks the view asks for around the camera, and which terrain it reports under the
 * player. Both tests write camera, window or player values straight into the view state and then
 * query the view, so no frame has to run in between.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "view_fixture.h"

namespace morevanth {
namespace {

using testing::ViewFixture;

TEST(ChunkRange, NeededChunksFollowTheCameraZoomAndWindow) {
  struct Case {
    const char* name;
    double x, y, zoom;
    int width, height;
    std::int64_t x0, x1, y0, y1;  // inclusive
  };
  // The ranges fit chunks of 16 tiles of 32 units, 512 in all, with one spare chunk on each side.
  // At zoom 1 the view spans x from -640 to 640, which is chunks -2 to 1, widened to -3 to 2. At
  // zoom 3 around 5000 it spans about 4787 to 5213, chunks 9 and 10, widened to 8 to 11.
  const Case cases[] = {
      {"origin, zoom 1", 0.0, 0.0, 1.0, 1280, 720, -3, 2, -2, 1},
      {"zoom 0.5 doubles the view", 0.0, 0.0, 0.5, 1280, 720, -4, 3, -3, 2},
      {"zoom 0 counts as 1", 0.0, 0.0, 0.0, 1280, 720, -3, 2, -2, 1},
      {"negative zoom counts as 1", 0.0, 0.0, -2.0, 1280, 720, -3, 2, -2, 1},
      {"south-west of the origin", -1000.0, -600.0, 1.0, 1280, 720, -5, 0, -3, 0},
      {"no window size counts as 1280 x 720", 0.0, 0.0, 1.0, 0, 0, -3, 2, -2, 1},
      {"zoom 3", 5000.0, 5000.0, 3.0, 1280, 720, 8, 11, 8, 11},
  };
  for (const Case& c : cases) {
    ViewFixture f;
    auto& cache = f.s().chunks;
    cache.camera_x = c.x;
    cache.camera_y = c.y;
    cache.camera_zoom = c.zoom;
    cache.window_width = c.width;
    cache.window_height = c.height;
    // Compared as sets, so neither the order of the needed chunks nor a repeated key matters here.
    std::set<std::pair<std::int64_t, std::int64_t>> got, want;
    for (const ChunkKey& k : f.view.needed_chunks()) got.insert({k.x, k.y});
    for (std::int64_t x = c.x0; x <= c.x1; ++x) {
      for (std::int64_t y = c.y0; y <= c.y1; ++y) want.insert({x, y});
    }
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST(ChunkRange, TerrainUnderThePlayerIsReadAtTheSpriteCentre) {
  ViewFixture f;
  f.apply(testing::welcome(0.0, 0.0));
  Array tiles(256, Value(1));
  tiles[16 * 15 + 15] = Value(2);  // the top-right tile of chunk (-1, -1)
  f.apply(
      Map{{"type", "chunk_data"},
          {"chunks",
           Map{{"-1,-1", Map{{"tiles", Value(tiles)}, {"floor_tiles", Array{}}, {"wall_tiles", Array{}}}}}}});
  // Position (-1, -1) lies in the last column and row of chunk (-1, -1), index 255, because y
  // grows upwards. At y = -33 it is one row lower, where the tiles are 1.
  f.s().player.x = -1.0;
  f.s().player.y = -1.0;
  EXPECT_EQ(f.view.terrain_under_player(), 2);
  f.s().player.y = -33.0;
  EXPECT_EQ(f.view.terrain_under_player(), 1);
  // The feet (30 px lower) would still be in chunk (-1, -1); the centre is not.
  f.s().player.y = 10.0;
  // Chunk (-1, 0) was never delivered, so there is no terrain to report, which is different from
  // terrain 0.
  EXPECT_EQ(f.view.terrain_under_player(), std::nullopt);
}

}  // namespace
}  // namespace morevanth
