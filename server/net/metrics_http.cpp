/*
 * Serves the metrics text over HTTP with coroutines on the given io_context. start binds the
 * loopback address and spawns accept_loop, which spawns one serve per accepted socket. serve races
 * exchange against a deadline, and exchange collects the request head, has metrics_http_reply
 * choose the answer and writes it back. The parsing and formatting functions touch no socket, so
 * they can be called on their own.
 */
#include "server/net/metrics_http.h"

#include <fmt/core.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "shared/console.h"

namespace morevanth {

using namespace asio::experimental::awaitable_operators;

namespace {

std::string_view reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

}  // namespace

HttpReply metrics_http_reply(std::string_view head, const std::function<std::string()>& render) {
  // Without a line ending, find returns npos and substr takes the whole head as the request line.
  const std::size_t line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  // "METHOD SP TARGET SP VERSION"
  const std::size_t sp1 = line.find(' ');
  // A missing first space is passed on as npos, so the check below covers both separators.
  const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || line.substr(sp2 + 1, 5) != "HTTP/")
    return {400, "bad request\n"};
  const std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  // The query string is ignored: "/metrics?x=1" is matched as "/metrics".
  if (const std::size_t q = target.find('?'); q != std::string_view::npos) target = target.substr(0, q);
  // The method is checked before the target, so a POST to an unknown path gets 405, not 404.
  if (method != "GET") return {405, "only GET\n"};
  if (target != "/metrics") return {404, "not found; try /metrics\n"};
  // render runs only for a request that passed the checks above; an empty function yields an empty
  // body.
  return {200, render ? render() : std::string()};
}

std::string http_response_bytes(const HttpReply& reply) {
  const char* type = reply.status == 200 ? "text/plain; version=0.0.4; charset=utf-8" : "text/plain";
  return fmt::format(
      "HTTP/1.0 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", reply.status,
      reason(reply.status), type, reply.body.size(), reply.body);
}

MetricsHttpServer::MetricsHttpServer(asio::io_context& io, std::function<std::string()> render)
    : io_(io), render_(std::move(render)) {}

MetricsHttpServer::~MetricsHttpServer() {
  stop();
}

bool MetricsHttpServer::start(int port) {
  try {
    const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(),
                                           static_cast<unsigned short>(port));
    // Set up in a local and moved into the member only once it listens, so a failure at any step
    // leaves acceptor_ empty.
    asio::ip::tcp::acceptor acceptor(io_);
    acceptor.open(endpoint.protocol());
    // Lets a restarted server bind the port while connections of the previous run linger in
    // TIME_WAIT.
    acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(16);
    // Read back from the socket because a requested port of 0 is replaced by the one the system
    // picked.
    port_ = acceptor.local_endpoint().port();
    acceptor_.emplace(std::move(acceptor));
  } catch (const std::exception& e) {
    console_print(fmt::format("⚠️ Metrics endpoint not started on 127.0.0.1:{}: {}", port, e.what()));
    return false;
  }
  console_print(fmt::format("📈 Metrics on http://127.0.0.1:{}/metrics", port_));
  asio::co_spawn(io_, accept_loop(), asio::detached);
  return true;
}

// May be called repeatedly, and the destructor calls it too. Closing cancels the pending accept,
// which ends accept_loop; exchanges already running are not touched here.
void MetricsHttpServer::stop() {
  if (!acceptor_) return;
  std::error_code ec;
  acceptor_->close(ec);
  acceptor_.reset();
}

asio::awaitable<void> MetricsHttpServer::accept_loop() {
  while (acceptor_ && acceptor_->is_open()) {
    std::error_code ec;
    asio::ip::tcp::socket socket =
        co_await acceptor_->async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      // An aborted accept means the acceptor was closed; after other errors the loop goes on
      // accepting.
      if (ec == asio::error::operation_aborted || !acceptor_) break;
      continue;
    }
    if (open_exchanges_ >= MAX_OPEN_EXCHANGES) {
      // Too many scrapers at once: refuse rather than queue.
      socket.close(ec);
      continue;
    }
    asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
  }
}

// Owns the socket for the whole exchange, which only borrows it by reference. Exceptions from the
// exchange are caught here, so control still reaches the decrement that frees the slot.
asio::awaitable<void> MetricsHttpServer::serve(asio::ip::tcp::socket socket) {
  ++open_exchanges_;
  asio::steady_timer deadline(io_);
  deadline.expires_after(EXCHANGE_TIMEOUT);
  std::error_code timer_ec;
  try {
    // Whichever ends first wins; the loser is cancelled.
    co_await (exchange(socket) || deadline.async_wait(asio::redirect_error(asio::use_awaitable, timer_ec)));
  } catch (const std::exception&) {
    // A failed exchange only closes its socket.
  }
  std::error_code ec;
  socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  socket.close(ec);
  --open_exchanges_;
}

asio::awaitable<void> MetricsHttpServer::exchange(asio::ip::tcp::socket& socket) {
  std::string request;
  char buffer[1024];
  HttpReply reply;
  while (true) {
    // A client that disconnects early makes this throw, which ends the exchange without a reply.
    const std::size_t n = co_await socket.async_read_some(asio::buffer(buffer), asio::use_awaitable);
    request.append(buffer, n);
    // Searches everything received so far, so a blank line split across two reads is still found.
    if (const std::size_t end = request.find("\r\n\r\n"); end != std::string::npos) {
      reply = metrics_http_reply(std::string_view(request).substr(0, end), render_);
      break;
    }
    // Tested only after the search for the blank line, so a head completed by the latest read is
    // still answered. With reads of up to 1024 bytes, the request never grows past 9216.
    if (request.size() > MAX_REQUEST_BYTES) {
      reply = {431, "request too large\n"};
      break;
    }
  }
  // Must stay a named local: async_write only refers to the bytes and needs them until it
  // completes.
  const std::string bytes = http_response_bytes(reply);
  co_await asio::async_write(socket, asio::buffer(bytes), asio::use_awaitable);
}

}  // namespace morevanth
