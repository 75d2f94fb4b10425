// The connection thread: its own event loop runs the connection attempts and,
// once connected, the transport's receive and send loops, so the window keeps
// drawing meanwhile. Stopping it never leaves the thread touching freed state:
// the message callback is cleared, the transport disconnected, the event loop
// stopped, and the thread joined within a bound.
#pragma once

#include <asio/io_context.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "client/app/connect_retry.h"
#include "client/network/network_client.h"

namespace morevanth {

struct ConnectionTarget {
  std::string host;
  int port = 0;
  std::string username;
};

class ConnectionThread {
 public:
  // Asked before every attempt, on the connection thread; a text ends the attempts
  // (the local server has gone, for example). Must be thread-safe.
  using AbortCheck = std::function<std::optional<std::string>()>;
  using LogSink = std::function<void(std::string_view)>;

  ConnectionThread() = default;
  ~ConnectionThread();
  ConnectionThread(const ConnectionThread&) = delete;
  ConnectionThread& operator=(const ConnectionThread&) = delete;

  // `network` must outlive this object (or a successful stop()).
  void start(NetworkClient& network, ConnectionTarget target, RetryPlan plan, AbortCheck abort_check,
             LogSink log);

  // Ends the thread; true when it was joined within `bound`. On false the thread
  // still runs and the caller must end the process without destroying `network`.
  bool stop(std::chrono::milliseconds bound);

  bool finished() const { return finished_.load(); }
  // The outcome of the connection attempts, once they are over.
  std::optional<ConnectOutcome> outcome() const;

 private:
  asio::awaitable<void> run();
  bool wait_finished(std::chrono::milliseconds bound);

  NetworkClient* network_ = nullptr;
  ConnectionTarget target_;
  RetryPlan plan_;
  AbortCheck abort_check_;
  LogSink log_;

  std::unique_ptr<asio::io_context> io_;
  std::thread thread_;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> finished_{false};
  mutable std::mutex mutex_;
  std::condition_variable finished_cv_;
  std::optional<ConnectOutcome> outcome_;
};

}  // namespace morevanth
