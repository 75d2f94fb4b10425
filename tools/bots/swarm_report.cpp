/*
 * Reduces the results of a finished load run to spreads and totals, then renders them as text
 * lines. summarize goes over the bots once, collects one rate or time per connected bot, and hands
 * each list to spread_of. report_lines takes that summary together with the report it came from,
 * because options, durations and counter growth are still read from the report itself. Server
 * figures that were not sampled stay empty optionals, so the printing can tell a missing figure
 * from a zero.
 */
#include "tools/bots/swarm_report.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace morevanth::bots {

// Takes the list by value because it sorts it, which leaves the caller's order alone. An empty
// list gives all zeros with count 0; returning early also keeps the mean from dividing by zero and
// front() from reading an empty vector.
Spread3 spread_of(std::vector<double> values) {
  Spread3 s;
  s.count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  // Nearest-rank percentile without interpolation: the value at position ceil(q * n), counted from
  // 1. With 10 values p50 is index 4 and p99 is ceil(9.9) - 1 = 9, the largest. Below 100 values
  // p99 is therefore the same as max.
  auto at = [&values](double q) {
    const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size()))) - 1;
    return values[std::min(i, values.size() - 1)];
  };
  s.mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
  s.p50 = at(0.5);
  s.p99 = at(0.99);
  s.min = values.front();
  s.max = values.back();
  return s;
}

// Bots that did not connect count in s.bots and nowhere else, so the spreads describe connected
// bots. A bot lost on the way still contributes its counters divided by the full window, which
// pulls the mean and min rates down.
SwarmSummary summarize(const SwarmReport& report) {
  SwarmSummary s;
  s.bots = report.bots.size();
  // Without a positive window the divisor becomes 1, so the rates turn into plain totals instead
  // of infinities.
  const double window = report.window_s > 0 ? report.window_s : 1.0;
  std::vector<double> connect, bind, pu, su, sd, in, udp_in, out, lag;
  for (const BotResult& b : report.bots) {
    if (!b.connected) continue;
    ++s.connected;
    if (b.lost) ++s.lost;
    if (b.arrived) ++s.arrived;
    connect.push_back(b.connect_ms);
    // The bind spread covers just the bots that bound, so its count can be lower than that of
    // connect_ms.
    if (b.udp_bind_ms) {
      ++s.udp_bound;
      bind.push_back(*b.udp_bind_ms);
    }
    const BotCounters& w = b.window;
    pu.push_back(static_cast<double>(w.players_updates) / window);
    su.push_back(static_cast<double>(w.state_updates) / window);
    sd.push_back(static_cast<double>(w.state_deltas) / window);
    in.push_back(static_cast<double>(w.traffic.tcp_bytes_in + w.traffic.udp_bytes_in) / window);
    udp_in.push_back(static_cast<double>(w.traffic.udp_bytes_in) / window);
    out.push_back(static_cast<double>(w.traffic.tcp_bytes_out + w.traffic.udp_bytes_out) / window);
    // Lag samples are pooled, not averaged per bot first: a bot with more samples weighs more in
    // the percentiles.
    lag.insert(lag.end(), b.ack_lag_ms.begin(), b.ack_lag_ms.end());
    s.max_datagram = std::max<std::size_t>(s.max_datagram, b.max_datagram);
    s.chunks_received += w.chunks_received;
    s.harvest_starts += w.harvest_starts;
    s.chats_sent += w.chats_sent;
    s.deaths += w.deaths;
    s.moves_sent += w.moves_sent;
  }
  s.connect_ms = spread_of(connect);
  s.udp_bind_ms = spread_of(bind);
  s.players_updates_per_s = spread_of(pu);
  s.state_updates_per_s = spread_of(su);
  s.state_deltas_per_s = spread_of(sd);
  s.bytes_in_per_s = spread_of(in);
  s.udp_bytes_in_per_s = spread_of(udp_in);
  s.bytes_out_per_s = spread_of(out);
  s.ack_lag_ms = spread_of(lag);

  const ServerSamples& server = report.server;
  s.server_tps = server.ticks_per_second;
  if (!server.intervals.empty()) {
    // Each interval counts once. tick_p99_ms is thus a spread of the intervals' own p99 values,
    // not a percentile over all ticks.
    std::vector<double> means, p99s;
    double max = 0.0;
    for (const TickInterval& t : server.intervals) {
      means.push_back(t.mean_ms);
      p99s.push_back(t.p99_ms);
      max = std::max(max, t.max_ms);
    }
    s.tick_mean_ms = spread_of(means);
    s.tick_p99_ms = spread_of(p99s);
    s.tick_max_ms = max;
  }
  // For example, 262144 KB becomes 256.0 MB.
  if (server.memory_seen) s.rss_mb_max = static_cast<double>(server.rss_kb_max) / 1024.0;
  s.server_cpu_percent = server.cpu_percent;
  return s;
}

