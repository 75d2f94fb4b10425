/*
 * Runs the connection retry loop against a scripted connector and checks its schedule, its outcome
 * and the exact lines it logs. FakeConnection fills the attempt, wait, log and abort hooks with
 * coroutines and lambdas that count and record, then drives connect_with_retries on a private
 * io_context until it ends. Since a wait just notes its length, a schedule of 27.5 seconds runs at
 * once. A test sets the script fields first, calls run() with a plan, and then reads the recorded
 * attempts, waits and lines.
 */
#include "client/app/connect_retry.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <stdexcept>
#include <system_error>

namespace morevanth {
namespace {

// A connector that fails a given number of times, then answers `final`, and a
// wait that only records: the schedule is checked without real time.
struct FakeConnection {
  // Far above the ten attempts of the longest plan used here, so a connection fails throughout
  // unless a test lowers it.
  int failures_before_success = 1000;
  int attempts = 0;
  std::vector<double> waits;
  std::vector<std::string> lines;
  std::function<void(int)> on_attempt;  // may throw
  std::optional<std::string> abort_at_attempt_text;
  int abort_at_attempt = -1;

  ConnectOutcome run(RetryPlan plan) {
    ConnectHooks hooks;
    hooks.attempt = [this]() -> asio::awaitable<bool> {
      // Counted before on_attempt can throw, so an attempt that ends in an exception still shows
      // in attempts. k starts at 0: with failures_before_success = 4, k = 0 to 3 fail and the
      // fifth attempt connects.
      const int k = attempts++;
      if (on_attempt) on_attempt(k);
      co_return k >= failures_before_success;
    };
    hooks.wait = [this](std::chrono::duration<double> d) -> asio::awaitable<void> {
      waits.push_back(d.count());
      co_return;
    };
    hooks.log = [this](std::string_view line) { lines.emplace_back(line); };
    hooks.abort_reason = [this]() -> std::optional<std::string> {
      // Compares with the attempts already made. A value of 2 gives the reason after two failures,
      // and 0 gives it before the first try.
      if (attempts == abort_at_attempt) return abort_at_attempt_text;
      return std::nullopt;
    };
    asio::io_context io;
    std::optional<ConnectOutcome> outcome;
    asio::co_spawn(io, connect_with_retries("localhost", 5555, plan, hooks),
                   [&](std::exception_ptr e, ConnectOutcome o) {
                     // An exception that escapes the retry loop leaves outcome empty, which the
                     // check after io.run() reports. The references stay valid because run()
                     // returns after the coroutine has finished.
                     if (!e) outcome = o;
                   });
    io.run();
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(ConnectOutcome::error);
  }
};

TEST(RetrySchedule, AttemptsAndDelaysPerMode) {
  EXPECT_EQ(retry_plan_for(true).attempts, 10);
  EXPECT_EQ(retry_plan_for(false).attempts, 3);
  EXPECT_EQ(retry_delays(retry_plan_for(false)), (std::vector<double>{0.5, 1.0}));
  const std::vector<double> single = retry_delays(retry_plan_for(true));
  // The delay doubles from 0.5 up to the cap of 4 and there is one fewer than attempts, as nothing
  // follows the last one: 0.5 + 1 + 2 + 6 * 4 = 27.5 seconds.
  EXPECT_EQ(single, (std::vector<double>{0.5, 1, 2, 4, 4, 4, 4, 4, 4}));
  double total = 0;
  for (double d : single) total += d;
  EXPECT_DOUBLE_EQ(total, 27.5);
  EXPECT_TRUE(retry_delays(RetryPlan{1, 0.5, 4}).empty());
}

TEST(ConnectWithRetries, MultiplayerWithNoServerPrintsThreeFailuresAndTheFinalLine) {
  FakeConnection fake;
  EXPECT_EQ(fake.run(retry_plan_for(false)), ConnectOutcome::failed);
  EXPECT_EQ(fake.attempts, 3);
  EXPECT_EQ(fake.waits, (std::vector<double>{0.5, 1.0}));
  const std::vector<std::string> expected = {
      "🔌 Connecting to localhost:5555...",
      "❌ Connection failed (attempt 1/3)",
      "⏳ Server not ready, retrying in 0.5s...",
      "🔌 Retry 1/3 - Connecting to localhost:5555...",
      "❌ Connection failed (attempt 2/3)",
      "⏳ Server not ready, retrying in 1.0s...",
      "🔌 Retry 2/3 - Connecting to localhost:5555...",
      "❌ Connection failed (attempt 3/3)",
      "❌ Failed to connect after 3 attempts",
  };
  EXPECT_EQ(fake.lines, expected);
}

TEST(ConnectWithRetries, ALateServerIsReachedWithinTheSchedule) {
  FakeConnection fake;
  fake.failures_before_success = 4;
  EXPECT_EQ(fake.run(retry_plan_for(true)), ConnectOutcome::connected);
  EXPECT_EQ(fake.attempts, 5);
  EXPECT_EQ(fake.waits, (std::vector<double>{0.5, 1, 2, 4}));
  EXPECT_EQ(fake.lines.back(), "✅ Connected to server!");
  EXPECT_EQ(fake.lines[fake.lines.size() - 2], "🔌 Retry 4/10 - Connecting to localhost:5555...");
}

TEST(ConnectWithRetries, SystemErrorsAreFailedAttemptsOtherErrorsEndAtOnce) {
  FakeConnection refused;
  refused.on_attempt = [](int) {
    throw std::system_error(std::make_error_code(std::errc::connection_refused));
  };
  EXPECT_EQ(refused.run(retry_plan_for(false)), ConnectOutcome::failed);
  EXPECT_EQ(refused.attempts, 3);

  FakeConnection broken;
  broken.on_attempt = [](int k) {
    // The first attempt, k = 0, just returns false and is retried. The second throws something
    // other than a system_error, which ends the loop with eight attempts unused.
    if (k == 1) throw std::runtime_error("bad welcome");
  };
  EXPECT_EQ(broken.run(retry_plan_for(true)), ConnectOutcome::error);
  EXPECT_EQ(broken.attempts, 2);
  EXPECT_EQ(broken.lines.back(), "❌ Connection error: bad welcome");
}

TEST(ConnectWithRetries, AnAbortReasonStopsBeforeTheNextAttempt) {
  FakeConnection fake;
  fake.abort_at_attempt = 2;
  fake.abort_at_attempt_text = "❌ Local server ended";
  EXPECT_EQ(fake.run(retry_plan_for(true)), ConnectOutcome::aborted);
  EXPECT_EQ(fake.attempts, 2);
  EXPECT_EQ(fake.lines.back(), "❌ Local server ended");

  FakeConnection quiet;  // an empty reason (closing) stops without a line
  quiet.abort_at_attempt = 0;
  quiet.abort_at_attempt_text = "";
  EXPECT_EQ(quiet.run(retry_plan_for(true)), ConnectOutcome::aborted);
  EXPECT_EQ(quiet.attempts, 0);
  EXPECT_TRUE(quiet.lines.empty());
}

}  // namespace
}  // namespace morevanth
