// Chunk records: applying `chunk_data`, deciding which chunks the view needs
// around the camera, unloading the rest and requesting the missing ones.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "client/view/game_view.h"
#include "client/view/wire_checks.h"
#include "shared/console.h"
#include "shared/environment.h"

namespace morevanth {
namespace {

// The server serves at most this many keys of one request; the nearest go first.
constexpr std::size_t kMaxChunksPerRequest = 64;
// Chunk coordinates beyond this are not part of any world the server can hold.
constexpr std::int64_t kMaxChunkCoordinate =
    static_cast<std::int64_t>(MAX_WORLD_COORDINATE / CHUNK_PIXELS) + 1;

std::optional<std::int64_t> parse_coordinate(std::string_view s) {
  std::int64_t v = 0;
  if (s.empty() || s.size() > 16) return std::nullopt;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be consumed, so "12a" is refused rather than read as 12.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  if (v < -kMaxChunkCoordinate || v > kMaxChunkCoordinate) return std::nullopt;
  return v;
}

// "cx,cy" with two decimal integers; nothing for any other text.
std::optional<std::pair<std::int64_t, std::int64_t>> parse_chunk_key(std::string_view key) {
  if (key.size() > 32) return std::nullopt;
  const auto comma = key.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = parse_coordinate(key.substr(0, comma));
  // Everything after the first comma belongs to the second number, so "3,-4" is accepted while
  // "1,2,3" fails on "2,3".
  const auto y = parse_coordinate(key.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

bool chunkflow_logging() {
  // The static is initialised once, so changing the environment variable after the first call has
  // no effect.
  static const bool on = switch_enabled(process_environment()("MOREVANTH_LOG_CHUNKFLOW"));
  return on;
}

// A plain cast would round toward zero and turn -0.5 into 0 instead of -1. The value must be
// finite and fit the integer type, which is why callers check coordinates first.
std::int64_t floor_to_int(double v) {
  return static_cast<std::int64_t>(std::floor(v));
}

}  // namespace

void GameView::apply_chunk_data(const Map& m) {
  const double t0 = now();
  const std::int64_t layer = message_layer(m);
  // A reply for a layer the player has since left is dropped whole.
  if (layer != state_.connection.layer()) return;
  const Map* chunks = m.get_map("chunks");
  if (chunks == nullptr) return;
  std::size_t processed = 0;
  auto& cache = state_.chunks;
  for (const auto& [key, payload_value] : *chunks) {
    const auto coords = parse_chunk_key(key);
    const Map* payload = payload_value.as_map();
    // One malformed record is skipped without losing the rest of the message. Tiles are required;
    // corners, floor and wall data are optional.
    if (!coords || payload == nullptr) continue;
    const Value* tiles = payload->find("tiles");
    if (tiles == nullptr || tiles->is_nil()) continue;
    ClientChunk chunk(coords->first, coords->second, tiles, payload->find("corners"));
    chunk.set_floor_tiles(payload->find("floor_tiles"));
    chunk.set_wall_tiles(payload->find("wall_tiles"));
    if (chunk.has_walls()) {
      // These flags are only raised here: a chunk without walls does not clear them, since other
      // chunks may still have some.
      state_.world.world_has_walls = true;
      state_.world.room_mask_dirty = true;
    }
    const ChunkKey ck{layer, coords->first, coords->second};
    // A chunk sent again replaces the stored one entirely, including its floor and wall tiles.
    cache.loaded_chunks.insert_or_assign(ck, std::move(chunk));
    // The insert doubles as the duplicate test: a key is queued only if it was not already marked
    // as enqueued, so repeated messages do not queue it twice.
    if (!cache.chunks_with_sprites.contains(ck) && cache.chunk_tile_build_enqueued.insert(ck).second) {
      cache.chunk_tile_build_queue.push_back(ck);
    }
    ++processed;
  }
  const double total_ms = (now() - t0) * 1000.0;
  // The message was decoded on the connection thread; only the processing is timed here.
  if (total_ms > 50.0 || log_network_errors_) {
    console_print("⏱️  CLIENT CHUNK RECEIVE: {} chunks", processed);
    console_print("   Processing: {:.2f}ms", total_ms);
    console_print("   Total: {:.2f}ms", total_ms);
  }
  if (chunkflow_logging() && now() - cache.last_chunkflow_log_time >= 1.0) {
    cache.last_chunkflow_log_time = now();
    console_print("CHUNKFLOW loaded={} sprites={} ready={}", cache.loaded_chunks.size(),
                  cache.chunks_with_sprites.size(), cache.chunk_tile_build_queue.size());
  }
}

// Works from window pixels to world tiles to chunks, with a margin at each step. Unusable camera
// or window values are replaced by defaults, so the loops below always have finite bounds.
std::vector<ChunkKey> GameView::needed_chunks() const {
  const auto& c = state_.chunks;
  const double zoom = c.camera_zoom > 0.0 && std::isfinite(c.camera_zoom) ? c.camera_zoom : 1.0;
  const int width = c.window_width > 0 ? c.window_width : 1280;
  const int height = c.window_height > 0 ? c.window_height : 720;
  const double cx = is_sane_coordinate(c.camera_x) ? c.camera_x : 0.0;
  const double cy = is_sane_coordinate(c.camera_y) ? c.camera_y : 0.0;
  // Dividing by the zoom gives the visible world size: a 1280-pixel window at zoom 2 shows 640
  // world pixels.
  const std::int64_t w = floor_to_int(width / zoom / TILE_SIZE);
  const std::int64_t h = floor_to_int(height / zoom / TILE_SIZE);
  const std::int64_t tx = floor_to_int(cx / TILE_SIZE), ty = floor_to_int(cy / TILE_SIZE);
  // The right and top bounds are exclusive. With w = 41 and tx = 100, left is 79 and right is 122,
  // so tiles 79 to 121 are covered.
  const std::int64_t left = tx - floor_div(w, 2) - 1, right = tx + floor_div(w, 2) + 2;
  const std::int64_t bottom = ty - floor_div(h, 2) - 1, top = ty + floor_div(h, 2) + 2;
  const std::int64_t chunk_left = floor_div(left, CHUNK_SIZE) - 1;
  // Subtracting 1 gives the last covered tile; adding 2 allows one spare chunk and keeps the bound
  // exclusive. If a chunk had 16 tiles, tiles 79 to 121 would lie in chunks 4 to 7, and chunks 3
  // to 8 would be needed.
  const std::int64_t chunk_right = floor_div(right - 1, CHUNK_SIZE) + 2;
  const std::int64_t chunk_bottom = floor_div(bottom, CHUNK_SIZE) - 1;
  const std::int64_t chunk_top = floor_div(top - 1, CHUNK_SIZE) + 2;
  std::vector<ChunkKey> keys;
  const std::int64_t layer = state_.connection.layer();
  for (std::int64_t y = chunk_bottom; y < chunk_top; ++y) {
    for (std::int64_t x = chunk_left; x < chunk_right; ++x) keys.push_back({layer, x, y});
  }
  return keys;
}

void GameView::manage_chunks(bool force) {
  auto& c = state_.chunks;
  const double t = now();
  // A negative last time means no pass has run yet, so the first call is not held back.
  if (!force && c.last_chunk_mgmt_time >= 0.0 && t - c.last_chunk_mgmt_time < 0.25) return;
  c.last_chunk_mgmt_time = t;
  // The camera follows the local player.
  c.camera_x = state_.player.x;
  c.camera_y = state_.player.y;
  // needed_chunks reads the camera, so the position has to be copied before this call.
  const std::vector<ChunkKey> needed = needed_chunks();
  std::unordered_set<ChunkKey, ChunkKeyHash> needed_set(needed.begin(), needed.end());
  for (auto it = c.loaded_chunks.begin(); it != c.loaded_chunks.end();) {
    // Keys include the layer, so after a layer change the old layer's chunks no longer match and
    // are unloaded here.
    if (needed_set.contains(it->first)) {
      ++it;
      continue;
    }
    // The map entry is erased last because the steps before it still use its key. The build queue
    // is left alone, so whoever takes from it may meet a key that is no longer loaded.
    effects_->release_chunk_batch(it->first);
    c.chunks_with_sprites.erase(it->first);
    if (c.chunk_tile_build_active_key == it->first) c.chunk_tile_build_active_key.reset();
    it = c.loaded_chunks.erase(it);
  }
  std::vector<ChunkKey> missing;
  for (const ChunkKey& k : needed) {
    if (!c.loaded_chunks.contains(k)) missing.push_back(k);
  }
  request_chunks(missing);
}

// Nothing here remembers what was asked for, so a chunk still missing on the next pass is
// requested again.
void GameView::request_chunks(const std::vector<ChunkKey>& missing) {
  if (missing.empty() || requests_ == nullptr || !requests_->connected()) return;
  const double px = is_sane_coordinate(state_.player.x) ? state_.player.x : 0.0;
  const double py = is_sane_coordinate(state_.player.y) ? state_.player.y : 0.0;
  const std::int64_t pcx = floor_to_int(px / CHUNK_PIXELS), pcy = floor_to_int(py / CHUNK_PIXELS);
  std::vector<ChunkKey> order = missing;
  // Squared distances are enough for ordering: from chunk (2,3), (2,5) scores 4 and goes before
  // (4,4) with 5. The stable sort keeps the incoming order for ties.
  std::stable_sort(order.begin(), order.end(), [&](const ChunkKey& a, const ChunkKey& b) {
    const auto da = (a.x - pcx) * (a.x - pcx) + (a.y - pcy) * (a.y - pcy);
    const auto db = (b.x - pcx) * (b.x - pcx) + (b.y - pcy) * (b.y - pcy);
    return da < db;
  });
  if (order.size() > kMaxChunksPerRequest) order.resize(kMaxChunksPerRequest);
  std::vector<std::string> keys;
  keys.reserve(order.size());
  for (const ChunkKey& k : order) keys.push_back(std::to_string(k.x) + "," + std::to_string(k.y));
  // The count is taken now because the keys are moved away in the next call.
  const std::size_t n = keys.size();
  requests_->request_chunks(std::move(keys), state_.connection.layer());
  auto& c = state_.chunks;
  if (chunkflow_logging() &&
      (c.last_chunkflow_request_log_time < 0.0 || now() - c.last_chunkflow_request_log_time >= 1.0)) {
    c.last_chunkflow_request_log_time = now();
    console_print("CHUNKFLOW request n={} loaded={}", n, c.loaded_chunks.size());
  }
}

std::optional<std::int32_t> GameView::terrain_under_player() const {
  const auto& p = state_.player;
  if (!is_sane_coordinate(p.x) || !is_sane_coordinate(p.y)) return std::nullopt;
  const std::int64_t tx = floor_to_int(p.x / TILE_SIZE), ty = floor_to_int(p.y / TILE_SIZE);
  const ChunkKey key{state_.connection.layer(), floor_div(tx, CHUNK_SIZE), floor_div(ty, CHUNK_SIZE)};
  const auto it = state_.chunks.loaded_chunks.find(key);
  if (it == state_.chunks.loaded_chunks.end()) return std::nullopt;
  // Converts the world tile to a position within its chunk. With 16 tiles to a chunk, tile 37 is
  // tile 5 of chunk 2, and tile -1 is tile 15 of chunk -1, which relies on floor_div rounding
  // down.
  return it->second.tile(static_cast<int>(tx - key.x * CHUNK_SIZE),
                         static_cast<int>(ty - key.y * CHUNK_SIZE));
}

}  // namespace morevanth
