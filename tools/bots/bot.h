// One headless player of the load tool: logs in through NetworkClient, binds
// UDP, keeps the chunks around it requested the way the game client does, walks
// at random with the client's send pacing, harvests nodes it passes, chats now
// and then, and counts what it receives.
#pragma once

#include <array>
#include <asio/awaitable.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/network/network_client.h"
#include "tools/bots/swarm_options.h"

namespace morevanth::bots {

using Clock = std::chrono::steady_clock;

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
};

// What the swarm is doing; written and read on the event loop thread only.
enum class Phase { Connecting, Warmup, Measuring, Stopping };

// Counters of one bot; they only grow, so a window is a difference of two copies.
struct BotCounters {
  std::uint64_t players_updates = 0;
  std::uint64_t state_updates = 0;  // state_update and state_delta
  std::uint64_t state_deltas = 0;   // of those, state_delta
  std::uint64_t chunk_messages = 0;
  std::uint64_t chunks_received = 0;
  std::uint64_t inventory_updates = 0;
  std::uint64_t moves_sent = 0;
  std::uint64_t harvest_starts = 0;
  std::uint64_t chats_sent = 0;
  std::uint64_t deaths = 0;
  NetworkTraffic traffic;
};
BotCounters operator-(const BotCounters& a, const BotCounters& b);

struct BotResult {
  std::string name;
  bool connected = false;             // connect() answered true
  bool lost = false;                  // the connection ended before the swarm stopped
  bool arrived = false;               // inside its area when the window began
  double connect_ms = 0.0;            // connect() call to welcome
  std::optional<double> udp_bind_ms;  // welcome to the first udp_welcome
  BotCounters window;                 // over the measurement window
  std::vector<double> ack_lag_ms;     // move sent -> players_update acknowledging it, in the window
  std::uint64_t max_datagram = 0;     // largest datagram seen over the whole run
};

class Bot {
 public:
  Bot(int index, const SwarmOptions& options, Vec2 area_centre, std::uint64_t seed);
  Bot(const Bot&) = delete;
  Bot& operator=(const Bot&) = delete;

  // The bot's whole life; ends after the phase turns to Stopping (or the
  // connection fails). `phase` outlives it.
  asio::awaitable<void> run(const Phase& phase);

  bool connect_finished() const { return connect_finished_; }
  bool connected() const { return client_.connected(); }
  // Has reached its area (it may wander near the edge afterwards).
  bool arrived() const;
  const NetworkClient& client() const { return client_; }

  void begin_window();
  void end_window();
  BotResult result() const;

 private:
  void on_message(Map message);  // connection thread or UDP receive thread
  void on_state(const Map& message, bool delta);
  void think(Clock::time_point now);
  void manage_chunks(Vec2 pos);
  void decide_movement(Clock::time_point now, Vec2 pos);
  void send_movement(Clock::time_point now);
  bool try_harvest(Clock::time_point now, Vec2 pos);
  BotCounters counters_now() const;
  double uniform(double lo, double hi);

  const SwarmOptions& options_;
  const Vec2 centre_;
  const std::string name_;
  NetworkClient client_;
  std::mt19937_64 rng_;
  bool connect_finished_ = false;

  // Written by on_message, read by think: under mutex_.
  mutable std::mutex mutex_;
  BotCounters counters_;
  std::optional<Vec2> position_;
  bool dead_ = false;
  std::atomic<bool> refused_{false};                      // the server refused the login: no retry
  std::atomic<bool> busy_{false};                         // ... because it was busy: retry later
  std::vector<std::pair<std::int64_t, Vec2>> resources_;  // nodes of the last state_update
  std::map<std::int64_t, Vec2> held_resources_;           // nodes a state_delta stream holds
  std::set<std::pair<int, int>> loaded_chunks_;
  std::int64_t last_ack_ = 0;
  std::array<std::pair<std::int64_t, Clock::time_point>, 256> sent_moves_{};
  std::vector<double> ack_lag_ms_;
  bool record_lag_ = false;
  Clock::time_point welcome_time_{};
  std::optional<double> udp_bind_ms_;

  // Event loop thread only.
  double connect_ms_ = 0.0;
  bool lost_ = false;
  BotCounters window_start_, window_result_;
  bool arrived_at_window_ = false;
  Clock::time_point last_think_{}, next_chunk_pass_{}, next_ping_{}, next_chat_{}, next_decision_{};
  Clock::time_point harvest_until_{}, harvest_cooldown_until_{}, respawn_at_{};
  Clock::time_point stuck_check_at_{};
  Vec2 stuck_check_pos_{};
  bool harvesting_ = false;
  bool reached_area_ = false;  // has been inside its area once
  int detours_ = 0;            // failed tries around the current obstacle
  int detour_side_ = 1;
  Clock::time_point detour_until_{};
  bool respawn_pending_ = false;
  Vec2 velocity_{};
  Vec2 last_sent_velocity_{};
  Clock::time_point last_move_send_{};
  int chat_count_ = 0;
};

}  // namespace morevanth::bots
