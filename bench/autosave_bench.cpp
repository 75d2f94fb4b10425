// An autosave of many dirty chunks and entities while the simulation goes on,
// done as the server does it: entity rows are copied in 1 ms slices between
// steps, the save's instant (finishing the copy, picking the chunks) is one
// step, then a worker writes and commits while the loop keeps stepping at
// 60 Hz. Reports the step durations from the start of the copy to the commit
// (mean, 99th percentile, max), the cost of the instant and the save's length.
//
//   bench_autosave --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>

#include "server/database/database.h"
#include "server/entities/database_entity_store.h"
#include "server/entities/entity_manager.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/item_entity.h"
#include "server/world/entity_manager_sink.h"
#include "server/world/world.h"

namespace morevanth {
namespace {

using Clock = std::chrono::steady_clock;
// Steps run before the save starts, as on a server that was already running.
constexpr int WARM_UP_TICKS = 30;

// The loop thread's task queue, standing in for the server's event loop.
class LoopQueue {
 public:
  void post(WorldExecutors::Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  void drain() {
    std::deque<WorldExecutors::Task> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& t : tasks) t();
  }

 private:
  std::mutex mutex_;
  std::deque<WorldExecutors::Task> tasks_;
};

struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<DatabaseEntityStore> store;
  std::unique_ptr<EntityManager> entities;
  std::unique_ptr<EntityManagerSink> sink;
  LoopQueue loop;
  std::unique_ptr<World> world;
  std::vector<ChunkKey> keys;

