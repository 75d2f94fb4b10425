// One player's TCP connection on the server's event loop: reads with a time-out
// and an outgoing queue drained by one writer, so any number of senders (the
// dispatcher, broadcasts, replication) can write without interleaving bytes.
// Everything here runs on the event loop thread.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <system_error>

namespace morevanth {

struct ReadOutcome {
  enum class Kind { Data, Timeout, Eof, Error } kind = Kind::Eof;
  std::size_t size = 0;
  std::error_code error;
};

class TcpConnection : public std::enable_shared_from_this<TcpConnection> {
 public:
  // A client that lets this much pile up unread is too slow to serve: the
  // connection is closed instead of buffering without bound.
  static constexpr std::size_t MAX_QUEUED_BYTES = 64u * 1024u * 1024u;

  explicit TcpConnection(asio::ip::tcp::socket socket);

  asio::awaitable<ReadOutcome> read_some(char* buffer, std::size_t size, std::chrono::milliseconds timeout);

  // Queues bytes for writing; false when the connection is closed (or was just
  // closed for an overlong backlog).
  bool send(std::string bytes);
  // Completes once everything queued so far has been written (or the connection closed).
  asio::awaitable<void> drain();

  void close();
  bool is_open() const { return open_; }
  const std::string& peer() const { return peer_; }
  std::uint64_t bytes_sent() const { return bytes_sent_; }
  std::size_t queued_bytes() const { return queued_bytes_; }
  // The operating system's socket, for checks from other threads that read nothing.
  int native_handle() { return socket_.is_open() ? static_cast<int>(socket_.native_handle()) : -1; }

 private:
  asio::awaitable<void> write_loop();

  asio::ip::tcp::socket socket_;
  asio::steady_timer read_timer_;
  asio::steady_timer drained_;
  std::deque<std::string> queue_;
  std::size_t queued_bytes_ = 0;
  bool writing_ = false;
  bool open_ = true;
  std::string peer_;
  std::uint64_t bytes_sent_ = 0;
};

}  // namespace morevanth
