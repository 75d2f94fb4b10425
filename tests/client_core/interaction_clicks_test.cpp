// The left button by hotbar item (building drags, hammer removal, furniture
// placement and turning, consumables) and the placement statuses behind them.
#include <gtest/gtest.h>

#include "interaction_fixture.h"

namespace morevanth::testing {
namespace {

// A loaded chunk (0, 0) of the surface with a wall at tile (lx, ly) and a floor at (fx, fy).
void load_chunk_with(GameViewState& s, std::pair<int, int> wall,
                     std::optional<std::pair<int, int>> floor = {}) {
  // Tiles lie row by row, so (lx, ly) is at ly * CHUNK_SIZE + lx; in each pair first is the column
  // and second the row.
  Array walls(CHUNK_TILES, Value(0));
  Array floors(CHUNK_TILES, Value(0));
  walls[wall.second * CHUNK_SIZE + wall.first] = Value(1);
  if (floor) floors[floor->second * CHUNK_SIZE + floor->first] = Value(1);
  ClientChunk chunk(0, 0, nullptr, nullptr);
  // The setters take pointers, so the arrays need named values that live through the calls.
  const Value w(std::move(walls)), fl(std::move(floors));
  chunk.set_wall_tiles(&w);
  chunk.set_floor_tiles(&fl);
  s.chunks.loaded_chunks[ChunkKey{0, 0, 0}] = chunk;
}

TEST(BuildingDrag, FiveTilesInAFifthOfASecondPlaceOnePerIntervalNeverTheSameTileTwice) {
  InteractionFixture f(150, 300);  // feet at (150, 270), 130 px below the dragged row
  f.hold("building_brick_wall", 50);
  const double start = f.mono;
  // Sets the fixture's clock and passes the same time on, so the placement interval depends only
  // on the times written here.
  const auto move = [&](double t, double x) {
    f.mono = start + t;
    f.ctl.mouse_moved(f.view, {x, 400}, f.mono);
  };
  f.ctl.left_press(f.view, {100, 400}, f.mono);  // tile 3
  // The mouse sweeps x 110 -> 260 (tiles 3 to 8) in 0.2 s, a motion every 12.5 ms.
  for (int i = 1; i <= 16; ++i) move(i * 0.0125, 100.0 + i * 10.0);
  move(0.25, 210);  // back to tile 6, the last one placed
  move(0.30, 230);  // tile 7
  f.ctl.left_release(f.view);
  // x 300 is tile 9, which has had no placement, and the interval is long over. Only the release
  // can hold this one back.
  move(1.0, 300);  // after the release: nothing
  std::vector<double> xs;
  for (const Map& m : f.requests.actions) {
    ASSERT_EQ(m.get_str("type"), "place_tile");
    EXPECT_EQ(m.get_str("tile_type"), "wall");
    EXPECT_EQ(m.get_str("item_id"), "building_brick_wall");
    xs.push_back(m.get_number("x"));
  }
  // Tile 3 at 0 s, 5 at 0.075 s, 6 at 0.15 s; 4, 7 and 8 came too soon after
  // a placement, the return to 6 repeats it; 7 once the mouse comes back later.
  EXPECT_EQ(xs, (std::vector<double>{112, 176, 208, 240}));
}

TEST(BuildingDrag, PlacementNeedsAValidStatus) {
  struct Case {
    const char* item;
    // The requests carry tile centres, not mouse positions: tile 3 gives 3 * 32 + 16 = 112.
    WorldPoint at;
    bool sent;
  };
  // Feet at (0, -30): the own tile (0, -1) has its centre at (16, -16).
  for (const Case c :
       {Case{"building_brick_wall", {5, -20}, false}, Case{"building_scrap_floor", {5, -20}, true},
        Case{"building_scrap_floor", {150, -20}, true}, Case{"building_scrap_floor", {230, -20}, false},
        Case{"building_scrap_door", {150, -20}, false}}) {
    SCOPED_TRACE(::testing::Message() << c.item << " at " << c.at.x);
    // A fresh fixture for each case, so no drag or last placed tile carries over from the one
    // before.
    InteractionFixture f;
    f.hold(c.item, 5);
    f.ctl.left_press(f.view, c.at, f.mono);
    EXPECT_EQ(f.count("place_tile"), c.sent ? 1U : 0U);
  }
}

TEST(PlacementStatus, DrillDistancesAreMeasuredFromTheFeet) {
  InteractionFixture f;  // feet at (0, -30)
  PlacementRules rules;
  // Both limits belong to the valid range: 40 and 100 px pass, 39 is blocked and 101 is too far.
  // dy is added to the feet's -30, so measuring from the player's own position would shift every
  // result.
  for (const auto& [dy, status] : std::vector<std::pair<double, PlaceStatus>>{{39, PlaceStatus::kBlocked},
                                                                              {40, PlaceStatus::kValid},
                                                                              {100, PlaceStatus::kValid},
                                                                              {101, PlaceStatus::kTooFar}}) {
    SCOPED_TRACE(dy);
    EXPECT_EQ(rules.drill(f.s(), {0, -30 + dy}), status);
  }
  // The target is 60 px from the feet, which is valid on the surface, so the refusal comes from
  // the layer alone.
  f.s().connection.layer_id = 1;
  EXPECT_EQ(rules.drill(f.s(), {0, 30}), PlaceStatus::kBlocked);
}

TEST(PlacementStatus, DrillKeepsClearOfOpaquePicturesAndOtherHoles) {
  // A 64 x 64 crystal whose opaque part is its middle 32 x 32.
  ResourceArtInfo crystal;
  crystal.width = crystal.height = 64;
  // Everything starts transparent and only rows and columns 16 to 47 are made opaque, which leaves
  // a clear margin of 16 px on each side.
  crystal.alpha.assign(64 * 64, 0);
  for (int row = 16; row < 48; ++row) {
    for (int col = 16; col < 48; ++col) crystal.alpha[row * 64 + col] = 200;
  }
  // Target (50, -30): the hole square spans x 18..82.
  struct Case {
    const char* name;
    Array entities;
    PlaceStatus expected;
  };
  // At x 98 the opaque part begins at 98 - 16 = 82, right on the square's edge, and touching
  // already blocks. At 99 it begins at 83 and only the margin overlaps. Two holes need a full 64
  // px between their centres, so 63 is refused.
  const std::vector<Case> cases = {
      {"opaque box touching by one edge", {resource(1, 98, -30, "toxic_crystal")}, PlaceStatus::kBlocked},
      {"only the transparent margin over the square",
       {resource(1, 99, -30, "toxic_crystal")},
       PlaceStatus::kValid},
      {"a hole closer than the hole picture", {hole(2, 50 + 63, -30)}, PlaceStatus::kBlocked},
      {"a hole one picture away", {hole(2, 50 + 64, -30)}, PlaceStatus::kValid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InteractionFixture f;
    f.s().resource_art.set("toxic_crystal", 1, crystal);
    f.world(c.entities);
    PlacementRules rules;
    EXPECT_EQ(rules.drill(f.s(), {50, -30}), c.expected);
  }
}

TEST(PlacementStatus, BuildingOnLoadedTilesAndRemoval) {
  InteractionFixture f(0, 100);  // feet at (0, 70)
  load_chunk_with(f.s(), {3, 2}, std::pair{4, 2});
  PlacementRules rules;
  // These are tile centres: the wall on tile (3, 2), the floor on (4, 2) and nothing on (5, 2).
  const WorldPoint wall{3 * 32 + 16, 2 * 32 + 16}, floor{4 * 32 + 16, 2 * 32 + 16}, empty{5 * 32 + 16, 80};
  // Walls and floors are kept apart, so a tile refuses only a second one of the same kind, while a
  // door is refused on the bare floor.
  EXPECT_EQ(rules.building(f.s(), wall, "wall"), PlaceStatus::kBlocked);
  EXPECT_EQ(rules.building(f.s(), wall, "floor"), PlaceStatus::kValid);  // a floor under a wall
  EXPECT_EQ(rules.building(f.s(), floor, "floor"), PlaceStatus::kBlocked);
  EXPECT_EQ(rules.building(f.s(), floor, "wall"), PlaceStatus::kValid);
  EXPECT_EQ(rules.building(f.s(), floor, "door"), PlaceStatus::kBlocked);
  EXPECT_EQ(rules.removal(f.s(), wall), PlaceStatus::kValid);
  EXPECT_EQ(rules.removal(f.s(), floor), PlaceStatus::kValid);
  // Removal needs a wall or a floor that the client knows of. Distance gets its own answer, so the
  // player can be told why it failed.
  EXPECT_EQ(rules.removal(f.s(), empty), PlaceStatus::kBlocked);
  EXPECT_EQ(rules.removal(f.s(), {-100, 80}), PlaceStatus::kBlocked);  // chunk (-1, 0) not loaded
  EXPECT_EQ(rules.removal(f.s(), {250, 70}), PlaceStatus::kTooFar);
}

// Furniture on the tile wins over the tile itself, then the known wall or floor is named. When the
// client finds neither, "auto" is sent and the kind is left open.
TEST(HammerRemoval, FurnitureFirstThenWallFloorOrAuto) {
  InteractionFixture f(0, 100);  // feet at (0, 70)
  load_chunk_with(f.s(), {3, 2}, std::pair{4, 2});
  f.world({furniture(9, 5 * 32 + 16 + 15, 80, "furniture_chest")});
  f.hold("tool_scrap_hammer");
  // Tiles 3 (wall), 4 (floor), 1 (empty), 5 (the chest 15 px off its centre),
  // -2 (chunk not loaded) and 9 (304 px away: out of reach).
  for (const WorldPoint at :
       {WorldPoint{3 * 32 + 5, 70}, WorldPoint{4 * 32 + 5, 70}, WorldPoint{1 * 32 + 5, 70},
        WorldPoint{5 * 32 + 5, 70}, WorldPoint{-40, 70}, WorldPoint{300, 70}}) {
    // All six presses carry the same time and five of them are sent, so the interval of a drag
    // does not hold back separate clicks. The release in between ends each press before the next.
    f.ctl.left_press(f.view, at, f.mono);
    f.ctl.left_release(f.view);
  }
  std::vector<std::string> got;
  for (const Map& m : f.requests.actions) {
    got.push_back(m.get_str("type") + " " + m.get_str("tile_type") + " " +
                  std::to_string(static_cast<int>(m.get_number("x"))));
  }
  // Five results for six presses, as the one out of reach sends nothing. The furniture request has
  // no tile_type, hence the double space, and its x is the tile centre 176, not the chest's own
  // 191. For x -40 the tile is rounded down to -2, so -2 * 32 + 16 = -48; cutting towards zero
  // would give tile -1.
  EXPECT_EQ(got,
            (std::vector<std::string>{"remove_tile wall 112", "remove_tile floor 144", "remove_tile auto 48",
                                      "remove_furniture  176", "remove_tile auto -48"}));
  EXPECT_EQ(f.requests.actions[0].get_str("item_id"), "tool_scrap_hammer");
}

TEST(FurniturePlacement, SendsTheCurrentFacingWhenTheTileIsFree) {
  InteractionFixture f;
  f.hold("furniture_chest", 2);
  f.s().interaction.furniture_direction = "W";
  // The chest stands 15 px off the tile's centre and must still count as occupying it.
  f.world({furniture(9, 112 + 15, -16, "furniture_chest")});
  f.ctl.left_press(f.view, {100, -20}, f.mono);  // tile centre (112, -16): blocked by the chest
  f.ctl.left_press(f.view, {70, -20}, f.mono);   // (80, -16)
  // One request from two presses shows that the blocked one sent nothing. The facing is the one
  // set beforehand, not a default.
  ASSERT_EQ(f.requests.action_types(), std::vector<std::string>{"place_furniture"});
  EXPECT_EQ(f.requests.actions[0].get_str("direction"), "W");
  EXPECT_EQ(f.requests.actions[0].get_str("item_id"), "furniture_chest");
  EXPECT_DOUBLE_EQ(f.requests.actions[0].get_number("x"), 80);
}

TEST(FurnitureRotation, TurnsThroughTheConfiguredFacingsAndWraps) {
  struct Case {
    const char* from;
    const char* to;
  };
  // The facings are stepped through in their listed order, so W, the last, wraps to S. A facing
  // that is not in the list, like X, starts again at the first.
  for (const Case c : {Case{"S", "E"}, Case{"N", "W"}, Case{"W", "S"}, Case{"X", "S"}}) {
    SCOPED_TRACE(c.from);
    InteractionFixture f;
    // Setting the facings here keeps the test independent of the furniture files on disk.
    f.ctl.furniture_configs().set("furniture_chest", FurnitureConfig{{"S", "E", "N", "W"}, 0.0, 1.0});
    f.hold("furniture_chest");
    f.s().interaction.furniture_direction = c.from;
    EXPECT_TRUE(f.ctl.rotate_furniture(f.view));
    EXPECT_EQ(f.s().interaction.furniture_direction, c.to);
  }
}

TEST(FurnitureRotation, NothingWithoutFurnitureInHandOrWithoutFacings) {
  InteractionFixture f;
  f.ctl.furniture_configs().set("furniture_smelter", FurnitureConfig{});
  // Three different reasons for the same answer: the axe is not furniture, the smelter is known
  // but lists no facings, and the workbench has not been given any configuration here. The facing
  // must stay at its default S each time.
  for (const char* item : {"tool_scrap_axe", "furniture_smelter", "furniture_workbench"}) {
    SCOPED_TRACE(item);
    f.hold(item);
    EXPECT_FALSE(f.ctl.rotate_furniture(f.view));
    EXPECT_EQ(f.s().interaction.furniture_direction, "S");
  }
}

TEST(FurnitureConfig, ReadsTheShippedChestByItsItemId) {
  // Reads the real asset folder, so a change to the chest's files shows up here. The order of the
  // list matters, as turning steps through it.
  FurnitureConfigs configs(std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets/building/furniture");
  const FurnitureConfig* chest = configs.find("furniture_chest");
  // Stops the test before the pointer is used; find() returns null for an item it has no
  // configuration for.
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->directions, (std::vector<std::string>{"S", "E", "N", "W"}));
  EXPECT_EQ(configs.find("furniture_workbench"), nullptr);  // no art mapping
}

TEST(Consumables, CannedFoodIsRefusedOnAFullStomach) {
  struct Case {
    const char* item;
    double hunger;
    bool used;
  };
  // Only a completely full stomach refuses food, as 99 of 100 is enough to eat. The health pack
  // does not look at hunger at all.
  for (const Case c :
       {Case{"consumable_scrap_canned_food", 100, false}, Case{"consumable_scrap_canned_food", 99, true},
        Case{"consumable_health_pack", 100, true}}) {
    SCOPED_TRACE(::testing::Message() << c.item << " " << c.hunger);
    InteractionFixture f;
    f.hold(c.item, 3);
    f.s().player.hunger = c.hunger;
    f.s().player.max_hunger = 100;
    f.ctl.left_press(f.view, {50, 50}, f.mono);
    EXPECT_EQ(f.count("use_item"), c.used ? 1U : 0U);
    // The drinking action goes with the request, so a refused item plays nothing either.
    EXPECT_EQ(f.effects.count("play_local_action drinking"), c.used ? 1U : 0U);
    // Used or refused, the press is not left marked as held down.
    EXPECT_FALSE(f.s().input.mouse_pressed);
  }
}

TEST(Consumables, TheInteractKeyUsesOnlyAHoveredMainSlot) {
  struct Case {
    const char* source;
    Value slot;
    bool used;
  };
  // Slot 3 holds the health pack in the main inventory, so the same number under "equip" or
  // "chest" must not use it. Slot 40 has no stack here, and slot 0 holds the axe.
  const std::vector<Case> cases = {{"main", Value(3), true},
                                   {"main", Value(40), false},
                                   {"main", Value(0), false},  // a tool, not a consumable
                                   {"equip", Value(3), false},
                                   {"chest", Value(3), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source);
    InteractionFixture f;
    f.apply(inventory_update(
        inventory_map({{0, stack("tool_scrap_axe", 1)}, {3, stack("consumable_health_pack", 2)}})));
    f.s().panels.overlay_visible = true;
    f.s().panels.hovered_slot = PanelSlotRef{c.source, c.slot};
    EXPECT_EQ(f.ctl.consume_hovered(f.view), c.used);
    if (c.used) {
      // The return value alone is not enough: the request must go out exactly once and name the
      // hovered slot.
      ASSERT_EQ(f.requests.action_types(), std::vector<std::string>{"use_item"});
      EXPECT_EQ(f.requests.actions[0].get_int("slot"), 3);
    } else {
      EXPECT_TRUE(f.requests.actions.empty());
    }
  }
}

}  // namespace
}  // namespace morevanth::testing
