/*
 * Decides which messages a simulated bad connection loses and how late the others are. The
 * settings come from the build and possibly the environment; NetSim then rolls the dice for each
 * message, and DelayedMessages keeps the late ones in a heap until the caller collects those that
 * are due. Nothing here sleeps or starts a thread: the caller supplies the time and does the
 * waiting.
 */
#include "client/network/net_sim.h"

#include <fmt/core.h>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "shared/messages.h"

namespace morevanth {

bool NetSimConfig::active() const {
  return in_ms > 0 || in_jitter_ms > 0 || out_ms > 0 || out_jitter_ms > 0 || drop_in_p > 0 || drop_out_p > 0;
}

namespace {

void read_number(const EnvLookup& lookup, const char* name, double& target) {
  const char* text = lookup(name);
  if (text == nullptr || *text == '\0') return;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan", which isfinite turns away.
  if (end == text || !std::isfinite(value)) return;
  target = value;
}

}  // namespace

// base is a copy, so the caller's settings stay as they were.
NetSimConfig net_sim_with_env(NetSimConfig base, const EnvLookup& lookup) {
  read_number(lookup, "MOREVANTH_NET_SIM_IN_MS", base.in_ms);
  read_number(lookup, "MOREVANTH_NET_SIM_IN_JITTER_MS", base.in_jitter_ms);
  read_number(lookup, "MOREVANTH_NET_SIM_OUT_MS", base.out_ms);
  read_number(lookup, "MOREVANTH_NET_SIM_OUT_JITTER_MS", base.out_jitter_ms);
  read_number(lookup, "MOREVANTH_NET_SIM_DROP_IN_P", base.drop_in_p);
  read_number(lookup, "MOREVANTH_NET_SIM_DROP_OUT_P", base.drop_out_p);
  return base;
}

NetSimConfig net_sim_from_build() {
#ifdef MOREVANTH_NET_SIM
#ifdef MOREVANTH_NET_SIM_ENV
  return net_sim_with_env(NET_SIM_BUILT_IN, [](const char* name) { return std::getenv(name); });
#else
  return NET_SIM_BUILT_IN;
#endif
#else
  return NetSimConfig{};
#endif
}

std::string net_sim_banner(const NetSimConfig& c) {
  return fmt::format(
      "🧪 NetSim enabled: in={:.0f}±{:.0f}ms out={:.0f}±{:.0f}ms drop_in={:.2f} drop_out={:.2f}", c.in_ms,
      c.in_jitter_ms, c.out_ms, c.out_jitter_ms, c.drop_in_p, c.drop_out_p);
}

bool net_sim_never_drops(std::string_view type) {
  return type == msg::PING || type == msg::PONG || type == msg::WELCOME;
}

NetSim::NetSim(NetSimConfig config, std::uint64_t seed) : config_(config), rng_(seed) {}

bool NetSim::drop(const Map& message, double p) {
  if (p <= 0.0) return false;
  const Value* type = message.find(field::TYPE);
  // Checked before p >= 1, so the protected types get through even at total loss. A message
  // without a text type can be dropped.
  if (type != nullptr && type->as_str() != nullptr && net_sim_never_drops(*type->as_str())) return false;
  if (p >= 1.0) return true;
  // The draw lies in [0, 1), so p = 0.25 loses about one message in four.
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p;
}

// Base 80 with jitter 20 gives 60 to 100 ms. Base 10 with jitter 20 can draw -10, which becomes 0.
std::chrono::milliseconds NetSim::delay(double base_ms, double jitter_ms) {
  double ms = base_ms;
  if (jitter_ms > 0.0) ms += std::uniform_real_distribution<double>(-jitter_ms, jitter_ms)(rng_);
  if (!(ms > 0.0)) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(ms)));
}

void DelayedMessages::push(Clock::time_point release, Map message) {
  // The arrival number breaks ties between equal release times, which the heap alone would leave
  // in no fixed order.
  heap_.push(Held{release, arrivals_++, std::move(message)});
}

std::optional<DelayedMessages::Clock::time_point> DelayedMessages::next_release() const {
  if (heap_.empty()) return std::nullopt;
  return heap_.top().release;
}

std::vector<Map> DelayedMessages::take_due(Clock::time_point now) {
  std::vector<Map> due;
  while (!heap_.empty() && heap_.top().release <= now) {
    // top() is const; the element is popped right after, so moving its message out is safe.
    due.push_back(std::move(const_cast<Held&>(heap_.top()).message));
    // pop compares release and order, and the move above left both intact.
    heap_.pop();
  }
  return due;
}

}  // namespace morevanth
