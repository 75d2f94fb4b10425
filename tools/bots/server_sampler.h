// Watches the server during the measurement window from a thread of its own:
// its Prometheus endpoint (tick time per statistics interval, tick counter,
// players, loaded chunks) and, given its process id, its resident memory and
// CPU time from /proc.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace morevanth::bots {

// One finished statistics interval as the endpoint reported it.
struct TickInterval {
  double mean_ms = 0.0;
  double p99_ms = 0.0;
  double max_ms = 0.0;
  std::uint64_t ticks = 0;
};

struct ServerSamples {
  bool metrics_seen = false;
  std::vector<TickInterval> intervals;
  std::optional<double> ticks_per_second;  // from the tick counter over the window
  double max_players = 0, max_entities = 0, max_loaded_chunks = 0;
  bool memory_seen = false;
  std::uint64_t rss_kb_last = 0, rss_kb_max = 0;
  std::optional<double> cpu_percent;  // of one core, over the window
  // Growth over the window of the phase-time and bytes-per-stream counters,
  // keyed by series (e.g. morevanth_phase_seconds_total{phase="state_update"}).
  std::map<std::string, double> counter_growth;
  double ticks_in_window = 0.0;
};

// Sample values of a Prometheus text body, keyed by the series as written
// (name plus labels, e.g. morevanth_tick_duration_ms{quantile="0.99"}).
std::map<std::string, double> parse_prometheus(std::string_view text);
// The body of GET /metrics on host:port, or nothing.
std::optional<std::string> http_get_metrics(const std::string& host, int port);
// VmRSS of a process in kB, from /proc/<pid>/status.
std::optional<std::uint64_t> read_rss_kb(int pid);

class ServerSampler {
 public:
  ServerSampler(std::string host, std::optional<int> metrics_port, std::optional<int> pid);
  ~ServerSampler();
  void start();
  // Stops sampling and answers what was seen.
  ServerSamples stop();

 private:
  void run();
  void sample(bool first);

  std::string host_;
  std::optional<int> port_;
  std::optional<int> pid_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  ServerSamples samples_;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> last_interval_key_;  // (count, sum bits)
  std::optional<double> first_ticks_, last_ticks_;
  std::map<std::string, double> first_counters_, last_counters_;
  std::optional<std::uint64_t> first_cpu_ticks_, last_cpu_ticks_;
  std::chrono::steady_clock::time_point first_time_, last_time_, first_cpu_time_, last_cpu_time_;
};

}  // namespace morevanth::bots
