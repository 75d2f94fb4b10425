/*
 * Checks placing and removing walls and floors through the request maps that the rules take. Each
 * test puts a player in range, sends requests, then reads the chunk grids, the inventory and the
 * recorded events, because a refused request must leave all three alone. Work may finish through
 * the event loop, so the helpers run it before anything is checked. Chunks -1 and 0 on both axes
 * are loaded up front; the last test relies on chunk (1, 0) not being among them.
 */
#include "server/rules/building.h"

#include <gtest/gtest.h>

#include "rules2/rules2_support.h"

namespace morevanth::rules2 {
namespace {

class Building : public RulesTest {
 protected:
  void SetUp() override {
    for (int cx = -1; cx <= 0; ++cx) {
      for (int cy = -1; cy <= 0; ++cy) load_chunk(cx, cy);
    }
  }
  int wall_at(int tx, int ty) const { return value(tx, ty, true); }
  int floor_at(int tx, int ty) const { return value(tx, ty, false); }
  // Reads one grid cell, with 0 for a grid that has never been filled. The chunk must already be
  // loaded. The index is the distance from the chunk's first tile, so negative tiles work too:
  // with 16 tiles to a chunk, tile -1 is index 15 of chunk -1.
  int value(int tx, int ty, bool wall) const {
    const auto chunk = world.get_chunk(static_cast<int>(floor_div(tx, CHUNK_SIZE)),
                                       static_cast<int>(floor_div(ty, CHUNK_SIZE)));
    const auto& grid = wall ? chunk->wall_tiles : chunk->floor_tiles;
    if (grid.empty()) return 0;
    return grid[static_cast<std::size_t>(ty - floor_div(ty, CHUNK_SIZE) * CHUNK_SIZE)]
               [static_cast<std::size_t>(tx - floor_div(tx, CHUNK_SIZE) * CHUNK_SIZE)];
  }
  // Takes world pixels, not tile numbers; a point anywhere inside a tile selects it, so (10, 10)
  // means tile (0, 0).
  static Map tile(double x, double y, const char* type, const char* item) {
    return Map{{field::WORLD_X, x}, {field::WORLD_Y, y}, {field::TILE_TYPE, type}, {field::ITEM_ID, item}};
  }
  void place(Player& p, const Map& req) {
    place_tile(ctx, ground.probes(), p, req);
    loop.run_ready();
  }
  void remove(Player& p, const Map& req) {
    remove_tile(ctx, p, req);
    loop.run_ready();
  }
};

TEST_F(Building, WallOnTheOwnTileIsRefusedAFloorIsAccepted) {
  // Feet at (16, 16): the centre of tile (0, 0).
  Player& p = add_player(16, 46);
  p.inventory.add_item("building_brick_wall", 5);
  p.inventory.add_item("building_scrap_floor", 5);
  place(p, tile(10, 10, "wall", "building_brick_wall"));
  EXPECT_EQ(wall_at(0, 0), 0);
  EXPECT_EQ(p.inventory.count_item("building_brick_wall"), 5);
  EXPECT_TRUE(events.chunks.empty());

  place(p, tile(10, 10, "floor", "building_scrap_floor"));
  EXPECT_EQ(floor_at(0, 0), 1);
  EXPECT_EQ(p.inventory.count_item("building_scrap_floor"), 4);
  ASSERT_EQ(events.chunks.size(), 1u);
  EXPECT_EQ(events.chunks[0], (ChunkKey{0, 0, 0}));
  EXPECT_EQ(events.inventory_changes.size(), 1u);
}

TEST_F(Building, PlacingRangeIsMeasuredFromTheFeet) {
  struct Case {
    double feet_distance;
    bool placed;
  };
  // Both limits are inclusive: a wall can go 40 to 280 px from the feet to the tile's centre, and
  // one pixel beyond either end is refused.
  const Case cases[] = {{280, true}, {281, false}, {40, true}, {39, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feet_distance);
    // Tile (0, 0) centred at (16, 16); feet straight below it.
    Player& p = add_player(16, 16 - c.feet_distance + PLAYER_FEET_OFFSET_Y);
    p.inventory.add_item("building_brick_wall", 1);
    place(p, tile(16, 16, "wall", "building_brick_wall"));
    EXPECT_EQ(wall_at(0, 0), c.placed ? 1 : 0);
    EXPECT_EQ(p.inventory.count_item("building_brick_wall"), c.placed ? 0 : 1);
    // The cases share one tile, so a placed wall is taken away again; otherwise the next case
    // would be refused for the wrong reason.
    if (c.placed) {
      p.inventory.add_item("tool_scrap_hammer", 1);
      remove(p, tile(16, 16, "wall", "tool_scrap_hammer"));
      ASSERT_EQ(wall_at(0, 0), 0);
    }
  }
}

TEST_F(Building, OccupiedTilesAndBadRequestsConsumeNothing) {
  Player& p = add_player(100, 100);
  p.inventory.add_item("building_brick_wall", 5);
  place(p, tile(-20, -20, "wall", "building_brick_wall"));
  ASSERT_EQ(wall_at(-1, -1), 1);
  // Taken after the one valid placement, so the snapshot holds four walls and any later loss is
  // due to a refused request.
  const Inventory before = p.inventory;
  events.clear();
  const Map refused[] = {
      tile(-20, -20, "wall", "building_brick_wall"),    // wall already there
      tile(-20, -20, "roof", "building_brick_wall"),    // unknown layer
      tile(-20, -20, "wall", "resource_stone"),         // no tile id
      tile(-20, -20, "floor", "building_scrap_floor"),  // not held
      Map{{field::WORLD_X, std::nan("")},
          {field::WORLD_Y, 0.0},
          {field::TILE_TYPE, "wall"},
          {field::ITEM_ID, "building_brick_wall"}},  // not finite
      Map{{field::WORLD_X, "a"}, {field::TILE_TYPE, "wall"}, {field::ITEM_ID, "building_brick_wall"}},
  };
  for (const Map& r : refused) place(p, r);
  EXPECT_EQ(p.inventory, before);
  EXPECT_TRUE(events.chunks.empty());
  EXPECT_TRUE(events.inventory_changes.empty());

  // A floor goes under the existing wall.
  p.inventory.add_item("building_scrap_floor", 1);
  // Walls and floors are kept in separate grids, so a wall does not make the tile occupied for a
  // floor.
  place(p, tile(-20, -20, "floor", "building_scrap_floor"));
  EXPECT_EQ(floor_at(-1, -1), 1);
}

TEST_F(Building, ResourceSamplesBlockTheTile) {
  Player& p = add_player(200, 200);
  // The same request is sent three times and only the resource changes. The final success shows
  // that range and inventory were not what blocked the first two.
  p.inventory.add_item("building_brick_wall", 5);
  // A trunk whose shape reaches 10 px from the centre of tile (2, 2) (centre 80, 80).
  ground.resources.push_back({90, 80, 4.5, 0});
  place(p, tile(80, 80, "wall", "building_brick_wall"));
  EXPECT_EQ(wall_at(2, 2), 0);
  // The diagonal sample, 9.9 px along each axis, is tested too.
  ground.resources = {{80 + 9.9, 80 - 9.9, 0.5, 0}};
  place(p, tile(80, 80, "wall", "building_brick_wall"));
  EXPECT_EQ(wall_at(2, 2), 0);
  // A shape on the other layer does not count.
  ground.resources = {{80, 80, 5, 1}};
  place(p, tile(80, 80, "wall", "building_brick_wall"));
  EXPECT_EQ(wall_at(2, 2), 1);
}

TEST_F(Building, AutoRemovalTakesTheWallFirstThenTheFloor) {
  Player& p = add_player(100, 100);
  p.inventory.add_item("building_brick_wall", 1);
  p.inventory.add_item("building_scrap_floor", 1);
  p.inventory.add_item("tool_scrap_hammer", 1);
  place(p, tile(200, 200, "wall", "building_brick_wall"));
  place(p, tile(200, 200, "floor", "building_scrap_floor"));
  ASSERT_EQ(wall_at(6, 6), 1);
  ASSERT_EQ(floor_at(6, 6), 1);
  // Drops the two placement events, so the counts below cover removals only.
  events.clear();
  // Without a tile type the request acts like "auto": the wall goes and the floor under it stays
  // until the next request.
  remove(p, Map{{field::WORLD_X, 200.0}, {field::WORLD_Y, 200.0}, {field::ITEM_ID, "tool_scrap_hammer"}});
  EXPECT_EQ(wall_at(6, 6), 0);
  EXPECT_EQ(floor_at(6, 6), 1);
  remove(p, tile(200, 200, "auto", "tool_scrap_hammer"));
  EXPECT_EQ(floor_at(6, 6), 0);
  EXPECT_EQ(events.chunks.size(), 2u);
  // Nothing left: no broadcast; the hammer is not worn and nothing comes back.
  remove(p, tile(200, 200, "auto", "tool_scrap_hammer"));
  EXPECT_EQ(events.chunks.size(), 2u);
  EXPECT_EQ(p.inventory.count_item("tool_scrap_hammer"), 1);
  EXPECT_EQ(p.inventory.count_item("building_brick_wall"), 0);
}

TEST_F(Building, RemovalNeedsTheHammer) {
  Player& p = add_player(100, 100);
  p.inventory.add_item("building_brick_wall", 1);
  p.inventory.add_item("tool_scrap_axe", 1);
  place(p, tile(200, 200, "wall", "building_brick_wall"));
  // The axe is held but is the wrong tool, and the hammer is the right tool but not held; neither
  // request may remove the wall.
  remove(p, tile(200, 200, "wall", "tool_scrap_axe"));
  remove(p, tile(200, 200, "wall", "tool_scrap_hammer"));  // not held
  EXPECT_EQ(wall_at(6, 6), 1);
}

TEST_F(Building, UnloadedChunkIsLoadedBeforeThePlacement) {
  Player& p = add_player(600, 100);
  p.inventory.add_item("building_scrap_floor", 1);
  // Tile (17, 3) lies in chunk (1, 0), which SetUp did not load.
  place_tile(ctx, ground.probes(), p, tile(17 * 32 + 5, 3 * 32 + 5, "floor", "building_scrap_floor"));
  // The chunk event is the sign that the placement is done; floor_at may read the chunk only after
  // that.
  ASSERT_TRUE(loop.run_until([&] { return !events.chunks.empty(); }));
  EXPECT_EQ(events.chunks[0], (ChunkKey{0, 1, 0}));
  EXPECT_EQ(floor_at(17, 3), 1);
}

}  // namespace
}  // namespace morevanth::rules2