// The summary must come from the same report, since both are mixed in one text and the per-player
// figures divide the report's counters by s.connected.
std::vector<std::string> report_lines(const SwarmReport& report, const SwarmSummary& s) {
  std::vector<std::string> out;
  const SwarmOptions& o = report.options;
  out.push_back(fmt::format("📊 Load run: {} bots, {}, area {:.0f} px, window {:.1f} s (warm-up {:.1f} s)",
                            o.bots, o.spread == Spread::Crowd ? "one crowd" : "own areas", o.area_px,
                            report.window_s, report.warmup_s));
  out.push_back(fmt::format("   Wire features: {}", o.features ? "state_delta, compact_players" : "none"));
  out.push_back(fmt::format("   Connected: {}/{} | UDP bound: {} | lost: {} | in area at start: {}",
                            s.connected, s.bots, s.udp_bound, s.lost, s.arrived));
  out.push_back(
      fmt::format("   Connect time: mean {:.1f} ms, p50 {:.1f}, max {:.1f} (all logins took {:.1f} s)",
                  s.connect_ms.mean, s.connect_ms.p50, s.connect_ms.max, report.connect_phase_s));
  out.push_back(fmt::format("   UDP bind after welcome: mean {:.1f} ms, max {:.1f}", s.udp_bind_ms.mean,
                            s.udp_bind_ms.max));
  out.push_back(
      fmt::format("   players_update per bot: mean {:.1f}/s, min {:.1f}/s | state messages: mean {:.1f}/s, "
                  "min {:.1f}/s (state_delta {:.1f}/s)",
                  s.players_updates_per_s.mean, s.players_updates_per_s.min, s.state_updates_per_s.mean,
                  s.state_updates_per_s.min, s.state_deltas_per_s.mean));
  out.push_back(fmt::format(
      "   Bytes per player: in {:.0f} B/s (UDP {:.0f}, max of one bot {:.0f}), out {:.0f} B/s",
      s.bytes_in_per_s.mean, s.udp_bytes_in_per_s.mean, s.bytes_in_per_s.max, s.bytes_out_per_s.mean));
  out.push_back(fmt::format(
      "   Move acknowledgement lag: mean {:.1f} ms, p50 {:.1f}, p99 {:.1f}, max {:.1f} "
      "({} samples)",
      s.ack_lag_ms.mean, s.ack_lag_ms.p50, s.ack_lag_ms.p99, s.ack_lag_ms.max, s.ack_lag_ms.count));
  out.push_back(fmt::format("   Largest datagram received: {} bytes", s.max_datagram));
  out.push_back(fmt::format("   Moves sent: {} | chunks received: {} | harvests: {} | chats: {} | deaths: {}",
                            s.moves_sent, s.chunks_received, s.harvest_starts, s.chats_sent, s.deaths));
  if (s.server_tps) out.push_back(fmt::format("   Server: {:.1f} ticks per second", *s.server_tps));
  if (s.tick_mean_ms && s.tick_p99_ms) {
    out.push_back(
        fmt::format("   Server tick over {} intervals: mean {:.2f} ms (worst interval {:.2f}), p99 median "
                    "{:.2f} ms, worst {:.2f} ms, max {:.2f} ms",
                    s.tick_mean_ms->count, s.tick_mean_ms->mean, s.tick_mean_ms->max, s.tick_p99_ms->p50,
                    s.tick_p99_ms->max, s.tick_max_ms.value_or(0.0)));
  } else if (o.metrics_port) {
    // Printed only when a metrics port was set; without one the absence of tick figures is
    // expected and gets no line.
    out.push_back("   Server tick: no finished statistics interval seen on the metrics endpoint");
  }
  if (report.server.metrics_seen) {
    out.push_back(fmt::format("   Server peak: {:.0f} players, {:.0f} entities, {:.0f} loaded chunks",
                              report.server.max_players, report.server.max_entities,
                              report.server.max_loaded_chunks));
  }
  const ServerSamples& server = report.server;
  // Both factors of per_player must be positive, because it is the divisor of the stream figures
  // below.
  if (!server.counter_growth.empty() && report.window_s > 0 && s.connected > 0) {
    // A counter that is absent reads as zero growth, so the list of streams has the same entries
    // in each run.
    auto growth = [&](const std::string& key) {
      auto it = server.counter_growth.find(key);
      return it == server.counter_growth.end() ? 0.0 : it->second;
    };
    // Bot-seconds: 50 connected bots over 60 s give 3000, so 6,000,000 bytes of growth print as
    // 2000.
    const double per_player = report.window_s * static_cast<double>(s.connected);
    std::string streams;
    for (const char* stream :
         {"state_update", "players_update", "time_update", "inventory_update", "chunk_data", "other"}) {
      // The doubled braces are fmt escapes for single ones. The key has to match the stored one
      // exactly, label and quotes included.
      const double b = growth(fmt::format("morevanth_bytes_sent_total{{stream=\"{}\"}}", stream));
      streams += fmt::format("{}{} {:.0f}", streams.empty() ? "" : ", ", stream, b / per_player);
    }
    out.push_back(fmt::format("   Server bytes per player and second: {}", streams));
    if (server.ticks_in_window > 0) {
      // Phase growth is in seconds and is printed as milliseconds per tick: 1.5 s over 3000 ticks
      // shows as 0.500.
      const double steps = server.ticks_in_window;
      out.push_back(fmt::format(
          "   Server state pass on the loop: {:.3f} ms per step (players pass {:.3f} ms per step)",
          1000.0 * growth("morevanth_phase_seconds_total{phase=\"state_update\"}") / steps,
          1000.0 * growth("morevanth_phase_seconds_total{phase=\"players_update\"}") / steps));
      // Every phase the server times, to see where a step's time goes.
      const std::string prefix = "morevanth_phase_seconds_total{phase=\"";
      std::string phases;
      for (const auto& [key, seconds] : server.counter_growth) {
        // A key must be at least two characters longer than the prefix, for the closing quote and
        // brace that the next line cuts off. Without this check the unsigned subtraction could
        // wrap around.
        if (key.rfind(prefix, 0) != 0 || key.size() < prefix.size() + 2) continue;
        const std::string name = key.substr(prefix.size(), key.size() - prefix.size() - 2);
        phases += fmt::format("{}{} {:.3f}", phases.empty() ? "" : ", ", name, 1000.0 * seconds / steps);
      }
      if (!phases.empty()) out.push_back("   Server phases, ms per step: " + phases);
    }
  }
  if (s.rss_mb_max) out.push_back(fmt::format("   Server resident memory: max {:.1f} MB", *s.rss_mb_max));
  if (s.server_cpu_percent)
    out.push_back(fmt::format("   Server CPU: {:.0f}% of one core", *s.server_cpu_percent));
  return out;
}

}  // namespace morevanth::bots
