// Applying server messages in the headless game view: a 200-entity
// `state_update` (the common case at 20 per second), the same as a compact
// delta with ten changed entities, and a burst of chunk payloads.
#include <benchmark/benchmark.h>

#include <string>

#include "client/view/game_view.h"
#include "client/view/recording_view_effects.h"
#include "client/view/recording_view_requests.h"

namespace morevanth {
namespace {

// Only id, position and the name derived from id vary; everything else is fixed, so two snapshots
// of one player differ in x and y alone.
Map player_snapshot(std::int64_t id, double x, double y) {
  return Map{{"id", id},
             {"type", 0},
             {"x", x},
             {"y", y},
             {"vx", 0.0},
             {"vy", 0.0},
             {"layer_id", 0},
             {"username", "p" + std::to_string(id)},
             {"health", 100.0},
             {"max_health", 100.0},
             {"hunger", 90.0},
             {"thirst", 90.0},
             {"max_thirst", 100.0},
             {"radiation", 0},
             {"cold", 0},
             {"facing_direction", "south"},
             {"is_dead", false}};
}

// The flag sets three fields together: harvested gives progress 0.4 and harvester 8, otherwise
// progress is 0.0 and the harvester is a null Value. The variant follows from the id and stays
// within 1 to 10, so id 1003 gets 4.
Map resource_snapshot(std::int64_t id, double x, double y, bool harvested) {
  return Map{{"id", id},
             {"type", 5},
             {"x", x},
             {"y", y},
             {"vx", 0.0},
             {"vy", 0.0},
             {"layer_id", 0},
             {"resource_type", "tree"},
             {"health", 100},
             {"max_health", 100},
             {"being_harvested", harvested},
             {"harvest_progress", harvested ? 0.4 : 0.0},
             {"harvest_time", 3.0},
             {"harvester_id", harvested ? Value(8) : Value()},
             {"variant_id", 1 + id % 10}};
}

// 10 players, 170 resources, 20 dropped items: a crowded spot.
Array entities_200(int tick) {
  Array out;
  // Ids 7 to 16, starting with the local player's 7. The tick shifts only these x values;
  // resources (from 1000) and items (from 5000) are the same in every call, and the id ranges must
  // not overlap.
  for (int i = 0; i < 10; ++i) out.emplace_back(player_snapshot(7 + i, 10.0 * i + tick, 5.0 * i));
  for (int i = 0; i < 170; ++i)
    out.emplace_back(resource_snapshot(1000 + i, 37.0 * i, 19.0 * (i % 13), i == 3));
  for (int i = 0; i < 20; ++i) {
    out.emplace_back(Map{{"id", 5000 + i},
                         {"type", 3},
                         {"x", 11.0 * i},
                         {"y", 3.0},
                         {"vx", 0.0},
                         {"vy", 0.0},
                         {"layer_id", 0},
                         {"item_id", "resource_wood"},
                         {"item_type", "resource_wood"},
                         {"quantity", 2}});
  }
  return out;
}

// The view gets raw pointers to the two recorders beside it, so a BenchView must stay where it was
// built. Both recorders have to be declared before the view, because its initializer calls deps(),
// which already writes to them.
struct BenchView {
  RecordingViewEffects effects;
  RecordingViewRequests requests;
  GameView view{deps()};

  GameViewDeps deps() {
    requests.id = 7;
    // Matches the "tree" resource_type that resource_snapshot gives every node.
    effects.resource_textures.insert({"tree", 1});
    GameViewDeps d;
    d.requests = &requests;
    d.effects = &effects;
    // Hands the key back as its own translation, so no language data is needed.
    d.translate = [](std::string_view key, std::string_view, const Map&) { return std::string(key); };
    return d;
  }
  BenchView() {
    view.process_network_message(Map{{"type", "welcome"}, {"player_id", 7}, {"biome_id", "frozen_world"}});
  }
};

void BM_StateUpdate200(benchmark::State& state) {
  BenchView b;
  int tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Braced initializers run left to right, so state_seq sees the tick already incremented: the
    // first message has entities for tick 0 and state_seq 1.
    Map m{{"type", "state_update"},
          {"entities", entities_200(tick++)},
          {"game_time", 400.0},
          {"state_seq", tick}};
    // Emptied while the timer is paused, so calls recorded for one message don't pile up over the
    // run.
    b.effects.calls.clear();
    state.ResumeTiming();
    b.view.process_network_message(std::move(m));
  }
  benchmark::DoNotOptimize(b.view.state().world.entities.size());
}
BENCHMARK(BM_StateUpdate200)->Unit(benchmark::kMicrosecond);

void BM_StateDelta200With10Changes(benchmark::State& state) {
  BenchView b;
  // The full delta puts all 200 entities in place before timing starts; the loop then sends only
  // changes to them.
  b.view.process_network_message(Map{{"type", "state_delta"}, {"full", true}, {"upsert", entities_200(0)}});
  int tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Array upsert;
    // Raised before use, so the first delta already differs from the baseline: player 7 goes from
    // x 0 to 1.
    ++tick;
    for (int i = 0; i < 10; ++i) upsert.emplace_back(player_snapshot(7 + i, 10.0 * i + tick, 5.0 * i));
    Map m{{"type", "state_delta"}, {"upsert", std::move(upsert)}, {"remove", Array{}}, {"game_time", 400.0}};
    b.effects.calls.clear();
    state.ResumeTiming();
    b.view.process_network_message(std::move(m));
  }
}
BENCHMARK(BM_StateDelta200With10Changes)->Unit(benchmark::kMicrosecond);

void BM_ChunkData24(benchmark::State& state) {
  BenchView b;
  Array rows;
  for (int y = 0; y < 16; ++y) rows.emplace_back(Array(16, Value(1)));
  Array corners;
  for (int y = 0; y < 16; ++y) corners.emplace_back(Array(16, Value(Array{1, 1, 0, 1})));
  Map chunks;
  // Four rows by six columns make the 24 chunks, keyed "x,y" from "-3,-2" to "2,1".
  for (int y = -2; y < 2; ++y) {
    for (int x = -3; x < 3; ++x) {
      chunks.set(
          std::to_string(x) + "," + std::to_string(y),
          Map{{"tiles", rows}, {"corners", corners}, {"floor_tiles", Array{}}, {"wall_tiles", Array{}}});
    }
  }
  // Built once and const, so each iteration applies the same message; after the first, the same 24
  // keys arrive again.
  const Map message{{"type", "chunk_data"}, {"layer_id", 0}, {"chunks", chunks}};
  for (auto _ : state) {
    b.view.process_network_message(message);
  }
}
BENCHMARK(BM_ChunkData24)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morevanth
BENCHMARK_MAIN();
