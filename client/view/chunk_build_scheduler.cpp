/*
 * Spends a limited number of tiles and milliseconds per frame on queued chunks and keeps its place
 * between frames in ChunkCacheState: the queue, the active key and the next tile index.
 * build_chunk_tiles picks a key through take_next_key, feeds its tiles to the sink and records the
 * chunk once finished. Zoom changes and the terrain warm-up reach it through the boost end time,
 * which it compares with now_s, so both must use the same clock. While the warm-up wait is pending
 * nothing is built, and count_gpu_prewarm_frame has to be called to end it.
 */
#include "client/view/chunk_build_scheduler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace morevanth {
namespace {

constexpr double kDefaultBudgetMs = 1.5;
constexpr double kMaxBudgetMs = 12.0;
constexpr int kDefaultTileCap = CHUNK_TILES;
constexpr int kMaxTileCap = 2048;
// How many of the oldest waiting chunks compete for being built next.
constexpr std::size_t kChoiceWindow = 20;
// The clock is read every this many tiles.
constexpr int kTilesPerClockCheck = 16;

double real_or(const EnvironmentLookup& env, std::string_view name, double fallback) {
  const auto text = env(name);
  if (!text) return fallback;
  return parse_real_text(*text).value_or(fallback);
}

// Tries the integer form first, so large whole numbers do not lose digits by passing through a
// double.
std::int64_t integer_or(const EnvironmentLookup& env, std::string_view name, std::int64_t fallback) {
  const auto text = env(name);
  if (!text) return fallback;
  if (const auto i = parse_integer_text(*text)) return *i;
  // "300.0" and the like count as their whole part.
  if (const auto r = parse_real_text(*text); r && std::isfinite(*r)) {
    // Converting a double outside the 64-bit range is undefined, so the value is first held just
    // inside it; the cast then cuts toward zero, turning 2.9 into 2.
    return static_cast<std::int64_t>(std::clamp(*r, -9e18, 9e18));
  }
  return fallback;
}

double clamped_seconds(double v, double fallback, double hi) {
  // Tested before the clamp because NaN would pass through it; infinity also gives the fallback,
  // not the upper limit.
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, 0.0, hi);
}

// Not finite or not positive means the default; never above the ceiling.
double sane_budget(double ms) {
  if (!std::isfinite(ms) || ms <= 0.0) return kDefaultBudgetMs;
  return std::min(ms, kMaxBudgetMs);
}

// Zero and negative caps give the default, so a cap can never stop building altogether. The
// minimum is taken in 64 bits before narrowing: 5000 becomes 2048.
int sane_cap(std::int64_t tiles) {
  if (tiles <= 0) return kDefaultTileCap;
  return static_cast<int>(std::min<std::int64_t>(tiles, kMaxTileCap));
}

std::int64_t chunk_distance2(const ChunkKey& k, std::int64_t px, std::int64_t py) {
  // Keys come from the wire within the world's bounds, so this cannot overflow.
  const std::int64_t dx = k.x - px, dy = k.y - py;
  return dx * dx + dy * dy;
}

// Takes the nearest of the first twenty queued keys; the others go back to the
// end of the queue in their order.
ChunkKey take_next_key(ChunkCacheState& c, std::int64_t px, std::int64_t py) {
  // The queue must not be empty: with n at 0, n - 1 would wrap and there would be no element to
  // choose.
  const std::size_t n = std::min(kChoiceWindow, c.chunk_tile_build_queue.size());
  std::size_t best = 0;
  for (std::size_t i = 1; i < n; ++i) {
    // The strict comparison lets the older key win when distances are equal.
    if (chunk_distance2(c.chunk_tile_build_queue[i], px, py) <
        chunk_distance2(c.chunk_tile_build_queue[best], px, py)) {
      best = i;
    }
  }
  const ChunkKey chosen = c.chunk_tile_build_queue[best];
  std::vector<ChunkKey> others;
  others.reserve(n - 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (i != best) others.push_back(c.chunk_tile_build_queue[i]);
  }
  // Moving the passed-over keys back brings new ones into the window: with 30 waiting, the 10 not
  // yet considered come first next time, followed by the 19 that lost.
  c.chunk_tile_build_queue.erase(c.chunk_tile_build_queue.begin(),
                                 c.chunk_tile_build_queue.begin() + static_cast<std::ptrdiff_t>(n));
  c.chunk_tile_build_queue.insert(c.chunk_tile_build_queue.end(), others.begin(), others.end());
  c.chunk_tile_build_enqueued.erase(chosen);
  return chosen;
}

}  // namespace

