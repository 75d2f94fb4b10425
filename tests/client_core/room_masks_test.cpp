#include "client/view/room_masks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/view/game_view_state.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

// A picture of buildings, top row first: 'W' wall, 'F' floor, 'P' floor with
// the player on it, 'p' the player on bare ground, anything else nothing. The
// bounds are exactly the picture; its bottom-left tile is world tile (0, 0).
struct Scene {
  BuildingGrid grid{TileBounds{}};
  std::int64_t player_tx = -100, player_ty = -100;
};

Scene scene(const std::vector<std::string>& rows) {
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(rows.front().size());
  Scene s{BuildingGrid(TileBounds{0, 0, w, h})};
  for (int r = 0; r < h; ++r) {
    const int ty = h - 1 - r;
    for (int tx = 0; tx < w; ++tx) {
      const char c = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(tx)];
      s.grid.set(tx, ty, c == 'F' || c == 'P', c == 'W');
      if (c == 'P' || c == 'p') {
        s.player_tx = tx;
        s.player_ty = ty;
      }
    }
  }
  return s;
}

// A mask drawn the same way: '#' set, '.' clear; "absent" when it is absent.
std::vector<std::string> picture(const RoomMasks& m, const std::vector<std::uint8_t>& mask) {
  if (mask.empty()) return {"absent"};
  std::vector<std::string> rows;
  for (int j = m.bounds.height - 1; j >= 0; --j) {
    std::string row;
    for (int i = 0; i < m.bounds.width; ++i) {
      row += mask[static_cast<std::size_t>(j * m.bounds.width + i)] == 255 ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

const std::vector<std::string> kNone = {".......", ".......", ".......", ".......",
                                        ".......", ".......", "......."};

TEST(RoomMasks, RingCasesGiveTheirFourMasks) {
  struct Case {
    const char* name;
    std::vector<std::string> buildings;
    std::vector<std::string> room, wall, dark_floor, dark_wall;
  };
  const Case cases[] = {
      {"closed ring, player outside",
       {".......", ".WWWWW.", ".WFFFW.", ".WFFFW.", ".WFFFW.", ".WWWWW.", "p......"},
       {"absent"},
       {".......", ".......", ".......", ".......", "..###..", ".......", "......."},
       {".......", ".......", "..###..", "..###..", ".......", ".......", "......."},
       {".......", "..###..", ".......", ".......", ".......", ".......", "......."}},
      {"closed ring, player inside",
       {".......", ".WWWWW.", ".WFFFW.", ".WFPFW.", ".WFFFW.", ".WWWWW.", "......."},
       {".......", "..###..", "..###..", "..###..", "..###..", ".......", "......."},
       {".......", ".......", ".......", ".......", "..###..", ".......", "......."},
       {".......", ".......", "..###..", "..###..", ".......", ".......", "......."},
       {".......", "..###..", ".......", ".......", ".......", ".......", "......."}},
      {"east wall opened: nothing is enclosed",
       {".......", ".WWWWW.", ".WFFFW.", ".WFP...", ".WFFFW.", ".WWWWW.", "......."},
       {"absent"},
       kNone,
       kNone,
       kNone},
      {"only a diagonal opening at a corner: still enclosed",
       {".......", ".WWWW..", ".WFFFW.", ".WFPFW.", ".WFFFW.", ".WWWWW.", "......."},
       {".......", "..###..", "..###..", "..###..", "..###..", ".......", "......."},
       {".......", ".......", ".......", ".......", "..###..", ".......", "......."},
       {".......", ".......", "..###..", "..###..", ".......", ".......", "......."},
       {".......", "..###..", ".......", ".......", ".......", ".......", "......."}},
      {"a room cut by the bounds counts as outside",
       {"WWWWW..", "FFFFW..", "FPFFW..", "FFFFW..", "WWWWW..", ".......", "......."},
       {"absent"},
       kNone,
       kNone,
       kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scene s = scene(c.buildings);
    const RoomMasks m = compute_room_masks(s.grid, s.player_tx, s.player_ty);
    EXPECT_EQ(picture(m, m.room), c.room);
    EXPECT_EQ(picture(m, m.wall), c.wall);
    EXPECT_EQ(picture(m, m.dark_floor), c.dark_floor);
    EXPECT_EQ(picture(m, m.dark_wall), c.dark_wall);
  }
}

TEST(RoomMasks, NoWallInTheBoundsLeavesEveryMaskAbsent) {
  const Scene s = scene({"....", ".FF.", ".FP.", "...."});
  const RoomMasks m = compute_room_masks(s.grid, s.player_tx, s.player_ty);
  EXPECT_FALSE(m.any());
}

TEST(RoomMasks, UnderRoofCoversDarkFloorsAndTheInnerWallFaces) {
  const Scene s = scene({".......", ".WWWWW.", ".WFFFW.", ".WFFFW.", ".WFFFW.", ".WWWWW.", "......."});
  const RoomMasks m = compute_room_masks(s.grid, -5, -5);
  EXPECT_TRUE(m.under_roof(3, 4));   // a dark floor tile
  EXPECT_TRUE(m.under_roof(3, 5));   // the north wall looking into the room
  EXPECT_TRUE(m.under_roof(3, 6));   // its face rising into the tile above
  EXPECT_FALSE(m.under_roof(3, 2));  // the bottom row stands on the south wall
  EXPECT_FALSE(m.under_roof(0, 0));
  EXPECT_FALSE(m.under_roof(99, 99));
}

// The darkness rectangles cover exactly the dark tiles and the wall faces'
// band above them, each point at most once (an overlap would darken twice).
TEST(RoomMasks, DarknessRectanglesCoverTheDarkTilesAndTheWallFaceBandOnce) {
  const std::vector<std::vector<std::string>> scenes = {
      {".......", ".WWWWW.", ".WFFFW.", ".WFFFW.", ".WFFFW.", ".WWWWW.", "......."},
      {"WWWW", "WFFW", "WWWW"},
      {"........", ".WWW.WW.", ".WFFFFW.", ".WWWWWW.", "........"},  // a gap: nothing dark
  };
  for (std::size_t n = 0; n < scenes.size(); ++n) {
    SCOPED_TRACE(n);
    const Scene s = scene(scenes[n]);
    const RoomMasks m = compute_room_masks(s.grid, -5, -5);
    const std::vector<DarkRect> rects = darkness_rects(m);
    const auto dark_tile = [&](std::int64_t tx, std::int64_t ty) {
      return m.at(m.dark_floor, tx, ty) != 0 || m.at(m.dark_wall, tx, ty) != 0;
    };
    int dark_points = 0;
    for (std::int64_t ty = -2; ty <= m.bounds.height + 2; ++ty) {
      for (std::int64_t tx = -2; tx <= m.bounds.width + 2; ++tx) {
        for (const float dy : {0.5F, 17.5F, 18.5F, 31.5F}) {
          const float x = static_cast<float>(tx * TILE_SIZE) + 16.0F,
                      y = static_cast<float>(ty * TILE_SIZE) + dy;
          const bool expected =
              dark_tile(tx, ty) || (dy < WALL_FACE_BAND_PX && m.at(m.dark_wall, tx, ty - 1) != 0);
          int hits = 0;
          for (const DarkRect& r : rects)
            hits += (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) ? 1 : 0;
          EXPECT_EQ(hits, expected ? 1 : 0) << "tile " << tx << "," << ty << " +" << dy;
          dark_points += expected ? 1 : 0;
        }
      }
    }
    EXPECT_EQ(dark_points == 0, rects.empty());
    // Runs along a row are one rectangle: no two touch end to end.
    for (const DarkRect& a : rects) {
      for (const DarkRect& b : rects) {
        EXPECT_FALSE(a.y == b.y && a.h == b.h && a.x + a.w == b.x) << a.x << "," << a.y;
      }
    }
  }
}

TEST(RoomMasks, BoundsWidenTheViewAndAreCutTo160Tiles) {
  // 1280 x 720 at zoom 1 around (0, 0): tiles -20..20 and -12..11, plus 16 each side.
  const TileBounds normal = room_mask_bounds({-640, 640, -360, 360}, 0, 0);
  EXPECT_EQ(normal, (TileBounds{-36, -28, 73, 56}));
  // Zoomed far out the width would exceed 160: 160 tiles from 80 before the player.
  const TileBounds wide = room_mask_bounds({-4000, 4000, -100, 100}, 7, 0);
  EXPECT_EQ(wide.min_x, 7 - 80);
  EXPECT_EQ(wide.width, 160);
  EXPECT_EQ(wide.min_y, -20);  // tiles -4..3 widened to -20..19
  EXPECT_EQ(wide.height, 40);
}

// update_room_masks over the view state: when it recomputes, when it waits.
class RoomMaskUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    state.world.world_has_walls = true;
    state.world.room_mask_dirty = true;
    put_ring(0);
  }
  // A 5 x 5 ring in chunk (0, 0) of `layer` whose lower-left corner is tile (2, 2).
  void put_ring(std::int64_t layer) {
    Array flat(256, Value(0));
    Array floor(256, Value(0));
    for (int y = 2; y <= 6; ++y) {
      for (int x = 2; x <= 6; ++x) {
        const bool edge = x == 2 || x == 6 || y == 2 || y == 6;
        (edge ? flat : floor)[static_cast<std::size_t>(y * 16 + x)] = Value(1);
      }
    }
    const Value tiles(Array(256, Value(1)));
    ClientChunk chunk(0, 0, &tiles, nullptr);
    const Value walls(flat), floors(floor);
    chunk.set_wall_tiles(&walls);
    chunk.set_floor_tiles(&floors);
    state.chunks.loaded_chunks.insert_or_assign(ChunkKey{layer, 0, 0}, chunk);
  }
  void stand_on(int tx, int ty) {
    state.player.x = tx * 32 + 16;
    state.player.y = ty * 32 + 16;
  }
  bool update(double now) { return update_room_masks(state, view, now); }

  GameViewState state;
  WorldRect view{-200, 400, -200, 400};
};

TEST_F(RoomMaskUpdate, ComputesOnceThenWaitsForAReason) {
  stand_on(4, 4);  // inside the ring
  EXPECT_TRUE(update(10.0));
  EXPECT_FALSE(state.world.room_mask_dirty);
  const auto& masks = state.room_masks.masks;
  ASSERT_FALSE(masks.room.empty());
  EXPECT_EQ(masks.at(masks.room, 4, 4), 255);
  EXPECT_EQ(masks.at(masks.dark_floor, 4, 5), 255);
  const auto revision = state.room_masks.revision;

  // Dirty again, but the player stays on the same tile within 0.1 s: wait.
  state.world.room_mask_dirty = true;
  EXPECT_FALSE(update(10.05));
  EXPECT_TRUE(state.world.room_mask_dirty);
  // After 0.1 s the dirty flag is honoured; the same picture keeps the revision.
  EXPECT_FALSE(update(10.2));
  EXPECT_FALSE(state.world.room_mask_dirty);
  EXPECT_EQ(state.room_masks.revision, revision);

  // Not dirty, same bounds, another tile: nothing to do.
  stand_on(3, 3);
  EXPECT_FALSE(update(11.0));
  EXPECT_EQ(state.room_masks.last_time, 10.2);

  // The view moving past the last bounds recomputes: now the player is outside.
  stand_on(-40, -40);
  view = {-1500, -1000, -1500, -1000};
  EXPECT_TRUE(update(12.0));  // no wall in the new bounds: the masks go
  EXPECT_FALSE(state.room_masks.masks.any());
}

TEST_F(RoomMaskUpdate, LayerChangeLowGpuAndEmptyWorldDropTheMasks) {
  stand_on(4, 4);
  ASSERT_TRUE(update(1.0));
  ASSERT_TRUE(state.room_masks.masks.any());

  // Another layer without buildings: the wall mask goes with the rest.
  state.connection.layer_id = 1;
  EXPECT_TRUE(update(1.01));
  EXPECT_FALSE(state.room_masks.masks.any());
  EXPECT_TRUE(state.room_masks.masks.wall.empty());

  state.connection.layer_id = 0;
  EXPECT_TRUE(update(2.0));
  EXPECT_TRUE(state.room_masks.masks.any());

  state.environment.low_gpu_mode = true;
  EXPECT_TRUE(update(3.0));
  EXPECT_FALSE(state.room_masks.masks.any());
  state.environment.low_gpu_mode = false;

  state.world.room_mask_dirty = true;
  EXPECT_TRUE(update(4.0));
  state.chunks.loaded_chunks.clear();
  EXPECT_TRUE(update(5.0));
  EXPECT_FALSE(state.room_masks.masks.any());
}

TEST_F(RoomMaskUpdate, NothingHappensBeforeAWallArrived) {
  state.world.world_has_walls = false;
  stand_on(4, 4);
  EXPECT_FALSE(update(1.0));
  EXPECT_FALSE(state.room_masks.masks.any());
  EXPECT_EQ(state.room_masks.revision, 0u);
}

}  // namespace
}  // namespace morevanth
