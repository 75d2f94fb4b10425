// Connecting with retries: how many attempts, how long to wait between them, and
// the procedure that prints the connection lines. The attempt and the wait are
// injected, so the schedule is tested with a fake connector and no real time.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morevanth {

struct RetryPlan {
  int attempts = 3;
  double first_delay_s = 0.5;
  double max_delay_s = 4.0;
};

// 10 attempts for the local server (it may still be starting), 3 for a remote one.
RetryPlan retry_plan_for(bool single_player);

// The waits between attempts: attempts - 1 of them, doubling up to the cap.
std::vector<double> retry_delays(const RetryPlan& plan);

enum class ConnectOutcome {
  connected,  // an attempt succeeded
  failed,     // every attempt failed
  aborted,    // told to stop before an attempt (closing, or the local server ended)
  error,      // an unexpected error ended the procedure
};

struct ConnectHooks {
  // One attempt: true on success. A std::system_error counts as a failed
  // attempt; any other exception ends the procedure.
  std::function<asio::awaitable<bool>()> attempt;
  std::function<asio::awaitable<void>(std::chrono::duration<double>)> wait;
  std::function<void(std::string_view)> log;
  // Asked before each attempt; a text stops the procedure and is printed.
  std::function<std::optional<std::string>()> abort_reason;
};

asio::awaitable<ConnectOutcome> connect_with_retries(std::string host, int port, RetryPlan plan,
                                                     ConnectHooks hooks);

}  // namespace morevanth
