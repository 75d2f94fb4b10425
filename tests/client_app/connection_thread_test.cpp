/*
 * Runs a ConnectionThread with a real NetworkClient, against a server process or against a port
 * where nobody listens. The thread does the connecting, retrying and message loops in the
 * background, so the tests poll outcome(), finished() and the collected log lines through
 * wait_until instead of expecting results right after start(). outcome() is set once the attempts
 * are decided, while finished() turns true when the thread's work is over, which for a live
 * connection comes after stop() or after the server has gone. Each test ends with a stop() that
 * must succeed within its limit.
 */
#include "client/app/connection_thread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "support/server_process.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;

// Collects log lines that arrive from the connection thread while the test reads them, so both
// sides take the mutex. The sink keeps a pointer to this object, so the tests declare it before
// the thread and it is destroyed after it.
struct Lines {
  std::mutex mutex;
  std::vector<std::string> lines;
  ConnectionThread::LogSink sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
  }
  bool contains(std::string_view text) {
    std::lock_guard lock(mutex);
    for (const auto& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// Polls every 10 ms. The last call after the deadline still counts a condition that became true
// during the final sleep.
template <class Pred>
bool wait_until(Pred pred, std::chrono::seconds limit = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return pred();
}

TEST(ConnectionThread, ConnectsToAServerReceivesMessagesAndStopsCleanly) {
  testing::TempDir dir;
  testing::ServerProcess server(dir.path());
  ASSERT_TRUE(server.start());
  NetworkClient network;
  network.set_log_sink([](std::string_view) {});
  // Atomic because the callback may run on the connection thread while the test reads the count.
  std::atomic<int> welcomes{0};
  network.set_message_callback([&](Map message) {
    if (message.get_str("type") == "welcome") ++welcomes;
  });
  Lines lines;
  ConnectionThread thread;
  thread.start(network, {"127.0.0.1", server.port(), "thread_test"}, retry_plan_for(false), nullptr,
               lines.sink());
  // connected() turns true just before the welcome is handed over; the outcome after it.
  ASSERT_TRUE(wait_until([&] { return thread.outcome().has_value(); }));
  EXPECT_TRUE(network.connected());
  EXPECT_EQ(welcomes.load(), 1);
  EXPECT_TRUE(lines.contains("✅ Connected to server!"));
  EXPECT_EQ(thread.outcome(), ConnectOutcome::connected);
  EXPECT_TRUE(thread.stop(10s));
  EXPECT_TRUE(thread.finished());
  EXPECT_FALSE(network.loops_running());
  EXPECT_FALSE(network.connected());
}

TEST(ConnectionThread, ServerGoingAwayEndsTheLoopsWithoutReconnecting) {
  testing::TempDir dir;
  testing::ServerProcess server(dir.path());
  ASSERT_TRUE(server.start());
  NetworkClient network;
  network.set_log_sink([](std::string_view) {});
  Lines lines;
  ConnectionThread thread;
  thread.start(network, {"127.0.0.1", server.port(), "leaver"}, retry_plan_for(false), nullptr, lines.sink());
  // Waits for the connection to stand before the server is stopped. Stopping it earlier would test
  // a failed attempt instead of a lost connection.
  ASSERT_TRUE(wait_until([&] { return thread.outcome().has_value(); }));
  ASSERT_TRUE(network.connected());
  server.stop();
  ASSERT_TRUE(wait_until([&] { return thread.finished(); }));
  EXPECT_FALSE(network.connected());
  // The search is case-sensitive, so it looks for the "Retry k/n" lines of a new attempt and not
  // for "retrying in".
  EXPECT_FALSE(lines.contains("Retry"));
  EXPECT_TRUE(thread.stop(10s));
}

TEST(ConnectionThread, NoServerGivesTheFailureLines) {
  NetworkClient network;
  network.set_log_sink([](std::string_view) {});
  Lines lines;
  ConnectionThread thread;
  const int port = testing::free_port();
  // Three attempts with waits of 0.05 and 0.1 seconds: the same path as the real plan, but quick.
  thread.start(network, {"127.0.0.1", port, "nobody"}, RetryPlan{3, 0.05, 0.1}, nullptr, lines.sink());
  ASSERT_TRUE(wait_until([&] { return thread.finished(); }));
  EXPECT_EQ(thread.outcome(), ConnectOutcome::failed);
  EXPECT_TRUE(lines.contains("❌ Connection failed (attempt 3/3)"));
  EXPECT_TRUE(lines.contains("❌ Failed to connect after 3 attempts"));
  EXPECT_TRUE(thread.stop(10s));
}

TEST(ConnectionThread, StoppingDuringARetryWaitEndsTheThread) {
  NetworkClient network;
  network.set_log_sink([](std::string_view) {});
  Lines lines;
  ConnectionThread thread;
  // A long wait between attempts: stop() must not sit it out.
  thread.start(network, {"127.0.0.1", testing::free_port(), "closer"}, RetryPlan{10, 3600.0, 3600.0}, nullptr,
               lines.sink());
  // The line announces the wait of 3600 seconds, so stop() is called with the thread at or just
  // before it. Returning within 10 seconds proves that the wait was cut short.
  ASSERT_TRUE(wait_until([&] { return lines.contains("retrying in"); }));
  EXPECT_TRUE(thread.stop(10s));
  EXPECT_FALSE(lines.contains("Retry 1/10"));
}

TEST(ConnectionThread, AnAbortCheckEndsTheAttempts) {
  NetworkClient network;
  network.set_log_sink([](std::string_view) {});
  Lines lines;
  ConnectionThread thread;
  std::atomic<bool> server_gone{false};
  thread.start(
      network, {"127.0.0.1", testing::free_port(), "orphan"}, RetryPlan{10, 0.05, 0.05},
      [&]() -> std::optional<std::string> {
        if (server_gone) return std::string("❌ Local server stopped");
        return std::nullopt;
      },
      lines.sink());
  // The first retry shows that the check let attempts through while the flag was false. The abort
  // seen afterwards therefore comes from the change of the flag.
  ASSERT_TRUE(wait_until([&] { return lines.contains("Retry 1/10"); }));
  server_gone = true;
  ASSERT_TRUE(wait_until([&] { return thread.finished(); }));
  EXPECT_EQ(thread.outcome(), ConnectOutcome::aborted);
  EXPECT_TRUE(lines.contains("❌ Local server stopped"));
  EXPECT_TRUE(thread.stop(10s));
}

}  // namespace
}  // namespace morevanth