ChunkBuildSettings ChunkBuildSettings::from_environment(const EnvironmentLookup& env) {
  ChunkBuildSettings s;
  // The two budgets are stored as parsed; chunk_build_budget_ms applies their limits on each call.
  s.budget_ms = real_or(env, "MOREVANTH_CHUNK_BUILD_BUDGET_MS", s.budget_ms);
  s.boost_budget_ms = real_or(env, "MOREVANTH_CHUNK_BUILD_BOOST_BUDGET_MS", s.boost_budget_ms);
  s.tiles_per_frame = sane_cap(integer_or(env, "MOREVANTH_TILES_PER_FRAME", s.tiles_per_frame));
  s.boost_tiles = sane_cap(integer_or(env, "MOREVANTH_CHUNK_BUILD_BOOST_TILES", s.boost_tiles));
  s.startup_boost_s =
      clamped_seconds(real_or(env, "MOREVANTH_CHUNK_BUILD_STARTUP_BOOST_S", s.startup_boost_s), 1.5, 10.0);
  s.zoom_boost_s = clamped_seconds(real_or(env, "MOREVANTH_CHUNK_BUILD_BOOST_S", s.zoom_boost_s), 0.6, 5.0);
  if (const auto text = env("MOREVANTH_GPU_PREWARM")) {
    std::string v(trim_blanks(*text));
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char ch) { return std::tolower(ch); });
    s.gpu_prewarm = !(v == "0" || v == "false" || v == "no" || v == "off");
  }
  s.gpu_prewarm_frames = static_cast<int>(
      std::clamp<std::int64_t>(integer_or(env, "MOREVANTH_GPU_PREWARM_FRAMES", s.gpu_prewarm_frames), 1, 10));
  s.sprite_pool_max = std::max<std::int64_t>(0, integer_or(env, "MOREVANTH_TERRAIN_SPRITE_POOL_MAX", 8192));
  return s;
}

double chunk_build_budget_ms(const ChunkBuildSettings& s, bool boost) {
  const double base = sane_budget(s.budget_ms);
  // The larger value wins, so a boost set below the normal budget cannot slow building: 5 ms with
  // a boost of 2 ms stays 5 ms.
  return boost ? std::max(base, sane_budget(s.boost_budget_ms)) : base;
}

int chunk_build_tile_cap(const ChunkBuildSettings& s, bool boost) {
  const int base = sane_cap(s.tiles_per_frame);
  return boost ? std::max(base, sane_cap(s.boost_tiles)) : base;
}

void note_zoom_for_chunk_boost(ChunkCacheState& c, double zoom, double now_s, const ChunkBuildSettings& s) {
  if (c.last_zoom_for_chunk_boost && std::fabs(zoom - *c.last_zoom_for_chunk_boost) > 1e-6) {
    c.chunk_build_boost_until = now_s + s.zoom_boost_s;
  }
  // Recorded on each call, so the comparison is with the previous call's zoom and not with the one
  // that last started a boost.
  c.last_zoom_for_chunk_boost = zoom;
}

