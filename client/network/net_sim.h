// Network condition simulator: artificial delay, jitter and loss on the client
// side of the TCP channel, for trying the game on a bad connection. Compiled in
// only when the build enables it (MOREVANTH_NET_SIM); a second switch
// (MOREVANTH_NET_SIM_ENV) lets the MOREVANTH_NET_SIM_* environment variables
// override the built-in parameters.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "shared/value.h"

namespace morevanth {

struct NetSimConfig {
  double in_ms = 0.0;
  double in_jitter_ms = 0.0;
  double out_ms = 0.0;
  double out_jitter_ms = 0.0;
  double drop_in_p = 0.0;
  double drop_out_p = 0.0;

  // Any parameter above zero turns the simulator on.
  bool active() const;
};

// Parameters used when the simulator is built in and the environment says nothing.
inline constexpr NetSimConfig NET_SIM_BUILT_IN{80.0, 20.0, 80.0, 20.0, 0.0, 0.0};

// Reads MOREVANTH_NET_SIM_IN_MS, _IN_JITTER_MS, _OUT_MS, _OUT_JITTER_MS,
// _DROP_IN_P and _DROP_OUT_P through `lookup` (getenv by default); a variable that
// is absent or not a finite number keeps the value of `base`.
using EnvLookup = std::function<const char*(const char*)>;
NetSimConfig net_sim_with_env(NetSimConfig base, const EnvLookup& lookup);

// What this build uses: nothing unless MOREVANTH_NET_SIM is defined; the
// environment only counts when MOREVANTH_NET_SIM_ENV is defined as well.
NetSimConfig net_sim_from_build();

// "🧪 NetSim enabled: in=80±20ms out=80±20ms drop_in=0.00 drop_out=0.00"
std::string net_sim_banner(const NetSimConfig& config);

// ping, pong and welcome are never dropped (they measure and open the link).
bool net_sim_never_drops(std::string_view type);

class NetSim {
 public:
  explicit NetSim(NetSimConfig config, std::uint64_t seed = std::random_device{}());

  const NetSimConfig& config() const { return config_; }
  bool active() const { return config_.active(); }

  bool drop_incoming(const Map& message) { return drop(message, config_.drop_in_p); }
  bool drop_outgoing(const Map& message) { return drop(message, config_.drop_out_p); }
  std::chrono::milliseconds incoming_delay() { return delay(config_.in_ms, config_.in_jitter_ms); }
  std::chrono::milliseconds outgoing_delay() { return delay(config_.out_ms, config_.out_jitter_ms); }

 private:
  bool drop(const Map& message, double p);
  std::chrono::milliseconds delay(double base_ms, double jitter_ms);

  NetSimConfig config_;
  std::mt19937_64 rng_;
};

// Incoming messages held back until their release time; equal times leave in
// arrival order.
class DelayedMessages {
 public:
  using Clock = std::chrono::steady_clock;

  void push(Clock::time_point release, Map message);
  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  std::optional<Clock::time_point> next_release() const;
  // Removes and returns every message due at `now`, in release order.
  std::vector<Map> take_due(Clock::time_point now);

 private:
  struct Held {
    Clock::time_point release;
    std::uint64_t order;
    Map message;
  };
  struct Later {
    bool operator()(const Held& a, const Held& b) const {
      return a.release != b.release ? a.release > b.release : a.order > b.order;
    }
  };
  std::priority_queue<Held, std::vector<Held>, Later> heap_;
  std::uint64_t arrivals_ = 0;
};

}  // namespace morevanth
