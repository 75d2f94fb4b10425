// The state pass's work per receiver, as the loop does it for each receiver
// due a message: the entities in its view (kept between passes), each one's
// encoding from the cache, and the comparison with what the receiver holds.
// 200 receivers walk in areas of their own among ~16,000 resource nodes, as in
// a spread load run; a third of them is served per iteration (one step's group).
// The crowd variant: 32 receivers in one area, each listing every node there.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/entities/entity_manager.h"
#include "server/entities/nearby_entities.h"
#include "server/entities/player.h"
#include "server/entities/resource_node.h"
#include "server/replication/player_snapshots.h"
#include "server/replication/snapshot_encodings.h"
#include "server/replication/state_message.h"

namespace {

using namespace morevanth;

constexpr int kReceivers = 200;
constexpr int kGroups = 3;
constexpr double kRadius = 1536.0;
constexpr double kSpacing = 2400.0;   // between receivers' area centres
constexpr int kNodesPerArea = 80;     // within 1,200 px of each centre
constexpr double kWalkPerStep = 3.0;  // px a receiver moves between its passes

struct Receiver {
  double x = 0.0;
  double y = 0.0;
  double dx = 0.0;
  NearbyEntities nearby;
  StateDeltaMemory delta;
};

struct World {
  EntityManager entities;
  std::vector<Receiver> receivers;
  std::vector<ResourceNode*> nodes;
  SnapshotEncodings encodings;  // kept from pass to pass, as the server keeps it
};

constexpr int kCrowdReceivers = 32;
constexpr int kCrowdNodes = 400;

World* make_crowd() {
  auto* out = new World();
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> near(-300.0, 300.0);
  std::uniform_real_distribution<double> around(-1200.0, 1200.0);
  out->receivers.resize(kCrowdReceivers);
  for (int i = 0; i < kCrowdReceivers; ++i) {
    Receiver& r = out->receivers[static_cast<std::size_t>(i)];
    r.x = near(rng);
    r.y = near(rng);
    r.dx = i % 2 == 0 ? kWalkPerStep : -kWalkPerStep;
  }
  for (int n = 0; n < kCrowdNodes; ++n) {
    auto node = std::make_unique<ResourceNode>(around(rng), around(rng), n % 3 ? "tree" : "rock");
    out->nodes.push_back(node.get());
    out->entities.add_entity(std::move(node));
  }
  return out;
}

World& world(bool crowd = false) {
  if (crowd) {
    static World* c = make_crowd();
    return *c;
  }
  static World* w = [] {
    auto* out = new World();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> offset(-1200.0, 1200.0);
    const int side = 15;  // 15 x 14 area centres
    out->receivers.resize(kReceivers);
    for (int i = 0; i < kReceivers; ++i) {
      Receiver& r = out->receivers[static_cast<std::size_t>(i)];
      r.x = (i % side) * kSpacing;
      r.y = (i / side) * kSpacing;
      r.dx = i % 2 == 0 ? kWalkPerStep : -kWalkPerStep;
      for (int n = 0; n < kNodesPerArea; ++n) {
        auto node =
            std::make_unique<ResourceNode>(r.x + offset(rng), r.y + offset(rng), n % 3 ? "tree" : "rock");
        out->nodes.push_back(node.get());
        out->entities.add_entity(std::move(node));
      }
    }
    return out;
  }();
  return *w;
}

void BM_StatePassReceivers(benchmark::State& state) {
  World& w = world(state.range(0) != 0);
  SnapshotEncodings& encodings = w.encodings;
  std::vector<Entity*> nearby;
  std::vector<std::int64_t> ids;
  std::vector<const Encoding*> packed;
  std::vector<const EncodedSnapshot*> forms;
  std::vector<std::size_t> positions;
  StateMessageForm form;
  std::size_t group = 0;
  std::size_t listed = 0;
  std::size_t upserts = 0;
  std::size_t step = 0;
  for (auto _ : state) {
    // A node is struck now and then: its encoding changes, as under harvesting.
    w.nodes[(step * 7919) % w.nodes.size()]->health -= 1;
    ++step;
    for (std::size_t k = group; k < w.receivers.size(); k += kGroups) {
      Receiver& r = w.receivers[k];
      r.x += r.dx;
      if (step % 200 == 0) r.dx = -r.dx;
      nearby.clear();
      r.nearby.collect(w.entities, r.x, r.y, kRadius, 0, nearby);
      ids.clear();
      packed.clear();
      forms.clear();
      encodings.of_each(nearby, forms);
      for (std::size_t i = 0; i < nearby.size(); ++i) {
        ids.push_back(nearby[i]->id);
        packed.push_back(&forms[i]->packed);
      }
      choose_state_entries(&r.delta, 0, ids, packed, positions, form);
      listed += ids.size();
      upserts += positions.size();
    }
    encodings.end_pass();
    group = (group + 1) % kGroups;
  }
  const double passes = static_cast<double>(state.iterations());
  state.counters["listed_per_step"] = static_cast<double>(listed) / passes;
  state.counters["upserts_per_step"] = static_cast<double>(upserts) / passes;
}
BENCHMARK(BM_StatePassReceivers)->ArgName("crowd")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every player's snapshot brought up to date once per step, as both passes
// need it (200 walking players, their maps kept and refreshed in place).
void BM_PlayerSnapshotsRefresh(benchmark::State& state) {
  EntityManager entities;
  std::vector<Player*> players;
  for (int i = 0; i < kReceivers; ++i) {
    auto p = std::make_unique<Player>(i * kSpacing, 0.0, "walker_" + std::to_string(i));
    p->vx = 200.0;
    p->last_move_seq = 1;
    p->last_move_time = 0.0;
    players.push_back(p.get());
    entities.add_entity(std::move(p));
  }
  PlayerSnapshots snapshots;
  double now = 1.0;
  for (auto _ : state) {
    for (Player* p : players) {
      p->x += 3.0;
      ++*p->last_move_seq;
    }
    now += 1.0 / 60.0;
    snapshots.refresh(entities, now);
    // Every snapshot is asked for, as in a crowd (a spread pass asks for fewer).
    for (Player* p : players) benchmark::DoNotOptimize(&snapshots.own_of(p->id));
  }
}
BENCHMARK(BM_PlayerSnapshotsRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
