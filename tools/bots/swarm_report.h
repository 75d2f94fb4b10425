// Figures of a load run, and their printed form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tools/bots/swarm.h"

namespace morevanth::bots {

struct Spread3 {
  double mean = 0.0;
  double p50 = 0.0;
  double p99 = 0.0;
  double max = 0.0;
  double min = 0.0;
  std::size_t count = 0;
};
Spread3 spread_of(std::vector<double> values);

struct SwarmSummary {
  std::size_t bots = 0;
  std::size_t connected = 0;
  std::size_t udp_bound = 0;
  std::size_t lost = 0;
  std::size_t arrived = 0;
  Spread3 connect_ms;
  Spread3 udp_bind_ms;
  Spread3 players_updates_per_s;  // per bot
  Spread3 state_updates_per_s;    // per bot, state_update and state_delta
  Spread3 state_deltas_per_s;     // per bot, state_delta only
  Spread3 bytes_in_per_s;         // per bot, TCP + UDP
  Spread3 udp_bytes_in_per_s;     // per bot, the UDP part
  Spread3 bytes_out_per_s;        // per bot, TCP + UDP
  Spread3 ack_lag_ms;             // all samples of all bots
  std::size_t max_datagram = 0;
  std::size_t chunks_received = 0, harvest_starts = 0, chats_sent = 0, deaths = 0, moves_sent = 0;
  // Server, when it was watched.
  std::optional<double> server_tps;
  std::optional<Spread3> tick_mean_ms;  // over the statistics intervals of the window
  std::optional<Spread3> tick_p99_ms;
  std::optional<double> tick_max_ms;
  std::optional<double> rss_mb_max;
  std::optional<double> server_cpu_percent;
};

SwarmSummary summarize(const SwarmReport& report);
std::vector<std::string> report_lines(const SwarmReport& report, const SwarmSummary& summary);

}  // namespace morevanth::bots
