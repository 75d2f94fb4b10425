// The kept nearby list against the registry's own query: after any mix of
// spawns, removals, entities moving (inside their cell and across cells),
// players walking and the viewer walking or changing layer, it finds exactly
// what a fresh grid scan finds, in id order.
#include "server/entities/nearby_entities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "server/entities/enemy.h"
#include "server/entities/entity_manager.h"
#include "server/entities/item_entity.h"
#include "server/entities/player.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

std::vector<std::int64_t> ids_of(const std::vector<Entity*>& entities) {
  std::vector<std::int64_t> ids;
  for (const Entity* e : entities) ids.push_back(e->id);
  return ids;
}

// What the registry's query finds, players left out, in id order.
std::vector<std::int64_t> scanned(const EntityManager& em, double x, double y, double radius, int layer) {
  std::vector<Entity*> found;
  em.collect_entities_near(found, x, y, radius, std::nullopt, layer);
  std::erase_if(found, [](const Entity* e) { return e->entity_type == ENTITY_TYPES::PLAYER; });
  std::vector<std::int64_t> ids = ids_of(found);
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(NearbyEntities, KeptListFindsWhatAGridScanFindsProperty) {
  constexpr double RADIUS = 900.0;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    std::mt19937_64 rng(seed);
    auto uniform = [&rng](double lo, double hi) {
      return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    auto chance = [&](double p) { return uniform(0, 1) < p; };
    EntityManager em;
    auto spawn = [&] {
      const double x = uniform(-2000, 2000);
      const double y = uniform(-2000, 2000);
      const int layer = chance(0.2) ? 1 : 0;
      std::unique_ptr<Entity> e;
      if (chance(0.6)) {
        e = std::make_unique<ItemEntity>(x, y, "resource_wood");
      } else if (chance(0.5)) {
        e = std::make_unique<Enemy>(x, y, "slime");
      } else {
        e = std::make_unique<Player>(x, y, "p");
      }
      e->layer_id = layer;
      em.add_entity(std::move(e));
    };
    for (int i = 0; i < 150; ++i) spawn();
    NearbyEntities kept;
    double vx = 0.0, vy = 0.0;
    int layer = 0;
    for (int step = 0; step < 120; ++step) {
      // The world moves on: moving kinds walk a little (a step sometimes
      // carries one into another cell), some entities go, some come.
      std::vector<std::int64_t> ids;
      em.for_each_entity([&](const Entity& e) { ids.push_back(e.id); });
      std::sort(ids.begin(), ids.end());
      for (std::int64_t id : ids) {
        Entity* e = em.get_entity(id);
        if (chance(0.01)) {
          em.remove_entity(id);
          continue;
        }
        if (e->entity_type == ENTITY_TYPES::ITEM) continue;
        if (chance(0.3)) {
          e->x += uniform(-60, 60);
          e->y += uniform(-60, 60);
          if (chance(0.5)) em.refile_entity(id);  // others wait for the next update
        }
        if (e->entity_type == ENTITY_TYPES::ENEMY && chance(0.01)) e->layer_id = 1 - e->layer_id;
      }
      em.update(0.0);
      if (chance(0.4)) spawn();
      // The viewer walks; now and then it jumps or changes layer.
      if (chance(0.05)) {
        vx = uniform(-1500, 1500);
        vy = uniform(-1500, 1500);
      } else {
        vx += uniform(-40, 40);
        vy += uniform(-40, 40);
      }
      if (chance(0.03)) layer = 1 - layer;
      std::vector<Entity*> found;
      kept.collect(em, vx, vy, RADIUS, layer, found);
      ASSERT_EQ(ids_of(found), scanned(em, vx, vy, RADIUS, layer)) << "seed " << seed << " step " << step;
    }
    // The kept block served most queries (the viewer mostly walks within its cells).
    EXPECT_LT(kept.rebuilds(), 120u) << "seed " << seed;
  }
}

// Edge cases of the kept block: entities filed in the block change it, moves
// of players and of entities within their cell do not, and a cell that
// empties and fills again still counts as changed.
TEST(NearbyEntities, WhatMakesTheKeptBlockStale) {
  EntityManager em;
  const auto item = em.add_entity(std::make_unique<ItemEntity>(100.0, 100.0, "resource_wood"));
  const auto player = em.add_entity(std::make_unique<Player>(50.0, 50.0, "p"));
  const auto enemy = em.add_entity(std::make_unique<Enemy>(200.0, 200.0, "slime"));
  NearbyEntities kept;
  std::vector<Entity*> found;
  auto look = [&] {
    found.clear();
    kept.collect(em, 0.0, 0.0, 600.0, 0, found);
    return ids_of(found);
  };
  EXPECT_EQ(look(), (std::vector<std::int64_t>{item, enemy}));
  EXPECT_EQ(kept.rebuilds(), 1u);

  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::int64_t> expected;
    bool rebuilt;
  };
  const auto far_item = em.next_id();
  const std::vector<Case> cases{
      {"a player crosses cells",
       [&] {
         em.get_entity(player)->x = 700.0;
         em.refile_entity(player);
       },
       {item, enemy},
       false},
      {"the enemy moves inside its cell", [&] { em.get_entity(enemy)->x = 300.0; }, {item, enemy}, false},
      {"the enemy walks out of range inside its cell",
       [&] {
         em.get_entity(enemy)->x = 500.0;
         em.get_entity(enemy)->y = 500.0;
       },
       {item},
       false},
      {"an item far away (outside the block)",
       [&] { em.add_entity(std::make_unique<ItemEntity>(5000.0, 0.0, "resource_wood")); },
       {item},
       false},
      {"an item dropped in the block",
       [&] { em.add_entity(std::make_unique<ItemEntity>(-300.0, 10.0, "resource_wood")); },
       {item, far_item + 1},
       true},
      {"the first item taken (its cell keeps the enemy)",
       [&] { em.remove_entity(item); },
       {far_item + 1},
       true},
      {"the other item taken and one dropped in its cell at once: the cell empties and fills again",
       [&] {
         em.remove_entity(far_item + 1);
         em.add_entity(std::make_unique<ItemEntity>(-300.0, 20.0, "resource_wood"));
       },
       {far_item + 2},
       true},
      {"the last item taken: its cell is dropped", [&] { em.remove_entity(far_item + 2); }, {}, true},
      {"the enemy comes back by a cell change",
       [&] {
         em.get_entity(enemy)->x = -100.0;
         em.get_entity(enemy)->y = -100.0;
         em.refile_entity(enemy);
       },
       {enemy},
       true},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = kept.rebuilds();
    c.change();
    EXPECT_EQ(look(), c.expected) << c.what;
    EXPECT_EQ(kept.rebuilds() > before, c.rebuilt) << c.what;
  }
}

}  // namespace
}  // namespace morevanth
