// Chunk streaming: chunk_request answered in batches of two chunks, each written
// as soon as it is complete, and the wait for the chunks around a point.
#include <fmt/core.h>

#include <asio/steady_timer.hpp>
#include <charconv>
#include <cmath>

#include "server/config/server_settings.h"
#include "server/game/chunk_payload.h"
#include "server/game/game_server.h"
#include "server/game/server_log.h"
#include "server/world/chunk_key.h"
#include "shared/constants.h"
#include "shared/messages.h"
#include "shared/protocol.h"

namespace morevanth {

namespace {

using Clock = std::chrono::steady_clock;
// The longest pair of ints without padding, "-2147483648,-2147483648", is 23 characters, so the
// limit refuses no ordinary key.
constexpr std::size_t MAX_CHUNK_KEY_LENGTH = 32;
// With five different valid keys the chunks go out as 2, 2 and 1; the last flush of a request
// sends what is left over.
constexpr std::size_t BATCH_SIZE = 2;
constexpr double SLOW_REQUEST_MS = 50.0;

// The whole text has to be one int: "12" gives 12 and "+7" gives 7, while " 7", "7a", a lone "+"
// and values past the int range give nothing.
std::optional<int> parse_int(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int v = 0;
  const char* first = s.data();
  if (*first == '+') ++first;  // a leading plus reads like any decimal integer
  auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size() || first == s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// A chunk key on the wire: "x,y" in decimal, at most 32 characters.
std::optional<std::pair<int, int>> parse_chunk_key(std::string_view key) {
  if (key.size() > MAX_CHUNK_KEY_LENGTH) return std::nullopt;
  const auto comma = key.find(',');
  // Exactly one comma is accepted: "3,-2" gives (3, -2), "3,-2,1" is refused here, and "3," fails
  // below because its second half is empty.
  if (comma == std::string_view::npos || key.find(',', comma + 1) != std::string_view::npos)
    return std::nullopt;
  auto x = parse_int(key.substr(0, comma));
  auto y = parse_int(key.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return std::make_pair(*x, *y);
}

// Turns the callback of get_chunk_async into something a coroutine can await. The result is kept
// in a shared Wait, owned by both the coroutine and the callback, so it stays valid whichever of
// them finishes last. An error from loading is thrown to the awaiting caller; a null chunk without
// an error is returned as it is, so callers must check for it.
asio::awaitable<std::shared_ptr<Chunk>> GameServer::await_chunk(int chunk_x, int chunk_y, int layer_id) {
  struct Wait {
    // The expiry is the far end of the clock: the timer serves as a signal, woken by cancel and
    // not by time.
    explicit Wait(asio::io_context& io) : timer(io, asio::steady_timer::time_point::max()) {}
    asio::steady_timer timer;
    std::shared_ptr<Chunk> chunk;
    std::exception_ptr error;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>(io_);
  world_->get_chunk_async(chunk_x, chunk_y, layer_id,
                          [wait](std::shared_ptr<Chunk> chunk, std::exception_ptr error) {
                            // The result and the flag are stored before the cancel, so the woken
                            // coroutine finds them complete.
                            wait->chunk = std::move(chunk);
                            wait->error = error;
                            wait->done = true;
                            wait->timer.cancel();
                          });
  // If the callback has already run inside get_chunk_async, done is set and no wait begins.
  // Without this check the coroutine would wait on a timer whose cancel had already passed.
  while (!wait->done) {
    std::error_code ec;
    // A cancelled wait completes with operation_aborted; redirecting it into ec keeps this normal
    // wake-up from being thrown.
    co_await wait->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  if (wait->error) std::rethrow_exception(wait->error);
  co_return wait->chunk;
}

asio::awaitable<void> GameServer::handle_chunk_request(std::shared_ptr<ClientSession> session,
                                                       const Map& message) {
  const Value* chunks_value = message.find(field::CHUNKS);
  const Array empty;
  // A missing list reads as empty and a value of another type gives null; both end the request
  // without a reply.
  const Array* keys = chunks_value == nullptr ? &empty : chunks_value->as_array();
  if (keys == nullptr || keys->empty()) co_return;
  // Keys beyond the limit are ignored, not kept for later.
  const std::size_t count = std::min<std::size_t>(keys->size(), MAX_CHUNKS_PER_REQUEST);

  int requested_layer = 0;
  if (const Value* l = message.find(field::LAYER_ID)) {
    // An out-of-range layer is clamped before the cast, and a fractional one is cut toward zero,
    // so 1.9 becomes 1. NaN, infinity and non-numbers leave layer 0.
    if (auto i = l->as_int()) {
      requested_layer = static_cast<int>(std::clamp<std::int64_t>(*i, INT32_MIN, INT32_MAX));
    } else if (auto d = l->as_number(); d && std::isfinite(*d)) {
      requested_layer = static_cast<int>(std::clamp(std::trunc(*d), -2147483648.0, 2147483647.0));
    }
  }
  // The player is read only here, before the first co_await; name and layer are copied so that
  // nothing later depends on an entity that may be removed meanwhile.
  const Player* player = session->registered ? entities_->get_as<Player>(session->player_id) : nullptr;
  const std::string name = player != nullptr ? player->username : "Unknown";
  // The server's own record of the player's layer wins over the requested one, which counts only
  // when there is no player.
  const int layer = player != nullptr ? player->layer_id : requested_layer;
  if (layer != requested_layer) {
    log_category(DiagnosticCategory::Network,
                 fmt::format("⚠️ chunk_request layer mismatch from {}: requested={} using={}", name,
                             requested_layer, layer));
  }
  if (diagnostic_enabled(DiagnosticCategory::Network)) {
    std::string first;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, count); ++i) {
      const std::string* k = (*keys)[i].as_str();
      first += (i ? ", '" : "'") + (k != nullptr ? *k : std::string("?")) + "'";
    }
    console_print(
        fmt::format("📥 {} requested {} chunks: [{}]{}", name, count, first, count > 3 ? "..." : ""));
  }
  const auto request_start = Clock::now();
  // The time of the last line belongs to the server, not the session, so at most one such line a
  // second is printed for all clients together.
  if (chunkflow_logging_enabled() && request_start - last_chunkflow_log_ >= std::chrono::seconds(1)) {
    last_chunkflow_log_ = request_start;
    console_print(fmt::format("CHUNKFLOW server request from {}: n={}", name, count));
  }

  double generation_ms = 0.0;
  int fresh = 0;
  int cached = 0;
  std::size_t payload_bytes = 0;
  // Payloads are encoded once per chunk revision and shared by every
  // receiver; a batch is put together from them on the loop.
  std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> batch;
  auto flush = [&] {
    if (batch.empty()) return;
    std::string bytes = chunk_data_message(layer, batch);
    batch.clear();
    // The size is counted before the bytes are moved into send.
    payload_bytes += bytes.size();
    metrics_.record_bytes(Stream::ChunkData, bytes.size());
    session->connection->send(std::move(bytes));
  };

  for (std::size_t i = 0; i < count; ++i) {
    const std::string* key = (*keys)[i].as_str();
    if (key == nullptr) continue;
    auto coords = parse_chunk_key(*key);
    if (!coords) continue;
    // Checked again for each chunk, because the session may have been cleaned up or closed during
    // the previous await. A batch still being filled is then dropped.
    if (session->cleaned_up || !session->connection->is_open()) co_return;
    // Has to be asked before the await, which would itself load the chunk and make each one look
    // cached.
    const bool loaded = world_->get_chunk(coords->first, coords->second, layer) != nullptr;
    const auto t0 = Clock::now();
    std::shared_ptr<Chunk> chunk = co_await await_chunk(coords->first, coords->second, layer);
    if (loaded) {
      ++cached;
    } else {
      ++fresh;
      // This is time spent waiting, so it also includes other work the loop did before resuming
      // here.
      generation_ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    if (!chunk) continue;
    auto payload = cached_chunk_payload(*chunk);
    // A key listed twice in one batch is sent once, with its latest payload.
    auto same =
        std::find_if(batch.begin(), batch.end(), [&](const auto& entry) { return entry.first == *key; });
    // The comparison covers the unsent batch only: a key repeated after a flush is sent again.
    if (same != batch.end()) {
      same->second = std::move(payload);
    } else {
      batch.emplace_back(*key, std::move(payload));
    }
    if (batch.size() >= BATCH_SIZE) flush();
  }
  flush();

  const double total_ms = std::chrono::duration<double, std::milli>(Clock::now() - request_start).count();
  // Slow requests are reported even when network diagnostics are off.
  if (total_ms > SLOW_REQUEST_MS || diagnostic_enabled(DiagnosticCategory::Network)) {
    console_print(fmt::format("⏱️  SERVER CHUNK REQUEST: {} chunks for {}", count, name));
    console_print(fmt::format("   Generation: {:.2f}ms ({} new, {} cached)", generation_ms, fresh, cached));
    console_print(fmt::format("   Payload (streamed): {} bytes", payload_bytes));
    console_print(fmt::format("   Total: {:.2f}ms", total_ms));
  }
}

// Pins the square of chunks around a point and returns its keys; the same list given to
// _unpin_chunks takes the pins back.
std::vector<ChunkKey> GameServer::_pin_chunks_around_point(double x, double y, int layer_id, int radius) {
  std::vector<ChunkKey> keys;
  // NaN or infinity has no chunk, and casting it to int would be undefined.
  if (!std::isfinite(x) || !std::isfinite(y)) return keys;
  // A radius of 0, 1 or 2 gives 1, 9 or 25 chunks; larger values are cut to 2.
  radius = std::clamp(radius, 0, 2);
  // Floor, not a plain cast: x = -1 lies in chunk -1, while a cast would round toward zero and
  // give chunk 0.
  const int cx = static_cast<int>(std::floor(x / CHUNK_PIXELS));
  const int cy = static_cast<int>(std::floor(y / CHUNK_PIXELS));
  for (int dx = -radius; dx <= radius; ++dx) {
    for (int dy = -radius; dy <= radius; ++dy) keys.push_back(ChunkKey{layer_id, cx + dx, cy + dy});
  }
  for (const ChunkKey& key : keys) pinned_chunks_.insert(key);
  return keys;
}

void GameServer::_unpin_chunks(const std::vector<ChunkKey>& keys) {
  for (const ChunkKey& key : keys) {
    const auto it = pinned_chunks_.find(key);
    // Erasing through the iterator removes one entry per listed key; erasing by value would remove
    // all equal ones.
    if (it != pinned_chunks_.end()) pinned_chunks_.erase(it);
  }
}

// Waits for the same square that _pin_chunks_around_point computes, one chunk after another, but
// pins nothing itself.
asio::awaitable<void> GameServer::_ensure_chunks_ready_around_point(double x, double y, int layer_id,
                                                                    int radius) {
  if (!std::isfinite(x) || !std::isfinite(y)) co_return;
  radius = std::clamp(radius, 0, 2);
  const int cx = static_cast<int>(std::floor(x / CHUNK_PIXELS));
  const int cy = static_cast<int>(std::floor(y / CHUNK_PIXELS));
  for (int dx = -radius; dx <= radius; ++dx) {
    for (int dy = -radius; dy <= radius; ++dy) {
      try {
        co_await await_chunk(cx + dx, cy + dy, layer_id);
      } catch (const std::exception&) {
        // One chunk failing does not stop the others.
      }
    }
  }
}

// Sends the chunk's current state to each session whose player is on its layer, whatever the
// distance. A chunk that is not loaded is skipped, and the message is built once for all
// receivers.
void GameServer::chunk_changed(const ChunkKey& key) {
  auto chunk = world_->get_chunk(key.chunk_x, key.chunk_y, key.layer_id);
  if (!chunk) return;
  const std::string bytes = chunk_data_message(
      key.layer_id, {{fmt::format("{},{}", key.chunk_x, key.chunk_y), cached_chunk_payload(*chunk)}});
  for (auto& [id, session] : sessions_) {
    const Player* p = entities_->get_as<Player>(id);
    if (p == nullptr || p->layer_id != key.layer_id) continue;
    if (session->connection->send(bytes)) metrics_.record_bytes(Stream::ChunkData, bytes.size());
  }
}

}  // namespace morevanth