  Fixture(int chunk_count, int entity_count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "morevanth_autosave_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    db = std::make_unique<Database>((dir / "world.db").string());
    db->connect();
    store = std::make_unique<DatabaseEntityStore>(*db);
    entities = std::make_unique<EntityManager>(store.get());
    entities->set_deferred_writes(true);
    sink = std::make_unique<EntityManagerSink>(*entities);
    WorldExecutors executors;
    executors.post_to_loop = [this](WorldExecutors::Task t) { loop.post(std::move(t)); };
    world = std::make_unique<World>(1234, sink.get(), db.get(), std::move(executors));

    // Stored chunks are read back (cheaper than generating 5,000), then all marked changed.
    const int side = static_cast<int>(std::ceil(std::sqrt(chunk_count)));
    std::vector<TileRow> tiles(CHUNK_SIZE);
    std::vector<CornerRow> corners(CHUNK_SIZE);
    for (int y = 0; y < CHUNK_SIZE; ++y) {
      for (int x = 0; x < CHUNK_SIZE; ++x) {
        tiles[y][x] = (x + y) % 3;
        corners[y][x] = TileCorners{1, 2, 1, 0};
      }
    }
    for (int i = 0; i < chunk_count; ++i) {
      keys.push_back(ChunkKey{0, i % side, i / side});
      db->save_chunk(0, i % side, i / side, tiles, corners, {}, {});
    }
    db->save_all();
    std::atomic<int> ready{0};
    for (const ChunkKey& k : keys) {
      world->get_chunk_async(k.chunk_x, k.chunk_y, 0,
                             [&ready](std::shared_ptr<Chunk>, std::exception_ptr) { ++ready; });
    }
    while (ready.load() < chunk_count) {
      loop.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const ChunkKey& k : keys) world->mark_chunk_dirty(k);

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0.0, side * CHUNK_PIXELS);
    for (int i = 0; i < entity_count; ++i) {
      if (i % 10 == 0) {
        entities->add_entity(std::make_unique<FurnitureEntity>(pos(rng), pos(rng), "furniture_chest"));
      } else {
        entities->add_entity(std::make_unique<ItemEntity>(pos(rng), pos(rng), "resource_wood", 1 + i % 50));
      }
    }
  }
  ~Fixture() {
    world.reset();
    entities.reset();
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
  return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// One simulation step's worth of work that touches what the save copies: entity
// updates, a few changed entities, now and then a chunk edit.
void step(Fixture& f, int n) {
  f.entities->update(1.0 / 60.0);
  for (int i = 0; i < 20; ++i) f.entities->mark_entity_dirty(1 + (n * 37 + i * 101) % 20000);
  if (n % 6 == 0) {
    const ChunkKey& k = f.keys[static_cast<std::size_t>(n) % f.keys.size()];
    f.world->set_floor_tile(k, n % CHUNK_SIZE, (n / CHUNK_SIZE) % CHUNK_SIZE, 1 + n % 2);
  }
  f.loop.drain();
}

void BM_AutosaveWhileStepping(benchmark::State& state) {
  const int chunk_count = static_cast<int>(state.range(0));
  const int entity_count = static_cast<int>(state.range(1));
  std::vector<double> ticks_ms;
  double save_seconds = 0.0;
  double prepare_ms = 0.0;
  int slices = 0;
  double finish_ms = 0.0;
  int instant_tick = 0;
  double begin_ms = 0.0;
  double chunk_pick_ms = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    Fixture f(chunk_count, entity_count);
    state.ResumeTiming();

    const auto save_start = Clock::now();
    std::atomic<bool> done{false};
    std::thread worker;
    EntitySaveCursor cursor;
    bool copied = false;
    bool started = false;
    bool writing = false;
    auto next = Clock::now();
    for (int n = 0; !(writing && done.load()); ++n) {
      const auto t0 = Clock::now();
      step(f, n);
      if (n == WARM_UP_TICKS) {
        const auto b0 = Clock::now();
        cursor = f.entities->begin_entity_save(false);
        begin_ms = std::chrono::duration<double, std::milli>(Clock::now() - b0).count();
        started = true;
      }
      if (copied && !writing) {
        // The save's instant: finish the entity copy, pick the chunks, hand over.
        const auto p0 = Clock::now();
        auto rows = std::make_shared<EntitySaveBatch>(f.entities->finish_entity_save(std::move(cursor)));
        finish_ms = std::chrono::duration<double, std::milli>(Clock::now() - p0).count();
        const auto c0 = Clock::now();
        auto chunks = std::make_shared<ChunkSaveBatch>(f.world->prepare_chunk_save(false));
        chunk_pick_ms = std::chrono::duration<double, std::milli>(Clock::now() - c0).count();
        prepare_ms = std::chrono::duration<double, std::milli>(Clock::now() - p0).count();
        worker = std::thread([&f, &done, chunks, rows] {
          f.db->save_world_metadata(1234, 360.0, false);
          f.world->write_chunk_save(*chunks);
          f.entities->write_entity_save(*rows);
          f.db->save_all();
          done.store(true);
        });
        writing = true;
        instant_tick = n - WARM_UP_TICKS;
      }
      if (started) ticks_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      next += std::chrono::microseconds(16667);
      // Between steps the event loop runs the save's copy slices (1 ms each).
      while (started && !copied && Clock::now() + std::chrono::milliseconds(1) < next) {
        copied = f.entities->continue_entity_save(cursor, std::chrono::milliseconds(1));
        ++slices;
      }
      std::this_thread::sleep_until(next);
    }
    worker.join();
    save_seconds = std::chrono::duration<double>(Clock::now() - save_start).count();
  }
  state.counters["ticks"] = static_cast<double>(ticks_ms.size());
  state.counters["tick_mean_ms"] =
      ticks_ms.empty() ? 0.0 : std::accumulate(ticks_ms.begin(), ticks_ms.end(), 0.0) / ticks_ms.size();
  state.counters["tick_p99_ms"] = percentile(ticks_ms, 0.99);
  state.counters["tick_max_ms"] = percentile(ticks_ms, 1.0);
  state.counters["instant_ms"] = prepare_ms;
  state.counters["copy_slices"] = slices;
  state.counters["finish_entities_ms"] = finish_ms;
  // Which step was slowest: 0 is the one that begins the copy.
  state.counters["worst_tick"] =
      static_cast<double>(std::max_element(ticks_ms.begin(), ticks_ms.end()) - ticks_ms.begin());
  state.counters["instant_tick"] = instant_tick;
  state.counters["begin_ms"] = begin_ms;
  state.counters["chunk_pick_ms"] = chunk_pick_ms;
  state.counters["save_s"] = save_seconds;
}
BENCHMARK(BM_AutosaveWhileStepping)
    ->Args({5000, 20000})
    ->Args({500, 2000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace morevanth

BENCHMARK_MAIN();
