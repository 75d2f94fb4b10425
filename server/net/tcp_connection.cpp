/*
 * Wraps a TCP socket with timed reads and a queue of outgoing buffers. send only queues, starting
 * write_loop when none is running; the loop writes one buffer at a time and ends when the queue is
 * empty. drain waits on a timer that write_loop and close cancel as a wake-up signal. close flips
 * open_ first, and the coroutines check that flag after resuming. Objects must be held by a
 * shared_ptr, because send calls shared_from_this.
 */
#include "server/net/tcp_connection.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <variant>

namespace morevanth {

using namespace asio::experimental::awaitable_operators;

TcpConnection::TcpConnection(asio::ip::tcp::socket socket)
    : socket_(std::move(socket)),
      read_timer_(socket_.get_executor()),
      drained_(socket_.get_executor(), asio::steady_timer::time_point::max()) {
  std::error_code ec;
  // Fails if the peer has already disconnected; peer_ then stays empty.
  auto ep = socket_.remote_endpoint(ec);
  if (!ec) {
    peer_ = ep.address().to_string() + ":" + std::to_string(ep.port());
  }
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);  // failure ignored
}

asio::awaitable<ReadOutcome> TcpConnection::read_some(char* buffer, std::size_t size,
                                                      std::chrono::milliseconds timeout) {
  ReadOutcome out;
  if (!open_) {
    out.kind = ReadOutcome::Kind::Eof;
    co_return out;
  }
  // Setting a new expiry cancels waits pending on this timer, so only one read_some may run at a
  // time.
  read_timer_.expires_after(timeout);
  std::error_code read_ec;
  std::error_code timer_ec;
  // Whichever finishes first cancels the other. Index 0 of the result holds the byte count of the
  // read, index 1 means the timer ended.
  auto result = co_await (socket_.async_read_some(asio::buffer(buffer, size),
                                                  asio::redirect_error(asio::use_awaitable, read_ec)) ||
                          read_timer_.async_wait(asio::redirect_error(asio::use_awaitable, timer_ec)));
  if (result.index() == 1) {
    // close() cancels the timer too, so a wake-up on a closed connection is reported as Eof rather
    // than Timeout.
    out.kind = open_ ? ReadOutcome::Kind::Timeout : ReadOutcome::Kind::Eof;
    co_return out;
  }
  const std::size_t n = std::get<0>(result);
  if (read_ec == asio::error::eof || (!open_ && read_ec)) {
    out.kind = ReadOutcome::Kind::Eof;
  } else if (read_ec) {
    out.kind = ReadOutcome::Kind::Error;
    out.error = read_ec;
  } else {
    out.kind = ReadOutcome::Kind::Data;
    out.size = n;
  }
  co_return out;
}

bool TcpConnection::send(std::string bytes) {
  if (!open_) return false;
  if (bytes.empty()) return true;
  // Counts the buffer being written as well as the waiting ones, since write_loop subtracts it
  // only after the write.
  queued_bytes_ += bytes.size();
  if (queued_bytes_ > MAX_QUEUED_BYTES) {
    close();
    return false;
  }
  queue_.push_back(std::move(bytes));
  if (!writing_) {
    // Set before the spawn, so another send arriving before the loop first runs does not start a
    // second writer.
    writing_ = true;
    asio::co_spawn(
        socket_.get_executor(), [self = shared_from_this()] { return self->write_loop(); }, asio::detached);
  }
  return true;
}

asio::awaitable<void> TcpConnection::write_loop() {
  while (open_ && !queue_.empty()) {
    // The bytes being written belong to this loop: close() clears the queue, and
    // may do so while a write is still in flight.
    const std::string bytes = std::move(queue_.front());
    queue_.pop_front();
    std::error_code ec;
    const std::size_t n = co_await asio::async_write(socket_, asio::buffer(bytes),
                                                     asio::redirect_error(asio::use_awaitable, ec));
    // If close() ran during the write, it has already reset queued_bytes_ to 0, and subtracting
    // below would wrap the unsigned count.
    if (!open_) break;
    if (ec) {
      close();
      break;
    }
    bytes_sent_ += n;
    queued_bytes_ -= bytes.size();
  }
  writing_ = false;
  // Wakes the coroutines in drain(), which then recheck the queue and writing_.
  drained_.cancel();
}

asio::awaitable<void> TcpConnection::drain() {
  while (open_ && (writing_ || !queue_.empty())) {
    // The timer never expires; write_loop cancels it to wake every waiter. (Re-arming
    // it here would cancel the other waiters' waits.)
    std::error_code ec;
    co_await drained_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
}

void TcpConnection::close() {
  if (!open_) return;
  // Cleared before anything is cancelled, so resumed coroutines see a closed connection; repeated
  // calls return above.
  open_ = false;
  queue_.clear();
  queued_bytes_ = 0;
  std::error_code ec;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  socket_.close(ec);
  read_timer_.cancel();
  drained_.cancel();
}

}  // namespace morevanth
