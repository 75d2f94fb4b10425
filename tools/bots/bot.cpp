/*
 * Plays one simulated user on top of NetworkClient: run logs in with retries, then calls think in
 * a loop until the phase turns to Stopping or the connection drops. Incoming messages reach
 * on_message on other threads and update position, resources, chunks and counters under mutex_.
 * think copies what it needs under that lock and sends with the lock released. One pass handles
 * chunk requests, ping and chat first, then lets harvesting or walking set the velocity, which
 * send_movement transmits last. begin_window and end_window bracket the measured span that result
 * reports.
 */
#include "tools/bots/bot.h"

#include <fmt/core.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cmath>

#include "shared/console.h"
#include "shared/constants.h"
#include "shared/geometry.h"
#include "shared/messages.h"
#include "shared/wire_features.h"

namespace morevanth::bots {

namespace {

constexpr auto THINK_PERIOD = std::chrono::milliseconds(33);
constexpr auto MOVE_RESEND = std::chrono::milliseconds(120);  // the client's pacing while moving
constexpr auto CHUNK_PASS = std::chrono::milliseconds(250);
constexpr auto PING_PERIOD = std::chrono::seconds(5);
// Spacing of the position samples in decide_movement. A bot with a non-zero velocity that covers
// less than STUCK_DISTANCE between two samples counts as blocked.
constexpr auto STUCK_PERIOD = std::chrono::milliseconds(600);
constexpr int CONNECT_ATTEMPTS = 5;
// A server busy hashing other logins' secrets asks for a later try; those
// refusals do not count as attempts, up to this many.
constexpr int BUSY_RETRIES = 60;
constexpr double STUCK_DISTANCE = 10.0;
// The camera of a 1280 x 720 window at zoom 1, in tiles.
constexpr int VIEW_TILES_W = 1280 / TILE_SIZE;
constexpr int VIEW_TILES_H = 720 / TILE_SIZE;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Rounds down for positive b, where plain division would round towards zero and merge the chunks
// on both sides of the origin. With b = 16, -1 gives -(16 / 16) = -1 and -17 gives -(32 / 16) =
// -2.
int floor_div(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Empty unless both coordinates are present and numeric, so callers keep the last known position
// instead of jumping to 0.
std::optional<Vec2> position_of(const Map& snapshot) {
  const Value* x = snapshot.find(field::X);
  const Value* y = snapshot.find(field::Y);
  if (x == nullptr || y == nullptr) return std::nullopt;
  const auto px = x->as_number();
  const auto py = y->as_number();
  if (!px || !py) return std::nullopt;
  return Vec2{*px, *py};
}

std::string random_secret() {
  std::random_device device;
  std::string secret;
  // Zero padding gives each draw at least eight hex digits, so small values do not shorten the
  // secret.
  for (int i = 0; i < 4; ++i) secret += fmt::format("{:08x}", device());
  return secret;
}

asio::awaitable<void> pause(Clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  // With the error redirected into ec, a cancelled timer simply resumes the coroutine instead of
  // throwing through run.
  std::error_code ec;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

}  // namespace

// The fields are unsigned, so a must be the later copy or the differences wrap. A counter added to
// BotCounters needs a line here too, or windows will report it as 0.
BotCounters operator-(const BotCounters& a, const BotCounters& b) {
  BotCounters d;
  d.players_updates = a.players_updates - b.players_updates;
  d.state_updates = a.state_updates - b.state_updates;
  d.state_deltas = a.state_deltas - b.state_deltas;
  d.chunk_messages = a.chunk_messages - b.chunk_messages;
  d.chunks_received = a.chunks_received - b.chunks_received;
  d.inventory_updates = a.inventory_updates - b.inventory_updates;
  d.moves_sent = a.moves_sent - b.moves_sent;
  d.harvest_starts = a.harvest_starts - b.harvest_starts;
  d.chats_sent = a.chats_sent - b.chats_sent;
  d.deaths = a.deaths - b.deaths;
  d.traffic.tcp_bytes_in = a.traffic.tcp_bytes_in - b.traffic.tcp_bytes_in;
  d.traffic.tcp_bytes_out = a.traffic.tcp_bytes_out - b.traffic.tcp_bytes_out;
  d.traffic.udp_bytes_in = a.traffic.udp_bytes_in - b.traffic.udp_bytes_in;
  d.traffic.udp_bytes_out = a.traffic.udp_bytes_out - b.traffic.udp_bytes_out;
  d.traffic.udp_datagrams_in = a.traffic.udp_datagrams_in - b.traffic.udp_datagrams_in;
  // A maximum cannot be subtracted, so this carries the later copy's value, which covers the run
  // so far and not just the window.
  d.traffic.max_udp_datagram_in = a.traffic.max_udp_datagram_in;
  return d;
}

// Only a reference to options is kept, so they must outlive the bot. The seed fixes the sequence
// of random draws, though message timing still affects what the bot does with them.
Bot::Bot(int index, const SwarmOptions& options, Vec2 area_centre, std::uint64_t seed)
    : options_(options),
      centre_(area_centre),
      name_(fmt::format("{}{}", options.name_prefix, index)),
      rng_(seed) {
  if (!options.verbose) client_.set_log_sink([](std::string_view) {});
  if (options.features) client_.set_login_features(supported_wire_features());
  // Each name is claimed with a secret of its own, known only to this run.
  if (options.secrets) client_.set_login_secret(random_secret());
  // The callback holds this, so the bot has to stay at one address while the client can deliver
  // messages.
  client_.set_message_callback([this](Map m) { on_message(std::move(m)); });
}

// rng_ has no lock; call this only from run and the methods it drives.
double Bot::uniform(double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

asio::awaitable<void> Bot::run(const Phase& phase) {
  const auto started = Clock::now();
  bool ok = false;
  // The server bounds the logins in progress per address, and every bot comes
  // from this one: a bot turned away early tries again a little later.
  int busy = 0;
  for (int attempt = 0; attempt < CONNECT_ATTEMPTS && !ok && phase != Phase::Stopping; ++attempt) {
    // The first try goes out at once. Later ones wait a random time, so bots turned away together
    // do not all come back together.
    if (attempt > 0 || busy > 0)
      co_await pause(std::chrono::milliseconds(static_cast<int>(uniform(300.0, 1500.0))));
    auto connecting = client_.connect(options_.host, options_.port, name_);
    ok = co_await std::move(connecting);
    // exchange reads and clears the flag, so one busy answer is counted once. refused_ was set
    // along with it and must be reset, or the check below would end the loop. The decrement
    // cancels the loop's increment: attempt 0 becomes -1 and then 0 again, which is why the pause
    // also tests busy. After 60 such retries a further busy refusal is final.
    if (!ok && busy_.exchange(false) && busy < BUSY_RETRIES) {
      refused_ = false;
      ++busy;
      --attempt;
      continue;
    }
    if (ok || refused_) break;
  }
  // Spans all attempts and the pauses between them, not just the successful one.
  connect_ms_ = ms_between(started, Clock::now());
  // Also set after a failure, so whoever waits for the login phase is not held up by a bot that
  // gave up.
  connect_finished_ = true;
  if (!ok) {
    console_print(fmt::format("❌ {} could not connect", name_));
    co_return;
  }
  const auto ex = co_await asio::this_coro::executor;
  // Both loops are detached and run does not await them, so the bot, which owns client_, must
  // outlive them.
  asio::co_spawn(ex, client_.receive_loop(), asio::detached);
  asio::co_spawn(ex, client_.send_loop(), asio::detached);

  const auto now = Clock::now();
  last_think_ = now;
  next_ping_ = now + PING_PERIOD;
  // The first chat falls between 0.2 and 1.8 intervals from now, 2 to 18 seconds for an interval
  // of 10, which spreads the swarm's messages out.
  next_chat_ = now + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(uniform(0.2, 1.8) * options_.chat_interval_s));
  stuck_check_at_ = now + STUCK_PERIOD;
  while (phase != Phase::Stopping) {
    // Reached only while the phase is not Stopping, so an ordinary shutdown is not recorded as a
    // lost connection.
    if (!client_.connected()) {
      lost_ = true;
      break;
    }
    think(Clock::now());
    co_await pause(THINK_PERIOD);
  }
  client_.disconnect();
}

// Once decide_movement has seen the bot inside, the answer stays true until a death clears it.
// Before that, the current position is tested against a square with sides of area_px. Takes
// mutex_, so the caller must not hold it.
bool Bot::arrived() const {
  if (reached_area_) return true;
  std::lock_guard lock(mutex_);
  if (!position_) return false;
  const double half = options_.area_px / 2.0;
  return std::abs(position_->x - centre_.x) <= half && std::abs(position_->y - centre_.y) <= half;
}

BotCounters Bot::counters_now() const {
  std::lock_guard lock(mutex_);
  BotCounters c = counters_;
  c.traffic = client_.traffic();
  return c;
}

void Bot::begin_window() {
  // arrived and counters_now each lock mutex_, which is not recursive, so both have to run before
  // the lock below.
  arrived_at_window_ = arrived();
  window_start_ = counters_now();
  std::lock_guard lock(mutex_);
  // Drops samples from an earlier window, so result returns only lags recorded from here on.
  ack_lag_ms_.clear();
  record_lag_ = true;
}

void Bot::end_window() {
  window_result_ = counters_now() - window_start_;
  std::lock_guard lock(mutex_);
  record_lag_ = false;
}

BotResult Bot::result() const {
  BotResult r;
  r.name = name_;
  // The first two values are set after a failed login as well; the player id is what marks a login
  // that got through.
  r.connected = connect_finished_ && connect_ms_ > 0.0 && client_.player_id() > 0;
  r.lost = lost_;
  r.arrived = arrived_at_window_;
  r.connect_ms = connect_ms_;
  r.window = window_result_;
  r.max_datagram = client_.traffic().max_udp_datagram_in;
  std::lock_guard lock(mutex_);
  r.udp_bind_ms = udp_bind_ms_;
  r.ack_lag_ms = ack_lag_ms_;
  return r;
}

void Bot::on_message(Map message) {
  const auto now = Clock::now();
  const std::string type = message.get_str(field::TYPE);
  const std::int64_t me = client_.player_id();
  std::lock_guard lock(mutex_);
  if (type == msg::PLAYERS_UPDATE) {
    ++counters_.players_updates;
    const Array* players = message.get_array(field::PLAYERS);
    if (players == nullptr) return;
    for (const Value& v : *players) {
      const Map* p = v.as_map();
      if (p == nullptr || p->get_int(field::ID) != me) continue;
      if (auto pos = position_of(*p)) position_ = pos;
      const std::int64_t ack = p->get_int(field::MOVE_ACK);
      // Repeated or older acknowledgements, which can arrive when datagrams are reordered, are
      // skipped, so each number yields at most one lag sample.
      if (ack > last_ack_) {
        last_ack_ = ack;
        // sent_moves_ is a ring of 256 slots, so moves 5 and 261 share slot 5. Comparing the
        // stored number keeps an overwritten slot from producing a false lag.
        const auto& sent = sent_moves_[static_cast<std::size_t>(ack) % sent_moves_.size()];
        if (record_lag_ && sent.first == ack) ack_lag_ms_.push_back(ms_between(sent.second, now));
      }
      break;
    }
  } else if (type == msg::STATE_UPDATE || type == msg::STATE_DELTA) {
    on_state(message, type == msg::STATE_DELTA);
  } else if (type == msg::CHUNK_DATA) {
    ++counters_.chunk_messages;
    const Map* chunks = message.get_map(field::CHUNKS);
    // The bot requests layer 0 only, and loaded_chunks_ keys carry no layer, so chunks of another
    // layer must not be entered.
    if (chunks == nullptr || message.get_int(field::LAYER_ID) != 0) return;
    for (const auto& [key, payload] : *chunks) {
      int cx = 0;
      int cy = 0;
      // A key that does not parse still counts as received but is not marked as loaded, so
      // manage_chunks goes on requesting that chunk while it is in range.
      if (std::sscanf(key.c_str(), "%d,%d", &cx, &cy) == 2) loaded_chunks_.insert({cx, cy});
      ++counters_.chunks_received;
    }
  } else if (type == msg::INVENTORY_UPDATE) {
    ++counters_.inventory_updates;
  } else if (type == msg::LOGIN_REFUSED) {
    // Either reason stops the current attempt; busy_ on top of it tells run to try again, so only
    // other refusals are printed.
    refused_ = true;
    if (message.get_str(field::MESSAGE_KEY) == tr::LOGIN_SERVER_BUSY) {
      busy_ = true;
    } else {
      console_print(fmt::format("❌ {} refused: {}", name_, message.get_str(field::MESSAGE_KEY)));
    }
  } else if (type == msg::WELCOME) {
    welcome_time_ = now;
    // Gives think its first position; until then it returns without sending anything.
    position_ = Vec2{message.get_number(field::SPAWN_X), message.get_number(field::SPAWN_Y)};
  } else if (type == msg::UDP_WELCOME) {
    if (!udp_bind_ms_) udp_bind_ms_ = ms_between(welcome_time_, now);
  } else if (type == msg::PLAYER_DEATH) {
    ++counters_.deaths;
    dead_ = true;
  } else if (type == msg::PLAYER_RESPAWN) {
    dead_ = false;
    position_ = Vec2{message.get_number(field::X), message.get_number(field::Y)};
  }
}

// A state_update replaces what the bot knows of its surroundings; a
// state_delta changes it (mutex_ held).
void Bot::on_state(const Map& message, bool delta) {
  ++counters_.state_updates;
  if (delta) ++counters_.state_deltas;
  const Array* entities = message.get_array(delta ? field::UPSERT : field::ENTITIES);
  if (entities == nullptr) return;
  // A delta flagged as full starts from nothing too, like a state_update.
  if (!delta || message.get_bool(field::FULL)) held_resources_.clear();
  // Removals go before the upserts, so an id found in both lists ends up held.
  if (const Array* removed = message.get_array(field::REMOVE); delta && removed != nullptr) {
    for (const Value& id : *removed) {
      if (auto i = id.as_int()) held_resources_.erase(*i);
    }
  }
  const std::int64_t me = client_.player_id();
  for (const Value& v : *entities) {
    const Map* e = v.as_map();
    if (e == nullptr) continue;
    const std::int64_t kind = e->get_int(field::TYPE, -1);
    if (kind == ENTITY_TYPES::RESOURCE) {
      if (auto pos = position_of(*e)) held_resources_[e->get_int(field::ID)] = *pos;
    } else if (kind == ENTITY_TYPES::PLAYER && e->get_int(field::ID) == me) {
      if (auto pos = position_of(*e)) position_ = pos;
      // A message without the flag leaves dead_ as it was.
      dead_ = e->get_bool("is_dead", dead_);
    }
  }
  // try_harvest scans this flat copy, so it has to be rebuilt after each change to the map.
  resources_.assign(held_resources_.begin(), held_resources_.end());
}

void Bot::think(Clock::time_point now) {
  std::optional<Vec2> pos;
  bool dead = false;
  {
    // The lock covers just the copies: the helpers below take mutex_ themselves and would deadlock
    // if it were still held.
    std::lock_guard lock(mutex_);
    pos = position_;
    dead = dead_;
  }
  if (!pos) return;
  if (now >= next_chunk_pass_) {
    next_chunk_pass_ = now + CHUNK_PASS;
    manage_chunks(*pos);
  }
  if (now >= next_ping_) {
    next_ping_ = now + PING_PERIOD;
    client_.send_ping();
  }
  if (options_.chat_interval_s > 0 && now >= next_chat_) {
    next_chat_ = now + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(uniform(0.5, 1.5) * options_.chat_interval_s));
    ++chat_count_;
    client_.send_chat(options_.chat_text.empty() ? fmt::format("{} checking in ({})", name_, chat_count_)
                                                 : options_.chat_text);
    std::lock_guard lock(mutex_);
    ++counters_.chats_sent;
  }
  if (dead) {
    // A dead bot gets zero velocity, so send_movement below reports the stop once and then stays
    // silent.
    velocity_ = {};
    reached_area_ = false;  // a respawn puts it back at the spawn point
    harvesting_ = false;
    // The first respawn request goes out one second after death is noticed, then again every five
    // seconds until a message clears dead_.
    if (!respawn_pending_) {
      respawn_pending_ = true;
      respawn_at_ = now + std::chrono::seconds(1);
    } else if (now >= respawn_at_) {
      client_.send_respawn();
      respawn_at_ = now + std::chrono::seconds(5);
    }
  } else {
    respawn_pending_ = false;
    // Harvesting comes first; a new walking direction is chosen only when no harvest holds the bot
    // in place.
    if (!try_harvest(now, *pos)) decide_movement(now, *pos);
  }
  send_movement(now);
  last_think_ = now;
}

void Bot::manage_chunks(Vec2 pos) {
  // The chunks a 1280 x 720 camera on the player sees, with a one-chunk margin,
  // requested nearest first until they arrive.
  const int tx = static_cast<int>(std::floor(pos.x / TILE_SIZE));
  const int ty = static_cast<int>(std::floor(pos.y / TILE_SIZE));
  const int left = tx - VIEW_TILES_W / 2 - 1;
  const int right = tx + VIEW_TILES_W / 2 + 2;
  const int bottom = ty - VIEW_TILES_H / 2 - 1;
  const int top = ty + VIEW_TILES_H / 2 + 2;
  // The upper bounds are exclusive. With 32-pixel tiles, 16-tile chunks and the player on tile (0,
  // 0), left = -21 and right = 22 give columns -3 to 2, and bottom = -12 and top = 13 give rows -2
  // to 1, 24 chunks in all.
  const int cx0 = floor_div(left, CHUNK_SIZE) - 1;
  const int cx1 = floor_div(right - 1, CHUNK_SIZE) + 2;
  const int cy0 = floor_div(bottom, CHUNK_SIZE) - 1;
  const int cy1 = floor_div(top - 1, CHUNK_SIZE) + 2;
  const int pcx = floor_div(tx, CHUNK_SIZE);
  const int pcy = floor_div(ty, CHUNK_SIZE);
  std::vector<std::pair<int, std::pair<int, int>>> missing;
  {
    std::lock_guard lock(mutex_);
    // Chunks out of range are forgotten, so they are requested again when the bot comes back.
    for (auto it = loaded_chunks_.begin(); it != loaded_chunks_.end();) {
      const bool needed = it->first >= cx0 && it->first < cx1 && it->second >= cy0 && it->second < cy1;
      it = needed ? std::next(it) : loaded_chunks_.erase(it);
    }
    for (int cx = cx0; cx < cx1; ++cx) {
      for (int cy = cy0; cy < cy1; ++cy) {
        if (loaded_chunks_.count({cx, cy}) != 0) continue;
        const int dx = cx - pcx;
        const int dy = cy - pcy;
        // The squared distance leads the pair, so the default ordering sorts nearest first and
        // breaks ties by coordinates.
        missing.push_back({dx * dx + dy * dy, {cx, cy}});
      }
    }
  }
  if (missing.empty()) return;
  std::sort(missing.begin(), missing.end());
  std::vector<std::string> keys;
  keys.reserve(missing.size());
  for (const auto& [d, key] : missing) keys.push_back(fmt::format("{},{}", key.first, key.second));
  client_.send_chunk_request(std::move(keys), 0);
}

// Returns true while the bot has to stand still. When a harvest runs out it is cancelled and false
// is returned, so walking resumes in the same pass.
bool Bot::try_harvest(Clock::time_point now, Vec2 pos) {
  if (harvesting_) {
    if (now < harvest_until_) return true;
    client_.enqueue(Map{{field::TYPE, msg::HARVEST_CANCEL}});
    harvesting_ = false;
    // The pause of 6 to 12 seconds lets the bot walk on instead of restarting at once on the node
    // beside it.
    harvest_cooldown_until_ = now + std::chrono::milliseconds(static_cast<int>(uniform(6000, 12000)));
    return false;
  }
  if (!options_.harvest || now < harvest_cooldown_until_) return false;
  std::optional<std::pair<std::int64_t, Vec2>> target;
  // Starts at the squared range and shrinks to the nearest node found. The comparison includes
  // equality, so a node exactly at the limit still qualifies.
  double best = HARVEST_RANGE_CLIENT * HARVEST_RANGE_CLIENT;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, rp] : resources_) {
      const double d2 = (rp.x - pos.x) * (rp.x - pos.x) + (rp.y - pos.y) * (rp.y - pos.y);
      if (d2 <= best) {
        best = d2;
        target = {id, rp};
      }
    }
  }
  if (!target) return false;
  const std::string facing(direction_from_velocity(target->second.x - pos.x, target->second.y - pos.y));
  client_.send_harvest_start(target->first, std::nullopt, facing);
  harvesting_ = true;
  harvest_until_ = now + std::chrono::milliseconds(static_cast<int>(uniform(2000, 4000)));
  // decide_movement is skipped during a harvest, so without this the bot would keep its old
  // velocity and walk away from the node.
  velocity_ = {};
  std::lock_guard lock(mutex_);
  ++counters_.harvest_starts;
  return true;
}

