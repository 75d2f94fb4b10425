/*
 * Samples a server from outside, over HTTP and through /proc, and condenses the samples into
 * rates, maxima and growth. start() takes a baseline on the caller's thread and then launches
 * run(), which samples about once a second; stop() joins that thread, takes a last sample and
 * works out the differences between first and last values. mutex_ protects only stop_. The sampled
 * fields need no lock because the caller touches them before the thread starts or after it has
 * been joined, and that order has to be kept.
 */
#include "tools/bots/server_sampler.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace morevanth::bots {

namespace {

constexpr auto SAMPLE_PERIOD = std::chrono::seconds(1);

std::optional<std::uint64_t> read_cpu_ticks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Fields after the command name (which may hold blanks and brackets).
  const auto close = text.rfind(')');
  // A process that has ended lands here too: its file does not open and the text is empty.
  if (close == std::string::npos) return std::nullopt;
  // Skips the bracket and the blank after it, so the first word read is field 3 of the line, which
  // is why the count starts at 3.
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  std::uint64_t utime = 0, stime = 0;
  for (int i = 3; rest >> field; ++i) {
    // Fields 14 and 15 are user and kernel time in clock ticks; their sum is the CPU time used so
    // far.
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) {
      stime = std::strtoull(field.c_str(), nullptr, 10);
      return utime + stime;
    }
  }
  return std::nullopt;
}

}  // namespace

std::map<std::string, double> parse_prometheus(std::string_view text) {
  std::map<std::string, double> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line.front() == '#') continue;
    // The split is at the last blank because label values may contain blanks.
    // "morevanth_ticks_total 1200" gives that name as key and 1200 as value, so the value has to
    // be the last word.
    const std::size_t space = line.rfind(' ');
    if (space == std::string_view::npos) continue;
    const std::string value(line.substr(space + 1));
    char* parsed_end = nullptr;
    const double v = std::strtod(value.c_str(), &parsed_end);
    // strtod leaves the end pointer at the start when it finds no number, and such a line is
    // skipped.
    if (parsed_end == value.c_str()) continue;
    out[std::string(line.substr(0, space))] = v;
  }
  return out;
}

std::optional<std::string> http_get_metrics(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  const int fd = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  // connect still reads the address from the list, so the list is freed only afterwards.
  const bool connected = fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
  ::freeaddrinfo(found);
  if (!connected) {
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  // With HTTP/1.0 the server closes the connection after its answer, so the end of the stream
  // marks the end of the body and no length header is parsed.
  const std::string request = "GET /metrics HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
  std::string response;
  // MSG_NOSIGNAL turns a connection closed by the server into an error return; otherwise SIGPIPE
  // would end the whole process by default.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    pollfd pfd{fd, POLLIN, 0};
    // The two seconds apply to each wait for data, not to the whole answer.
    while (::poll(&pfd, 1, 2000) > 0) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      response.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  const std::size_t body = response.find("\r\n\r\n");
  if (response.rfind("HTTP/1.", 0) != 0 || body == std::string::npos) return std::nullopt;
  // The code must stand in the status line: in "HTTP/1.0 200 OK" it is found at 8, before the line
  // end at 15. With a 404 it is found later or not at all, and npos is larger than any position.
  if (response.find(" 200") > response.find("\r\n")) return std::nullopt;
  return response.substr(body + 4);
}

std::optional<std::uint64_t> read_rss_kb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // strtoull skips the padding and stops at the unit, so "VmRSS:   5120 kB" gives 5120.
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
  }
  return std::nullopt;
}

ServerSampler::ServerSampler(std::string host, std::optional<int> metrics_port, std::optional<int> pid)
    : host_(std::move(host)), port_(metrics_port), pid_(pid) {}

ServerSampler::~ServerSampler() {
  // Destroying a joinable std::thread terminates the program, so a sampler that was never stopped
  // is stopped here.
  if (thread_.joinable()) stop();
}

void ServerSampler::start() {
  // With neither source there is no thread, and stop() then answers empty samples.
  if (!port_ && !pid_) return;
  // The baseline must come before the thread, as later samples never set the first values. It also
  // makes start() wait for one full scrape.
  sample(true);
  thread_ = std::thread([this] { run(); });
}

