// Hazards by biome, damage, deaths and respawns.
#include "server/rules/survival.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "rules1/rules_fixture.h"
#include "server/entities/item_entity.h"
#include "server/rules/water_nearby.h"
#include "shared/constants.h"
#include "shared/messages.h"

namespace morevanth::rules_test {
namespace {

// Sixty of these steps make one second of game time, so a loop of 60 measures a rate per second.
constexpr double kTick = 1.0 / 60.0;

// Land in chunks -1 to 1 around one water tile at (0, 0), so until a test adds more water, the
// distance to water is the distance to the origin.
class ToxicTest : public RulesFixture {
 protected:
  ToxicTest() : RulesFixture(seed_for_biome("toxic_wasteland")) {}
  void SetUp() override {
    ASSERT_EQ(world.generator().biome_id, "toxic_wasteland");
    make_area(0, 1);
    set_tile(0, 0, 0, WATER);  // lower-left corner at the origin
  }
};

TEST_F(ToxicTest, RadiationFollowsTheDistanceToWater) {
  struct Case {
    double x;
    double y;
    int layer;
    double radiation;
    double health_per_second;
  };
  // The surface values fit 30 + 70 * (1 - d / 640), with 30 as the floor: 320 px gives 65 and 64
  // px gives 93. The health loss fits 0.02 per point above 50, so 65 costs 0.3 a second and 93
  // costs 0.86. On layer 1 the water does not count and the floor value remains.
  const Case cases[] = {
      {-320.0, 0.0, 0, 65.0, 0.3}, {0.0, -320.0, 0, 65.0, 0.3}, {-640.0, 0.0, 0, 30.0, 0.0},
      {-700.0, 0.0, 0, 30.0, 0.0}, {-320.0, 0.0, 1, 30.0, 0.0}, {-64.0, 0.0, 0, 93.0, 0.86},
  };
  for (const auto& c : cases) {
    Player& p = add_player(c.x, c.y, c.layer, "p" + std::to_string(c.x));
    // Radiation is set afresh at each step and not summed, so it is compared exactly after 60
    // steps; the health loss does add up and gets a tolerance.
    for (int i = 0; i < 60; ++i) update_environmental_effects(ctx, kTick);
    EXPECT_DOUBLE_EQ(p.radiation, c.radiation) << c.x << ", " << c.y << " layer " << c.layer;
    EXPECT_NEAR(100.0 - p.health, c.health_per_second, 1e-6) << c.x << ", " << c.y;
    EXPECT_DOUBLE_EQ(p.cold, 0.0);
    entities.remove_entity(p.id);
  }
}

TEST_F(ToxicTest, NearestWaterUsesTheTileCornerAndIgnoresUnloadedChunks) {
  // Measured to the tile's lower-left corner: (30, 40) is 50 px from it, though only 8 px from the
  // tile's edge. At -600 the water is still found; at -700 it is out of range and the sentinel
  // comes back.
  EXPECT_DOUBLE_EQ(_find_nearest_water_distance(world, 30.0, 40.0), 50.0);
  EXPECT_DOUBLE_EQ(_find_nearest_water_distance(world, -600.0, 0.0), 600.0);
  EXPECT_DOUBLE_EQ(_find_nearest_water_distance(world, -700.0, 0.0), NO_WATER_DISTANCE);
  EXPECT_DOUBLE_EQ(_find_nearest_water_distance(world, 5000.0, 5000.0), NO_WATER_DISTANCE)
      << "nothing loaded";
}

// The per-player water memory against the full window scan: a walk through a
// table of positions (several in one tile, negative tiles, tile edges, water
// just inside and outside the range) after each kind of terrain change.
TEST_F(ToxicTest, WaterMemoryGivesExactlyTheFullScansResult) {
  set_tile(-3, 2, 0, WATER);
  set_tile(12, -9, 0, WATER);
  set_tile(17, 17, 0, WATER);  // chunk (1, 1)
  const double walk[][2] = {
      {30.0, 40.0},   {31.9, 0.5},     {0.0, 0.0},     {-31.9, -31.9},    {-32.0, 33.0},    {-96.5, 64.25},
      {-97.0, 64.0},  {250.0, -290.0}, {384.0, 255.9}, {400.0, 400.0},    {-600.0, 0.0},    {-639.9, 1.0},
      {-655.0, 70.0}, {-700.0, 0.0},   {700.0, 700.0}, {1000.0, -1000.0}, {5000.0, 5000.0},
  };
  WaterNearby water;
  // Both players share one memory but reach each position from opposite sides, so an entry left
  // over from the wrong tile or player would show. The comparison is exact, since the memory must
  // reproduce the scan's distance and not approximate it.
  const auto check = [&](const char* stage) {
    for (const std::int64_t player : {1, 2}) {  // 2 walks backwards
      for (int i = 0; i < static_cast<int>(std::size(walk)); ++i) {
        const auto& p = walk[player == 1 ? i : static_cast<int>(std::size(walk)) - 1 - i];
        const double full = _find_nearest_water_distance(world, p[0], p[1]);
        EXPECT_EQ(water.distance(world, player, p[0], p[1]), full) << stage << " at " << p[0] << ", " << p[1];
        EXPECT_EQ(get_environmental_exposure(world, p[0], p[1], 0, &water, player).radiation,
                  get_environmental_exposure(world, p[0], p[1], 0).radiation)
            << stage << " at " << p[0] << ", " << p[1];
      }
    }
  };
  // Players 3 and 4 stay in their tiles (one near the changes below, one far
  // away): the memory is scanned again only when a change touches its window.
  const auto stay = [&](std::int64_t player, double x, double y) {
    // The difference isolates this one call, because the counter also grows with the other
    // players' scans.
    const std::uint64_t before = water.rebuilds();
    EXPECT_EQ(water.distance(world, player, x, y), _find_nearest_water_distance(world, x, y))
        << x << ", " << y;
    return water.rebuilds() - before;
  };
  check("start");
  // The first calls only fill the memory, so their counts are ignored.
  stay(3, -96.5, 64.25);
  stay(4, 5000.5, 5000.5);
  // x = -96.5 and x = -97 both fall in tile column -4, so moving between them must not cause a
  // scan.
  EXPECT_EQ(stay(3, -97.0, 64.0), 0u) << "same tile, nothing changed";
  EXPECT_EQ(stay(4, 5001.0, 5020.0), 0u);

  // Land turns to water and water to land; the edits are announced to the world.
  set_tile(-5, 1, 0, WATER);
  set_tile(0, 0, 0, LAND);
  // set_tile changes the chunk silently, so the memory learns of the edits only here. The key
  // order is layer, cx, cy: tile (-5, 1) is in chunk (-1, 0) and tile (0, 0) in chunk (0, 0).
  world.mark_chunk_dirty(ChunkKey{0, -1, 0});
  world.mark_chunk_dirty(ChunkKey{0, 0, 0});
  check("after tile edits");
  // Two changed chunks in the window still cost a single scan, done when the player next asks.
  EXPECT_EQ(stay(3, -96.5, 64.25), 1u);
  EXPECT_EQ(stay(4, 5000.5, 5000.5), 0u) << "the edits are far from its window";
  // Chunks with lakes load beside the others.
  make_chunk(2, 0, 0, WATER);
  // No mark_chunk_dirty follows these loads, so the memory has to notice the new chunks by itself.
  make_chunk(-2, -1, 0, WATER);
  check("after chunk loads");
  EXPECT_EQ(stay(3, -97.0, 64.0), 1u);
  // Fine steps beside the lakes, where the nearest corner changes within a tile.
  for (double y = -120.0; y <= 120.0; y += 9.7) {
    // Steps of 6.1 and 9.7 px do not divide the 32 px tile, so the samples fall at shifting
    // offsets and several in a row are answered from the same remembered tile.
    for (double x = 700.0; x <= 1010.0; x += 6.1) {
      EXPECT_EQ(water.distance(world, 5, x, y), _find_nearest_water_distance(world, x, y)) << x << ", " << y;
      EXPECT_EQ(water.distance(world, 6, -x, y - 300.0), _find_nearest_water_distance(world, -x, y - 300.0))
          << -x << ", " << y - 300.0;
    }
  }
  // Underground changes leave the surface memory alone.
  make_chunk(0, 0, 1, FLOOR);
  // FLOOR and WATER are both code 0, so a memory that mixed up layers would now see a lake around
  // the origin.
  check("after an underground load");
  EXPECT_EQ(stay(3, -96.5, 64.25), 0u);
}

TEST_F(ToxicTest, StepWithWaterMemorySetsTheRadiationOfTheFullScan) {
  WaterNearby water;
  const double spots[][2] = {{-64.0, 0.0}, {-320.0, 5.0}, {100.0, 100.0}, {-700.0, 0.0}};
  std::vector<Player*> players;
  for (const auto& s : spots) players.push_back(&add_player(s[0], s[1], 0, "p" + std::to_string(s[0])));
  for (int i = 0; i < 30; ++i) {
    for (Player* p : players) p->x += 3.0;  // across tile edges now and then
    update_environmental_effects(ctx, kTick, &water);
    for (const Player* p : players) {
      // The step stores whole points. The 1e-9 keeps a product that falls just short of an integer
      // from losing a point, and the tolerance of 0.0 asks for equality.
      const double expected = get_environmental_exposure(world, p->x, p->y, 0).radiation * MAX_RADIATION;
      EXPECT_NEAR(p->radiation, std::trunc(expected + 1e-9), 0.0) << p->username << " step " << i;
    }
  }
  // One entry per player, however many tiles each has crossed.
  EXPECT_EQ(water.size(), players.size());
  // Makes sure the comparison covered more than the floor value: after 30 steps of 3 px this
  // player is at x = 26, where the radiation is about 97.
  EXPECT_GT(players[0]->radiation, 80.0) << "the walk starts beside the water";
}

// Tile (5, 5) is the one patch of high ground in the loaded land, so changing x alone moves a
// player off it.
class FrozenTest : public RulesFixture {
 protected:
  FrozenTest() : RulesFixture(seed_for_biome("frozen_world")) {}
  void SetUp() override {
    ASSERT_EQ(world.generator().biome_id, "frozen_world");
    make_area(0, 1);
    set_tile(5, 5, 0, HIGH);  // x 160..192, y 160..192
  }
};

// Cold rises by 5 a second towards 80 on high ground: from 30 it is 50 after 240 steps and 80
// after 600. There it holds, costing 0.02 * (80 - 50) = 0.6 health a second. Elsewhere it falls by
// 2 a second and stops at 30, so the 30 seconds at the end are longer than it needs.
TEST_F(FrozenTest, ColdBuildsOnHighGroundAndFallsBackElsewhere) {
  Player& p = add_player(170.0, 170.0);
  p.cold = 30.0;
  std::vector<double> health_at;
  for (int i = 1; i <= 600; ++i) {
    update_environmental_effects(ctx, kTick);
    if (i == 240) {
      EXPECT_NEAR(p.cold, 50.0, 1e-9);
      EXPECT_NEAR(p.health, 100.0, 1e-9) << "no damage up to 50";
    }
  }
  EXPECT_NEAR(p.cold, 80.0, 1e-9);
  EXPECT_DOUBLE_EQ(p.radiation, 0.0);
  const double before = p.health;
  for (int i = 0; i < 60; ++i) update_environmental_effects(ctx, kTick);
  EXPECT_NEAR(before - p.health, 0.6, 1e-9);

  p.x = 100.0;  // code 1 ground
  for (int i = 0; i < 60; ++i) update_environmental_effects(ctx, kTick);
  EXPECT_NEAR(p.cold, 78.0, 1e-9);
  for (int i = 0; i < 60 * 30; ++i) update_environmental_effects(ctx, kTick);
  EXPECT_NEAR(p.cold, 30.0, 1e-9);

  EXPECT_DOUBLE_EQ(get_environmental_exposure(world, 170.0, 170.0, 1).cold, 0.3) << "underground";
  // Outside loaded chunks the generator decides, at the truncated tile vertex.
  const double far = 40000.0;
  // The generator takes tile units, not pixels: 40000 / 32 = 1250. Its own answer selects the
  // expected value, so the test does not depend on what ground the seed puts there.
  const long long tile = static_cast<long long>(far / 32.0);
  const double xs[] = {static_cast<double>(tile)};
  const double ys[] = {static_cast<double>(tile)};
  const int code = world.generator()._generate_tiles_vectorized(xs, ys).front();
  EXPECT_DOUBLE_EQ(get_environmental_exposure(world, far, far, 0).cold, code == 2 ? 0.8 : 0.3);
}

class DeathTest : public RulesFixture {};

TEST_F(DeathTest, HealthBelowHalfIsDeath) {
  Player& alive = add_player(0.0, 0.0, 0, "alive");
  Player& dead = add_player(0.0, 0.0, 0, "dead");
  // The limit itself survives; only a value below 0.5 counts as death, and the remainder is then
  // cleared to 0.
  alive.health = 0.5;
  dead.health = 0.49;
  check_player_deaths(ctx);
  EXPECT_FALSE(alive.is_dead);
  EXPECT_TRUE(dead.is_dead);
  EXPECT_DOUBLE_EQ(dead.health, 0.0);
  EXPECT_EQ(dead.deaths, 1);
}

TEST_F(DeathTest, DeathDropsHalfOfEveryStack) {
  Player& p = add_player(100.0, 200.0, 1);
  // Half of each stack is dropped, rounded down: 1 drops nothing, 7 drops 3 and 99 drops 49. Worn
  // equipment stays on.
  p.inventory.set_item_stack(0, ItemStack("tool_scrap_axe", 1));
  p.inventory.set_item_stack(5, ItemStack("resource_wood", 7));
  p.inventory.set_item_stack(9, ItemStack("resource_stone", 99));
  p.inventory.equip_item(EquipmentSlot::HELMET, ItemStack("armor_helmet_scrap", 1));
  p.vx = 50.0;
  p.harvesting_target = 12345;
  p.harvest_progress = 0.5;
  // The running session of 90 s is added to the stored 10 s at death, and the start time goes to 0
  // so that it cannot be counted twice.
  p.play_start_time = events.now - 90.0;
  p.total_playtime_seconds = 10.0;
  p.health = 0.2;
  check_player_deaths(ctx);

  EXPECT_EQ(p.inventory.get_item_stack(0)->quantity, 1);
  EXPECT_EQ(p.inventory.get_item_stack(5)->quantity, 4);
  EXPECT_EQ(p.inventory.get_item_stack(9)->quantity, 50);
  ASSERT_TRUE(p.inventory.get_equipped(EquipmentSlot::HELMET).has_value());
  std::vector<std::pair<std::string, std::int64_t>> dropped;
  entities.for_each_entity([&](const Entity& e) {
    if (const auto* item = dynamic_cast<const ItemEntity*>(&e)) {
      dropped.emplace_back(item->item_id, item->quantity());
      EXPECT_LE(std::fabs(item->x - 100.0), 30.0);
      EXPECT_LE(std::fabs(item->y - 200.0), 30.0);
      EXPECT_EQ(item->layer_id, 1);
      EXPECT_FALSE(store.was_saved(item->id)) << "death drops wait for the autosave";
    }
  });
  // Sorted because the check should not depend on the order in which the registry visits entities.
  std::sort(dropped.begin(), dropped.end());
  EXPECT_EQ(dropped, (std::vector<std::pair<std::string, std::int64_t>>{{"resource_stone", 49},
                                                                        {"resource_wood", 3}}));
  EXPECT_DOUBLE_EQ(p.vx, 0.0);
  EXPECT_FALSE(p.harvesting_target.has_value());
  EXPECT_DOUBLE_EQ(p.total_playtime_seconds, 100.0);
  EXPECT_DOUBLE_EQ(p.play_start_time, 0.0);
  EXPECT_EQ(events.inventories, std::vector<std::int64_t>{p.id});
  ASSERT_EQ(events.sent.size(), 1u);
  EXPECT_EQ(events.sent[0].second.get_str(field::TYPE), "player_death");
  EXPECT_EQ(events.sent[0].second.get_int(field::DEATHS), 1);
  EXPECT_DOUBLE_EQ(events.sent[0].second.get_number(field::TOTAL_PLAYTIME_SECONDS), 100.0);

  // Health is still 0 here, so it is the is_dead flag that prevents a second death.
  check_player_deaths(ctx);
  EXPECT_EQ(p.deaths, 1) << "a dead player does not die again";
}

TEST_F(DeathTest, RespawnOnlyForTheDead) {
  Player& p = add_player(300.0, 400.0, 1);
  p.health = 40.0;
  handle_respawn(ctx, p);
  EXPECT_DOUBLE_EQ(p.x, 300.0);
  EXPECT_EQ(p.layer_id, 1);
  EXPECT_DOUBLE_EQ(p.health, 40.0);
  EXPECT_TRUE(events.sent.empty());

  p.health = 0.0;
  check_player_deaths(ctx);
  // Removes the death message, so the count below covers the respawn alone.
  events.sent.clear();
  p.radiation = 70.0;
  p.cold = 60.0;
  p.thirst = 3.0;
  handle_respawn(ctx, p);
  const auto [sx, sy] = world.get_spawn_position();
  EXPECT_FALSE(p.is_dead);
  EXPECT_DOUBLE_EQ(p.x, sx);
  EXPECT_DOUBLE_EQ(p.y, sy);
  EXPECT_EQ(p.layer_id, 0);
  EXPECT_DOUBLE_EQ(p.health, 100.0);
  EXPECT_DOUBLE_EQ(p.hunger, 100.0);
  EXPECT_DOUBLE_EQ(p.thirst, 100.0);
  EXPECT_DOUBLE_EQ(p.radiation, 0.0);
  EXPECT_DOUBLE_EQ(p.cold, 0.0);
  EXPECT_DOUBLE_EQ(p.play_start_time, events.now);
  ASSERT_EQ(events.sent.size(), 1u);
  EXPECT_EQ(events.sent[0].second.get_str(field::TYPE), "player_respawn");
  EXPECT_DOUBLE_EQ(events.sent[0].second.get_number(field::X), sx);
}

TEST_F(DeathTest, LoginWithNoHealthRespawns) {
  Player& p = add_player(300.0, 400.0, 1);
  EXPECT_FALSE(auto_respawn_on_login(ctx, p));
  // No death check runs in between, so is_dead is still false: the login path has to decide by
  // health.
  p.health = 0.0;
  p.hunger = 10.0;
  EXPECT_TRUE(auto_respawn_on_login(ctx, p));
  EXPECT_EQ(p.layer_id, 0);
  EXPECT_DOUBLE_EQ(p.health, 100.0);
  EXPECT_DOUBLE_EQ(p.hunger, 100.0);
  EXPECT_DOUBLE_EQ(p.x, world.get_spawn_position().first);
}

}  // namespace
}  // namespace morevanth::rules_test
