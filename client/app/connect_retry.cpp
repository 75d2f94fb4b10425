/*
 * Tries to connect a limited number of times, with growing pauses between tries, and reports how
 * it ended. The hooks supply the attempt, the wait, the log and an optional reason to stop, which
 * is asked for before each try.
 */
#include "client/app/connect_retry.h"

#include <fmt/core.h>

#include <algorithm>
#include <exception>
#include <system_error>

namespace morevanth {

RetryPlan retry_plan_for(bool single_player) {
  RetryPlan plan;
  plan.attempts = single_player ? 10 : 3;
  return plan;
}

// Gives one delay fewer than there are attempts. Four attempts, a first delay of 1 s and a cap of
// 3 s give 1, 2, 3.
std::vector<double> retry_delays(const RetryPlan& plan) {
  std::vector<double> delays;
  double delay = plan.first_delay_s;
  for (int k = 1; k < plan.attempts; ++k) {
    delays.push_back(delay);
    delay = std::min(delay * 2.0, plan.max_delay_s);
  }
  return delays;
}

asio::awaitable<ConnectOutcome> connect_with_retries(std::string host, int port, RetryPlan plan,
                                                     ConnectHooks hooks) {
  const std::vector<double> delays = retry_delays(plan);
  for (int attempt = 0; attempt < plan.attempts; ++attempt) {
    if (hooks.abort_reason) {
      if (auto reason = hooks.abort_reason()) {
        // An empty reason still aborts, just without a log line.
        if (!reason->empty()) hooks.log(*reason);
        co_return ConnectOutcome::aborted;
      }
    }
    if (attempt == 0) {
      hooks.log(fmt::format("🔌 Connecting to {}:{}...", host, port));
    } else {
      hooks.log(fmt::format("🔌 Retry {}/{} - Connecting to {}:{}...", attempt, plan.attempts, host, port));
    }
    bool connected = false;
    std::string error;
    try {
      connected = co_await hooks.attempt();
    } catch (const std::system_error&) {
      // Counts as a failed try and is retried. This handler must precede the std::exception one,
      // which would also catch it and end the retries.
      connected = false;
    } catch (const std::exception& e) {
      error = e.what();
      if (error.empty()) error = "unknown error";
    }
    if (!error.empty()) {
      hooks.log("❌ Connection error: " + error);
      co_return ConnectOutcome::error;
    }
    if (connected) {
      hooks.log("✅ Connected to server!");
      co_return ConnectOutcome::connected;
    }
    hooks.log(fmt::format("❌ Connection failed (attempt {}/{})", attempt + 1, plan.attempts));
    if (attempt + 1 < plan.attempts) {
      const double delay = delays[static_cast<std::size_t>(attempt)];
      hooks.log(fmt::format("⏳ Server not ready, retrying in {:.1f}s...", delay));
      co_await hooks.wait(std::chrono::duration<double>(delay));
    }
  }
  hooks.log(fmt::format("❌ Failed to connect after {} attempts", plan.attempts));
  co_return ConnectOutcome::failed;
}

}  // namespace morevanth