ServerSamples ServerSampler::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the change cannot slip in between run()'s check of the flag and its
    // wait, which would lose the wake-up.
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
    // One more sample after the join moves the last values to the end of the window instead of up
    // to a period before it.
    sample(false);
  }
  ServerSamples out = samples_;
  // Without a baseline there is no rate, and equal times, when only the baseline succeeded, would
  // divide by zero. 1000 ticks growing to 2800 in 60 s gives 30 per second.
  if (first_ticks_ && last_ticks_ && last_time_ > first_time_) {
    out.ticks_per_second =
        (*last_ticks_ - *first_ticks_) / std::chrono::duration<double>(last_time_ - first_time_).count();
    out.ticks_in_window = *last_ticks_ - *first_ticks_;
  }
  for (const auto& [key, value] : last_counters_) {
    // A series that first appeared after the baseline has no start value and is left out.
    if (auto it = first_counters_.find(key); it != first_counters_.end())
      out.counter_growth[key] = value - it->second;
  }
  if (first_cpu_ticks_ && last_cpu_ticks_ && last_cpu_time_ > first_cpu_time_) {
    const double seconds = std::chrono::duration<double>(last_cpu_time_ - first_cpu_time_).count();
    // With 100 clock ticks per second, 1500 ticks are 15 s of CPU; over a 60 s window that is 25
    // percent. Several busy threads can exceed 100.
    const double cpu_s = static_cast<double>(*last_cpu_ticks_ - *first_cpu_ticks_) / ::sysconf(_SC_CLK_TCK);
    out.cpu_percent = 100.0 * cpu_s / seconds;
  }
  return out;
}

void ServerSampler::run() {
  std::unique_lock lock(mutex_);
  // wait_for answers the predicate: false after a full period means take a sample, true means
  // stop.
  while (!wake_.wait_for(lock, SAMPLE_PERIOD, [this] { return stop_; })) {
    // The lock is released while sampling, since a slow scrape would otherwise keep stop() from
    // setting the flag.
    lock.unlock();
    sample(false);
    lock.lock();
  }
}

void ServerSampler::sample(bool first) {
  const auto now = std::chrono::steady_clock::now();
  if (port_) {
    if (auto body = http_get_metrics(host_, *port_)) {
      const auto m = parse_prometheus(*body);
      auto get = [&m](const char* key) -> std::optional<double> {
        const auto it = m.find(key);
        if (it == m.end()) return std::nullopt;
        return it->second;
      };
      samples_.metrics_seen = true;
      for (const auto& [key, value] : m) {
        // rfind with position 0 is a starts-with test, so each label set of these two counters is
        // kept as its own series.
        if (key.rfind("morevanth_phase_seconds_total", 0) != 0 &&
            key.rfind("morevanth_bytes_sent_total", 0) != 0)
          continue;
        if (first) first_counters_[key] = value;
        last_counters_[key] = value;
      }
      if (auto ticks = get("morevanth_ticks_total")) {
        if (first) {
          first_ticks_ = ticks;
          first_time_ = now;
        }
        last_ticks_ = ticks;
        last_time_ = now;
      }
      const auto count = get("morevanth_tick_duration_ms_count");
      const auto sum = get("morevanth_tick_duration_ms_sum");
      if (!first && count && sum && *count > 0) {
        std::uint64_t sum_bits = 0;
        std::memcpy(&sum_bits, &*sum, sizeof sum_bits);
        const std::pair<std::uint64_t, std::uint64_t> key{static_cast<std::uint64_t>(*count), sum_bits};
        // Scrapes come at their own pace and can see the same statistics interval repeatedly.
        // Count and sum together identify it, so three scrapes reading (300, 612.5), (300, 612.5)
        // and (298, 590.1) add two intervals, provided the baseline held neither.
        if (key != last_interval_key_) {
          last_interval_key_ = key;
          samples_.intervals.push_back(
              TickInterval{get("morevanth_tick_duration_mean_ms").value_or(0.0),
                           get("morevanth_tick_duration_ms{quantile=\"0.99\"}").value_or(0.0),
                           get("morevanth_tick_duration_ms{quantile=\"1\"}").value_or(0.0),
                           static_cast<std::uint64_t>(*count)});
        }
      } else if (first && count && sum) {
        // The interval running when the window opened began before it: not counted.
        std::uint64_t sum_bits = 0;
        // The sum is compared by its bits, an exact test for "same reading" that needs no
        // tolerance.
        std::memcpy(&sum_bits, &*sum, sizeof sum_bits);
        last_interval_key_ = {static_cast<std::uint64_t>(*count), sum_bits};
      }
      // A missing gauge counts as 0 and so leaves the maximum as it was.
      samples_.max_players = std::max(samples_.max_players, get("morevanth_players").value_or(0.0));
      samples_.max_entities = std::max(samples_.max_entities, get("morevanth_entities").value_or(0.0));
      samples_.max_loaded_chunks =
          std::max(samples_.max_loaded_chunks, get("morevanth_loaded_chunks").value_or(0.0));
    }
  }
  if (pid_) {
    if (auto rss = read_rss_kb(*pid_)) {
      samples_.memory_seen = true;
      samples_.rss_kb_last = *rss;
      samples_.rss_kb_max = std::max(samples_.rss_kb_max, *rss);
    }
    if (auto cpu = read_cpu_ticks(*pid_)) {
      if (first) {
        first_cpu_ticks_ = cpu;
        first_cpu_time_ = now;
      }
      last_cpu_ticks_ = cpu;
      last_cpu_time_ = now;
    }
  }
}

}  // namespace morevanth::bots
