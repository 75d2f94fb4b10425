#include "client/app/connection_thread.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>

#include "shared/console.h"

namespace morevanth {

ConnectionThread::~ConnectionThread() {
  if (!thread_.joinable()) return;
  if (!stop(std::chrono::milliseconds(2000))) {
    // stop() failed: the caller was told to end the process; never block here.
    thread_.detach();
  }
}

void ConnectionThread::start(NetworkClient& network, ConnectionTarget target, RetryPlan plan,
                             AbortCheck abort_check, LogSink log) {
  network_ = &network;
  target_ = std::move(target);
  plan_ = plan;
  abort_check_ = std::move(abort_check);
  log_ = log ? std::move(log) : LogSink([](std::string_view line) { console_print(line); });
  io_ = std::make_unique<asio::io_context>(1);
  asio::co_spawn(*io_, run(), [this](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      log_(std::string("❌ Connection error: ") + e.what());
    } catch (...) {
      log_("❌ Connection error: unknown error");
    }
  });
  thread_ = std::thread([this] {
    try {
      io_->run();
    } catch (const std::exception& e) {
      log_(std::string("❌ Connection error: ") + e.what());
    }
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    finished_cv_.notify_all();
  });
}

asio::awaitable<void> ConnectionThread::run() {
  ConnectHooks hooks;
  hooks.attempt = [this]() -> asio::awaitable<bool> {
    co_return co_await network_->connect(target_.host, target_.port, target_.username);
  };
  hooks.wait = [](std::chrono::duration<double> delay) -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor,
                             std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay));
    co_await timer.async_wait(asio::use_awaitable);
  };
  hooks.log = log_;
  hooks.abort_reason = [this]() -> std::optional<std::string> {
    if (stop_requested_) return std::string();
    if (abort_check_) return abort_check_();
    return std::nullopt;
  };
  const ConnectOutcome outcome = co_await connect_with_retries(target_.host, target_.port, plan_, hooks);
  {
    std::lock_guard lock(mutex_);
    outcome_ = outcome;
  }
  if (outcome != ConnectOutcome::connected || stop_requested_) co_return;
  // Both loops run until the connection ends; the send loop stops on its own
  // once the receive loop has marked the client disconnected. No reconnection.
  asio::co_spawn(co_await asio::this_coro::executor, network_->send_loop(), asio::detached);
  co_await network_->receive_loop();
}

bool ConnectionThread::wait_finished(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  return finished_cv_.wait_for(lock, bound, [this] { return finished_.load(); });
}

bool ConnectionThread::stop(std::chrono::milliseconds bound) {
  if (!thread_.joinable()) return true;
  stop_requested_ = true;
  network_->set_message_callback(nullptr);
  // Always, even when the loops have ended by themselves: the transport keeps
  // this event loop's executor and its UDP threads until it is disconnected, and
  // must not reach for either once the event loop is gone.
  network_->disconnect();
  // The loops end once the socket is closed; a pending retry wait or connect
  // attempt ends when the event loop is stopped.
  // Without running loops the thread is only attempting or waiting between
  // attempts: nothing to finish, stop the event loop at once.
  if (!network_->loops_running()) io_->stop();
  if (!wait_finished(bound / 2)) {
    io_->stop();
    if (!wait_finished(bound - bound / 2)) return false;
  }
  thread_.join();
  // Runs what disconnect() posted after the loop ended (the socket's close) here,
  // now that no other thread uses the event loop.
  io_->restart();
  io_->poll();
  return true;
}

std::optional<ConnectOutcome> ConnectionThread::outcome() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

}  // namespace morevanth
