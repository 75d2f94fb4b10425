// World database: cost of an autosave batch, and how long a read from the
// event loop waits while such a batch is being written on another thread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "server/database/database.h"

namespace morevanth {
namespace {

struct TempDb {
  TempDb() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morevanth_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    db = std::make_unique<Database>((dir / "world.db").string());
    db->connect();
  }
  ~TempDb() {
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
  std::unique_ptr<Database> db;
};

std::vector<TileRow> tiles(int seed) {
  std::vector<TileRow> g(CHUNK_SIZE);
  for (int y = 0; y < CHUNK_SIZE; ++y) {
    for (int x = 0; x < CHUNK_SIZE; ++x) g[y][x] = (seed + x * 7 + y * 3) % 3;
  }
  return g;
}

std::vector<CornerRow> corners(int seed) {
  std::vector<CornerRow> g(CHUNK_SIZE);
  for (int y = 0; y < CHUNK_SIZE; ++y) {
    for (int x = 0; x < CHUNK_SIZE; ++x) g[y][x] = TileCorners{(seed + x) % 3, (seed + y) % 3, 1, 2};
  }
  return g;
}

// One autosave of N freshly generated chunks: N rows in one batch, one commit.
void BM_SaveChunkBatch(benchmark::State& state) {
  TempDb t;
  const auto terrain = tiles(1);
  const auto corner = corners(1);
  const std::vector<TileRow> zeros(CHUNK_SIZE);
  const int n = static_cast<int>(state.range(0));
  int round = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) t.db->save_chunk(0, i, round, terrain, corner, zeros, zeros);
    t.db->save_all();
    ++round;
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SaveChunkBatch)->Arg(1000)->Unit(benchmark::kMillisecond);

// A login's read while another thread keeps writing chunk rows into batches of
// 5000 (committing each): the read waits for at most one row statement or a
// commit, not for the batch. max_us is the slowest single read seen.
void BM_LoadPlayerDuringAutosave(benchmark::State& state) {
  TempDb t;
  t.db->save_player(1, "alice", 0, 1.0, 2.0, Map{{"health", 100}});
  t.db->save_all();
  std::atomic<bool> stop{false};
  const bool writing = state.range(0) != 0;
  std::thread writer;
  if (writing) {
    writer = std::thread([&] {
      const auto terrain = tiles(2);
      const auto corner = corners(2);
      const std::vector<TileRow> zeros(CHUNK_SIZE);
      for (int round = 0; !stop.load(); ++round) {
        for (int i = 0; i < 5000 && !stop.load(); ++i)
          t.db->save_chunk(1, i, round, terrain, corner, zeros, zeros);
        t.db->save_all();
      }
    });
  }
  double max_us = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto player = t.db->load_player("alice");
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    max_us = std::max(max_us, us);
    benchmark::DoNotOptimize(player);
  }
  stop.store(true);
  if (writer.joinable()) writer.join();
  state.counters["max_us"] = max_us;
}
BENCHMARK(BM_LoadPlayerDuringAutosave)->Arg(0)->Arg(1)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morevanth

BENCHMARK_MAIN();
