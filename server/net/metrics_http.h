// A tiny HTTP/1.0 responder for the metrics scrape: GET /metrics on 127.0.0.1
// only, on the server's event loop. Each exchange is bounded in request size
// and in time, and the number of open exchanges is capped, so a slow or hostile
// scraper costs a socket and a timer, never a stalled loop.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morevanth {

// What the responder answers to one request head (the bytes up to the blank line).
struct HttpReply {
  int status = 200;
  std::string body;
};
HttpReply metrics_http_reply(std::string_view request_head, const std::function<std::string()>& render);
// The full response bytes (status line, headers, body) for HTTP/1.0.
std::string http_response_bytes(const HttpReply& reply);

class MetricsHttpServer {
 public:
  static constexpr std::size_t MAX_REQUEST_BYTES = 8192;
  static constexpr std::size_t MAX_OPEN_EXCHANGES = 8;
  static constexpr std::chrono::seconds EXCHANGE_TIMEOUT{5};

  MetricsHttpServer(asio::io_context& io, std::function<std::string()> render);
  ~MetricsHttpServer();
  MetricsHttpServer(const MetricsHttpServer&) = delete;
  MetricsHttpServer& operator=(const MetricsHttpServer&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port) and starts accepting; false,
  // after a console line, when the port cannot be bound.
  bool start(int port);
  void stop();
  int port() const { return port_; }

 private:
  asio::awaitable<void> accept_loop();
  asio::awaitable<void> serve(asio::ip::tcp::socket socket);
  asio::awaitable<void> exchange(asio::ip::tcp::socket& socket);

  asio::io_context& io_;
  std::function<std::string()> render_;
  std::optional<asio::ip::tcp::acceptor> acceptor_;
  std::size_t open_exchanges_ = 0;
  int port_ = 0;
};

}  // namespace morevanth