void start_terrain_warmup(ChunkCacheState& c, double now_s, const ChunkBuildSettings& s) {
  c.gpu_prewarm_pending = s.gpu_prewarm;
  c.gpu_prewarm_frames_left = s.gpu_prewarm ? s.gpu_prewarm_frames : 0;
  c.chunk_build_boost_until = now_s + s.startup_boost_s;
}

void count_gpu_prewarm_frame(ChunkCacheState& c) {
  if (!c.gpu_prewarm_pending) return;
  // With two frames to wait, the first call leaves one and the second ends the wait.
  if (--c.gpu_prewarm_frames_left <= 0) {
    c.gpu_prewarm_pending = false;
    c.gpu_prewarm_frames_left = 0;
  }
}

ChunkBuildReport build_chunk_tiles(ChunkCacheState& c, std::int64_t px, std::int64_t py, double now_s,
                                   const std::function<double()>& clock, const ChunkBuildSettings& s,
                                   ChunkTileSink& sink) {
  ChunkBuildReport report;
  report.boost = now_s < c.chunk_build_boost_until;
  report.budget_ms = chunk_build_budget_ms(s, report.boost);
  report.tile_cap = chunk_build_tile_cap(s, report.boost);
  // A chunk left half-built by the previous frame is finished even when nothing
  // else waits.
  const bool idle = c.chunk_tile_build_queue.empty() && !c.chunk_tile_build_active_key;
  if (idle || c.gpu_prewarm_pending) {
    report.queue_length = c.chunk_tile_build_queue.size();
    c.last_build = report;
    return report;
  }
  const double start = clock();
  const auto spent = [&] { return (clock() - start) * 1000.0 >= report.budget_ms; };
  bool out_of_time = false;
  while (report.tiles_done < report.tile_cap && !out_of_time) {
    // An active chunk from an earlier frame is resumed without a new choice, even if the player
    // has moved nearer to another, so begin_chunk is not repeated for it.
    if (!c.chunk_tile_build_active_key) {
      if (c.chunk_tile_build_queue.empty()) break;
      const ChunkKey key = take_next_key(c, px, py);
      // A key may have been pictured or unloaded while it waited. It has already left the queue,
      // so continuing still makes progress.
      if (c.chunks_with_sprites.contains(key) || !c.loaded_chunks.contains(key)) continue;
      c.chunk_tile_build_active_key = key;
      c.chunk_tile_build_active_index = 0;
      sink.begin_chunk(key);
    }
    const ChunkKey key = *c.chunk_tile_build_active_key;
    // Looked up anew because the chunk may have gone since the last frame. An abandoned chunk gets
    // no finish_chunk, so a sink must accept begin_chunk for another key while one is unfinished.
    const auto found = c.loaded_chunks.find(key);
    if (found == c.loaded_chunks.end()) {  // unloaded under us: abandoned
      c.chunk_tile_build_active_key.reset();
      continue;
    }
    // A reference, so progress survives the frame: with 200 tiles already done and a cap of 256,
    // this frame builds the last 56 and then 200 of the next chunk.
    int& index = c.chunk_tile_build_active_index;
    while (index < CHUNK_TILES && report.tiles_done < report.tile_cap) {
      sink.build_tile(key, found->second, index);
      ++index;
      ++report.tiles_done;
      // The count runs across chunks within the frame. Time is first checked after 16 tiles, so
      // even a tiny budget makes progress, and an overrun is noticed at most 16 tiles late.
      if (report.tiles_done % kTilesPerClockCheck == 0 && spent()) {
        out_of_time = true;
        break;
      }
    }
    // Tested after a time-out as well: when the clock check falls on the last tile, the chunk is
    // still finished in this frame.
    if (index >= CHUNK_TILES) {
      sink.finish_chunk(key);
      c.chunks_with_sprites.insert(key);
      c.chunk_tile_build_active_key.reset();
      c.chunk_tile_build_active_index = 0;
    }
  }
  report.queue_length = c.chunk_tile_build_queue.size();
  c.last_build = report;
  return report;
}

}  // namespace morevanth
