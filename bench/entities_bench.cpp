// Radius queries of the entity registry over 50,000 entities, the case every
// collision test and snapshot hits many times per tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "server/entities/entity_manager.h"
#include "server/entities/item_entity.h"
#include "server/entities/player.h"
#include "server/entities/resource_node.h"
#include "shared/constants.h"

namespace {

using namespace morevanth;

constexpr int kEntities = 50000;
constexpr double kWorldSide = 16000.0;  // about 31 x 31 grid cells, ~50 entities per cell

EntityManager& populated_manager() {
  static EntityManager* em = [] {
    auto* m = new EntityManager();
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> pos(-kWorldSide / 2, kWorldSide / 2);
    for (int i = 0; i < kEntities; ++i) {
      std::unique_ptr<Entity> e;
      if (i % 10 == 0) {
        e = std::make_unique<ItemEntity>(pos(rng), pos(rng), "resource_wood");
      } else {
        e = std::make_unique<ResourceNode>(pos(rng), pos(rng), i % 3 == 0 ? "rock" : "tree");
      }
      e->layer_id = (i % 4 == 0) ? 1 : 0;
      m->add_entity(std::move(e));
    }
    return m;
  }();
  return *em;
}

std::vector<std::pair<double, double>> query_points() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-kWorldSide / 2, kWorldSide / 2);
  std::vector<std::pair<double, double>> points(1024);
  for (auto& p : points) p = {pos(rng), pos(rng)};
  return points;
}

// Args: radius, layer filter (-1 none), type filter (-1 none).
void BM_GetEntitiesNear(benchmark::State& state) {
  EntityManager& em = populated_manager();
  const auto points = query_points();
  const double radius = static_cast<double>(state.range(0));
  const std::optional<int> layer = state.range(1) < 0 ? std::nullopt : std::optional<int>(state.range(1));
  const std::optional<int> type = state.range(2) < 0 ? std::nullopt : std::optional<int>(state.range(2));
  std::size_t i = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const auto& [x, y] = points[i++ & 1023];
    auto result = em.get_entities_near(x, y, radius, type, layer);
    found += result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["found_per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GetEntitiesNear)
    ->Args({140, -1, -1})
    ->Args({140, 0, ENTITY_TYPES::RESOURCE})
    ->Args({200, 0, -1})
    ->Args({600, -1, -1})
    ->Args({600, 0, ENTITY_TYPES::ITEM})
    ->Args({1200, 0, -1});

// The same query into a reused buffer, as a caller in a hot loop would do it.
void BM_CollectEntitiesNearReusedBuffer(benchmark::State& state) {
  EntityManager& em = populated_manager();
  const auto points = query_points();
  const double radius = static_cast<double>(state.range(0));
  std::vector<Entity*> buffer;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [x, y] = points[i++ & 1023];
    buffer.clear();
    em.collect_entities_near(buffer, x, y, radius, std::nullopt, 0);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_CollectEntitiesNearReusedBuffer)->Arg(140)->Arg(600);

// The obstacles of one move: a query per kind (arg 0) against one query of
// the widest radius for all kinds (arg 1).
void BM_MoveObstacleQueries(benchmark::State& state) {
  EntityManager& em = populated_manager();
  const auto points = query_points();
  const bool one_query = state.range(0) != 0;
  std::vector<Entity*> buffer;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [x, y] = points[i++ & 1023];
    buffer.clear();
    if (one_query) {
      em.collect_entities_near(buffer, x, y, 201.5, std::nullopt, 0);
    } else {
      em.collect_entities_near(buffer, x, y, 201.5, ENTITY_TYPES::RESOURCE, 0);
      em.collect_entities_near(buffer, x, y, 65.5, ENTITY_TYPES::FURNITURE, 0);
      em.collect_entities_near(buffer, x, y, 97.5, ENTITY_TYPES::HOLE, 0);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_MoveObstacleQueries)->Arg(0)->Arg(1);

// One simulation step with 50,000 static entities and 20 moving players.
void BM_UpdateWithStaticEntities(benchmark::State& state) {
  EntityManager& em = populated_manager();
  static bool players_added = [&] {
    for (int i = 0; i < 20; ++i) {
      auto p = std::make_unique<Player>(i * 100.0, 0.0, "p" + std::to_string(i));
      p->vx = 200.0;
      em.add_entity(std::move(p));
    }
    return true;
  }();
  benchmark::DoNotOptimize(players_added);
  for (auto _ : state) em.update(1.0 / 60.0);
}
BENCHMARK(BM_UpdateWithStaticEntities);

// Snapshot map form of a static entity: cached after the first call.
void BM_CachedSnapshot(benchmark::State& state) {
  ResourceNode node(0, 0, "tree", 3, "toxic_wasteland");
  for (auto _ : state) benchmark::DoNotOptimize(&node.to_dict());
}
BENCHMARK(BM_CachedSnapshot);

void BM_UncachedSnapshot(benchmark::State& state) {
  Player p(0, 0, "ada");
  for (auto _ : state) benchmark::DoNotOptimize(&p.to_dict());
}
BENCHMARK(BM_UncachedSnapshot);

}  // namespace

BENCHMARK_MAIN();
