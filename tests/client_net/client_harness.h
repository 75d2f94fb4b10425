// Test doubles for the client transport: a scripted server on loopback (one TCP
// connection, one UDP socket, driven step by step by the test) and a
// NetworkClient running on its own connection thread with an inbox.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/this_coro.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/network/network_client.h"
#include "shared/protocol.h"

namespace morevanth::testing {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

class FakeServer {
 public:
  FakeServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa = loopback(0);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listen_fd_, 4);
    tcp_port_ = bound_port(listen_fd_);
    udp_fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sa = loopback(0);
    ::bind(udp_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    udp_port_ = bound_port(udp_fd_);
  }
  ~FakeServer() {
    close_connection();
    ::close(listen_fd_);
    ::close(udp_fd_);
  }
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int tcp_port() const { return tcp_port_; }
  int udp_port() const { return udp_port_; }

  bool accept(milliseconds timeout = milliseconds(5000)) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    conn_fd_ = ::accept(listen_fd_, nullptr, nullptr);
    return conn_fd_ >= 0;
  }
  void close_connection() {
    if (conn_fd_ >= 0) ::close(conn_fd_);
    conn_fd_ = -1;
  }

  // Writes the maps in one write, so that the client reads them as one burst.
  bool write(const std::vector<Map>& messages) {
    std::string bytes;
    for (const Map& m : messages) bytes += Protocol::pack(m);
    return ::send(conn_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  bool write(const Map& message) { return write(std::vector<Map>{message}); }

  // The next map the client wrote on TCP.
  std::optional<Map> read(milliseconds timeout = milliseconds(3000)) {
    const auto deadline = SteadyClock::now() + timeout;
    Value v;
    while (true) {
      if (decoder_.next(v) == DecodeStatus::Ok) {
        if (const Map* m = v.as_map()) return *m;
        continue;
      }
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{conn_fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buf[4096];
      const ssize_t n = ::recv(conn_fd_, buf, sizeof buf, 0);
      if (n <= 0) return std::nullopt;
      decoder_.feed(buf, static_cast<std::size_t>(n));
    }
  }

  struct Datagram {
    Map message;
    SteadyClock::time_point at;
  };
  // The next datagram from the client; its address becomes the reply address.
  std::optional<Datagram> receive_datagram(milliseconds timeout = milliseconds(3000)) {
    pollfd p{udp_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    char buf[4096];
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(udp_fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) return std::nullopt;
    client_addr_ = from;
    client_addr_len_ = len;
    auto m = Protocol::decode_datagram(buf, static_cast<std::size_t>(n));
    if (!m) return std::nullopt;
    return Datagram{std::move(*m), SteadyClock::now()};
  }
  bool send_datagram(const Map& message) {
    const std::string bytes = Protocol::pack(message);
    return ::sendto(udp_fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&client_addr_),
                    client_addr_len_) == static_cast<ssize_t>(bytes.size());
  }

  Map welcome(std::int64_t player_id, bool offer_udp = true) const {
    Map w{{"type", "welcome"}, {"player_id", player_id}, {"spawn_x", 0.0}, {"spawn_y", 0.0}};
    if (offer_udp) {
      w.set("udp_port", udp_port_);
      w.set("udp_token", "0123456789abcdef0123456789abcdef");
    }
    return w;
  }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
  }
  static int bound_port(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
  }

  int listen_fd_ = -1;
  int conn_fd_ = -1;
  int udp_fd_ = -1;
  int tcp_port_ = 0;
  int udp_port_ = 0;
  StreamDecoder decoder_;
  sockaddr_storage client_addr_{};
  socklen_t client_addr_len_ = 0;
};

// Messages handed to the callback, with the thread that delivered them.
class Inbox {
 public:
  void push(Map m) {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(m));
    }
    cv_.notify_all();
  }
  // Waits until a message of `type` (that `accept` takes, when given) has
  // arrived, counting from the start.
  std::optional<Map> wait_for(const std::string& type, milliseconds timeout = milliseconds(5000),
                              const std::function<bool(const Map&)>& accept = {}) {
    std::unique_lock lock(mutex_);
    std::optional<Map> found;
    cv_.wait_for(lock, timeout, [&] {
      for (const Map& m : messages_) {
        if (m.get_str("type") == type && (!accept || accept(m))) {
          found = m;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }
  std::vector<std::string> types() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Map& m : messages_) out.push_back(m.get_str("type"));
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Map> messages_;
};

// A NetworkClient on a connection thread of its own: connect, then both loops.
class ClientRun {
 public:
  explicit ClientRun(NetSimConfig sim = {}) : client_(sim) {
    client_.set_log_sink([this](std::string_view line) {
      std::lock_guard lock(log_mutex_);
      log_.emplace_back(line);
    });
    client_.set_message_callback([this](Map m) { inbox_.push(std::move(m)); });
  }
  ~ClientRun() { stop(); }

  // Starts connecting; the answer of connect() arrives in connected().
  void start(int port, std::string username = "tester") {
    asio::co_spawn(io_, connect_then_run(this, port, std::move(username)), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  // connect()'s answer (nothing when it has not answered in time).
  std::optional<bool> connected(milliseconds timeout = milliseconds(8000)) {
    auto future = connect_result_.get_future();
    if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
    return future.get();
  }
  void stop() {
    if (!thread_.joinable()) return;
    client_.disconnect();
    thread_.join();  // the loops end once the client is disconnected
  }

  NetworkClient& client() { return client_; }
  std::size_t messages_at_connect() const { return messages_at_connect_; }
  Inbox& inbox() { return inbox_; }
  bool logged(const std::string& text) const {
    std::lock_guard lock(log_mutex_);
    for (const std::string& line : log_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  // A coroutine with plain parameters (no capturing lambda).
  static asio::awaitable<void> connect_then_run(ClientRun* self, int port, std::string username) {
    auto connecting = self->client_.connect("127.0.0.1", port, std::move(username));
    const bool ok = co_await std::move(connecting);
    // The receive loop has not started yet: whatever is in the inbox came from connect().
    self->messages_at_connect_ = self->inbox_.size();
    self->connect_result_.set_value(ok);
    if (!ok) co_return;
    const auto ex = co_await asio::this_coro::executor;
    asio::co_spawn(ex, self->client_.receive_loop(), asio::detached);
    asio::co_spawn(ex, self->client_.send_loop(), asio::detached);
  }

  // The client goes first on destruction (its sink and callback use the members
  // before it), the event loop last.
  asio::io_context io_{1};
  mutable std::mutex log_mutex_;
  std::vector<std::string> log_;
  Inbox inbox_;
  std::promise<bool> connect_result_;
  std::atomic<std::size_t> messages_at_connect_{0};
  std::thread thread_;
  NetworkClient client_;
};

}  // namespace morevanth::testing
