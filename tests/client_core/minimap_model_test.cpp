#include "client/view/minimap_model.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace morevanth {
namespace {

using Rgba = std::array<int, 4>;

// A chunk whose tiles are all `fill` except the listed local tiles.
ClientChunk chunk(std::int64_t cx, std::int64_t cy, int fill, std::vector<std::array<int, 3>> tiles = {}) {
  Array flat(CHUNK_TILES, Value(fill));
  for (const auto& [lx, ly, id] : tiles) flat[static_cast<std::size_t>(ly * CHUNK_SIZE + lx)] = Value(id);
  const Value v(flat);
  return ClientChunk(cx, cy, &v, nullptr);
}

// The colour at the centre of the picture block of tile (i, j) relative to the centre tile.
Rgba block_centre(const MiniMapPicture& p, const MiniMapConfig& c, int i, int j) {
  const int x = (i + c.radius_tiles) * c.tile_px + c.tile_px / 2;
  const int y = (c.radius_tiles - j) * c.tile_px + c.tile_px / 2;
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + x) * 4;
  return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]};
}

TEST(MiniMapPicture, NorthIsUpAndColoursFollowTheLayer) {
  constexpr Rgba CLEAR{0, 0, 0, 0};
  constexpr Rgba BLUE{75, 160, 235, 255};
  LoadedChunks chunks;
  // Water at local (3, 10) only: a swap of x and y, or of north and south,
  // puts it somewhere else.
  chunks[ChunkKey{0, 0, 0}] = chunk(0, 0, 2, {{3, 10, 0}});
  chunks[ChunkKey{0, -1, 0}] = chunk(-1, 0, 0);  // all water west of x = 0
  MiniMapPicture pic;
  build_minimap_picture(chunks, 0, 0, 0, MINIMAP_NORMAL, false, pic);
  ASSERT_EQ(pic.width, 49 * 4);
  ASSERT_EQ(pic.height, 49 * 4);
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, 3, 10), BLUE);
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, 10, 3), CLEAR);
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, 3, -10), CLEAR);  // not loaded
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, -1, 5), BLUE);
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, -16, 15), BLUE);
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, -17, 5), CLEAR);  // chunk -2 not loaded
  // Each tile's block keeps a transparent one-pixel rim.
  const int x0 = (3 + 24) * 4;
  const int y0 = (24 - 10) * 4;
  EXPECT_EQ(pic.rgba[(static_cast<std::size_t>(y0) * pic.width + x0) * 4 + 3], 0);
  EXPECT_EQ(pic.rgba[(static_cast<std::size_t>(y0 + 1) * pic.width + x0 + 1) * 4 + 3], 255);

  build_minimap_picture(chunks, 0, 0, 0, MINIMAP_NORMAL, true, pic);
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, 3, 10), (Rgba{95, 235, 135, 255}));

  // Underground: rock is terrain 1, unloaded ground is dark grey, not transparent.
  LoadedChunks cave;
  cave[ChunkKey{1, 0, 0}] = chunk(0, 0, 0, {{5, 1, 1}});
  build_minimap_picture(cave, 1, 0, 0, MINIMAP_NORMAL, false, pic);
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, 5, 1), (Rgba{45, 45, 52, 255}));
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, 0, 0), (Rgba{85, 85, 95, 255}));
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, -3, 0), (Rgba{30, 30, 36, 255}));
  // A chunk of the other layer never shows.
  build_minimap_picture(chunks, 1, 0, 0, MINIMAP_NORMAL, false, pic);
  EXPECT_EQ(block_centre(pic, MINIMAP_NORMAL, 3, 10), (Rgba{30, 30, 36, 255}));
}

TEST(MiniMapModel, RebuildsOnlyWhenTheTileTheLayerOrTheChunkCountChanges) {
  GameViewState state;
  state.player.x = 16;
  state.player.y = 16;
  MiniMapModel model;
  EXPECT_TRUE(model.update(state));  // the first call builds
  int rebuilds = 0;
  for (int i = 0; i < 30; ++i) rebuilds += model.update(state) ? 1 : 0;
  EXPECT_EQ(rebuilds, 0) << "standing still with no new chunks";

  state.player.x = 16 + 32;  // one tile east
  rebuilds = 0;
  for (int i = 0; i < 6; ++i) rebuilds += model.update(state) ? 1 : 0;
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(model.picture().center_x, 1);

  state.chunks.loaded_chunks[ChunkKey{0, 0, 0}] = chunk(0, 0, 1);
  rebuilds = 0;
  for (int i = 0; i < 6; ++i) rebuilds += model.update(state) ? 1 : 0;
  EXPECT_EQ(rebuilds, 1);

  // Expanding rebuilds at once at the larger tile size.
  state.panels.minimap_expanded = true;
  EXPECT_TRUE(model.update(state));
  EXPECT_EQ(model.picture().width, 49 * 8);
}

TEST(MiniMapModel, PanelPlacementAndClicks) {
  MiniMapModel model;
  PanelState panels;
  const MiniMapRect normal = model.panel_rect(1280, 720);
  EXPECT_EQ(normal.left, 1280 - 196 - 16);
  EXPECT_EQ(normal.bottom, 720 - 196 - 16);

  EXPECT_FALSE(model.on_mouse_press(100, 100, 1, 1280, 720, panels)) << "outside the panel";
  EXPECT_FALSE(model.on_mouse_press(1100, 600, 3, 1280, 720, panels)) << "right button";
  EXPECT_FALSE(panels.minimap_expanded);
  EXPECT_TRUE(model.on_mouse_press(normal.left, normal.bottom, 1, 1280, 720, panels)) << "edge counts";
  EXPECT_TRUE(panels.minimap_expanded);
  const MiniMapRect big = model.panel_rect(1280, 720);
  EXPECT_EQ(big.left, (1280 - 520) / 2);
  EXPECT_EQ(big.bottom, (720 - 520) / 2);
  // Expanded, any click only collapses it.
  EXPECT_TRUE(model.on_mouse_press(5, 5, 1, 1280, 720, panels));
  EXPECT_FALSE(panels.minimap_expanded);
}

}  // namespace
}  // namespace morevanth