void Bot::decide_movement(Clock::time_point now, Vec2 pos) {
  // Blocked (water, a wall, an unloaded chunk) when a moving bot has hardly moved.
  bool stuck = false;
  if (now >= stuck_check_at_) {
    const double moved = std::hypot(pos.x - stuck_check_pos_.x, pos.y - stuck_check_pos_.y);
    const bool trying = velocity_.x != 0.0 || velocity_.y != 0.0;
    stuck_check_at_ = now + STUCK_PERIOD;
    stuck_check_pos_ = pos;
    stuck = trying && moved < STUCK_DISTANCE;
    // More than 40 pixels between samples with no detour running means the obstacle is behind, so
    // the next one starts from the mildest turn.
    if (moved > 4 * STUCK_DISTANCE && now >= detour_until_) detours_ = 0;
  }
  const double half = options_.area_px / 2.0;
  const double dx = centre_.x - pos.x;
  const double dy = centre_.y - pos.y;
  const bool outside = std::abs(dx) > half || std::abs(dy) > half;
  if (!outside) reached_area_ = true;
  int direction = 0;
  if (outside) {
    // Head for the area; around an obstacle, turn away from the heading to one
    // side, further with every failed try, and swap sides after a few.
    if (stuck) {
      // A side is drawn at random before tries 1, 5, 9 and so on, and kept for four tries.
      if (detours_ == 0 || detours_ % 4 == 0) detour_side_ = uniform(0.0, 1.0) < 0.5 ? -1 : 1;
      ++detours_;
      // The first detour lasts 1200 ms and each further one 400 ms longer, up to 3200 ms from the
      // sixth on.
      detour_until_ = now + std::chrono::milliseconds(static_cast<int>(800 + 400 * std::min(detours_, 6)));
    } else if (now < next_decision_) {
      return;
    }
    direction = velocity_to_direction_index(dx, dy);
    // Tries 1 to 4 turn 1, 2, 3 and 3 steps of 45 degrees off the heading, then the fifth starts
    // again at 1.
    if (now < detour_until_) direction += detour_side_ * (1 + std::min((detours_ - 1) % 4, 2));
    // Adding 8 before the second remainder handles negative results: heading 0 turned one step to
    // side -1 is -1, which becomes 7.
    direction = ((direction % 8) + 8) % 8;
    next_decision_ = now + std::chrono::milliseconds(250);
  } else {
    detours_ = 0;
    // Inside the area a heading is kept until its time is up, unless the bot is stuck, in which
    // case a new one is drawn at once.
    if (!stuck && now < next_decision_) return;
    if (uniform(0.0, 1.0) < 0.15) {
      velocity_ = {};
      next_decision_ = now + std::chrono::milliseconds(static_cast<int>(uniform(500, 1500)));
      return;
    }
    // The cast gives 0 to 7; the remainder folds a draw that rounds up to 8 back to 0.
    direction = static_cast<int>(uniform(0.0, 8.0)) % 8;
    next_decision_ = now + std::chrono::milliseconds(static_cast<int>(uniform(1000, 3000)));
  }
  // Like the keyboard: each axis at full speed; the server scales a diagonal.
  const double angle = direction * 45.0 * M_PI / 180.0;
  const double cx = std::cos(angle);
  const double cy = std::sin(angle);
  // At multiples of 45 degrees the magnitudes are about 0, 0.707 or 1, so 0.3 filters out rounding
  // residue such as cos(90°). Direction 1 gives full speed on both axes, direction 2 on y alone.
  velocity_ = {std::abs(cx) < 0.3 ? 0.0 : std::copysign(PLAYER_SPEED, cx),
               std::abs(cy) < 0.3 ? 0.0 : std::copysign(PLAYER_SPEED, cy)};
}

void Bot::send_movement(Clock::time_point now) {
  const bool changed = velocity_.x != last_sent_velocity_.x || velocity_.y != last_sent_velocity_.y;
  const bool moving = velocity_.x != 0.0 || velocity_.y != 0.0;
  // A change, including a stop, goes out at once; an unchanged velocity is repeated every 120 ms
  // while moving, and a standing bot stays quiet.
  if (!changed && !(moving && now - last_move_send_ >= MOVE_RESEND)) return;
  // Only this thread advances the sequence, so the next number is known before sending.
  const std::int64_t seq = client_.last_move_seq() + 1;
  {
    std::lock_guard lock(mutex_);
    // Stored before the send, because the acknowledgement arrives on another thread and could
    // otherwise look up a slot not yet filled.
    sent_moves_[static_cast<std::size_t>(seq) % sent_moves_.size()] = {seq, Clock::now()};
    ++counters_.moves_sent;
  }
  client_.send_move(velocity_.x, velocity_.y);
  last_sent_velocity_ = velocity_;
  last_move_send_ = now;
}

}  // namespace morevanth::bots
