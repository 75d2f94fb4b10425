// Login, the TCP receive and send loops, and delivery to the callback.
#include "client/network/network_client.h"

#include <fmt/core.h>

#include <algorithm>
#include <asio/connect.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cctype>
#include <cstdlib>
#include <future>
#include <system_error>
#include <variant>

#include "shared/compact_players.h"
#include "shared/console.h"
#include "shared/messages.h"
#include "shared/wire_features.h"

namespace morevanth {

using namespace asio::experimental::awaitable_operators;
using SteadyClock = std::chrono::steady_clock;

namespace {

// READ_CHUNK is only the size of one read; longer messages are put together in the decoder.
constexpr std::size_t READ_CHUNK = 4096;
constexpr auto WELCOME_READ_LIMIT = std::chrono::milliseconds(5000);
// Also bounds how long receive_loop takes to notice that connected_ was cleared while the line is
// silent.
constexpr auto RECEIVE_READ_LIMIT = std::chrono::milliseconds(100);
constexpr auto IDLE_SLEEP = std::chrono::milliseconds(10);
constexpr auto SEND_ERROR_SLEEP = std::chrono::milliseconds(50);
constexpr auto RECEIVE_ERROR_SLEEP = std::chrono::milliseconds(100);
constexpr auto CHUNKFLOW_LOG_GAP = std::chrono::seconds(1);

std::int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

// Suspends the coroutine and leaves the thread free for others. Redirecting the error makes a
// cancelled timer return early instead of throwing.
asio::awaitable<void> sleep_for(SteadyClock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  std::error_code ec;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

bool chunkflow_logging_on() {
  const char* text = std::getenv("MOREVANTH_LOG_CHUNKFLOW");
  if (text == nullptr) return false;
  std::string v;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p))) v += static_cast<char>(std::tolower(*p));
  }
  return v == "1" || v == "true" || v == "yes" || v == "on";
}

// End of file is not included: receive_loop tests for it first and logs it as a close by the
// server.
bool is_connection_lost(const std::error_code& ec) {
  return ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
         ec == asio::error::connection_aborted;
}

std::string message_type(const Map& message) {
  return message.get_str(field::TYPE);
}

}  // namespace

// Test timed_out before ec, because the read that lost against the timer is cancelled and may
// leave an abort error in ec.
struct NetworkClient::ReadResult {
  std::error_code ec;
  std::size_t size = 0;
  bool timed_out = false;
};

NetworkClient::NetworkClient() : NetworkClient(net_sim_from_build()) {}

NetworkClient::NetworkClient(NetSimConfig sim) : sim_(sim) {}

// Disconnects only if a connection or a UDP thread is still there, so a client that never
// connected does nothing.
NetworkClient::~NetworkClient() {
  if (connected_ || udp_recv_thread_.joinable() || udp_hello_thread_.joinable()) {
    // Quiet: a client going away is not news.
    set_log_sink([](std::string_view) {});
    disconnect();
  }
}

// The callback is held through a shared pointer, so deliver can copy it under the lock and call it
// outside. A callback replaced in the middle of a call stays alive until that call ends. An empty
// function is stored as null, which deliver skips.
void NetworkClient::set_message_callback(MessageCallback callback) {
  auto shared = callback ? std::make_shared<const MessageCallback>(std::move(callback)) : nullptr;
  std::lock_guard lock(callback_mutex_);
  callback_ = std::move(shared);
}

void NetworkClient::set_log_sink(LogSink sink) {
  std::lock_guard lock(log_mutex_);
  log_sink_ = std::move(sink);
}

// The sink runs with log_mutex_ held, so lines from different threads reach it one at a time.
// Without a sink they go to the console.
void NetworkClient::log(std::string_view line) const {
  std::lock_guard lock(log_mutex_);
  if (log_sink_) {
    log_sink_(line);
  } else {
    console_print(line);
  }
}

// The features go out with the next login. compact_players_ is worked out before the list is moved
// away, and it tells deliver whether to expand compact snapshots.
void NetworkClient::set_login_features(std::vector<std::string> features) {
  const bool compact =
      std::find(features.begin(), features.end(), feature::COMPACT_PLAYERS) != features.end();
  std::lock_guard lock(username_mutex_);
  login_features_ = std::move(features);
  compact_players_ = compact;
}

void NetworkClient::set_login_secret(std::string secret) {
  std::lock_guard lock(username_mutex_);
  login_secret_ = std::move(secret);
}

Map NetworkClient::login_message(const std::string& username) const {
  Map login{{field::USERNAME, username}};
  std::lock_guard lock(username_mutex_);
  // A list that was never set leaves the field out, while a list set to empty is sent as an empty
  // array.
  if (login_features_) {
    Array features;
    features.reserve(login_features_->size());
    for (const std::string& name : *login_features_) features.emplace_back(name);
    login.set(field::FEATURES, std::move(features));
  }
  if (login_secret_) login.set(field::SECRET, *login_secret_);
  return login;
}

std::string NetworkClient::username() const {
  std::lock_guard lock(username_mutex_);
  return username_;
}

std::size_t NetworkClient::queued() const {
  std::lock_guard lock(queue_mutex_);
  return send_queue_.size();
}

// Each counter is loaded by itself, so the numbers may come from slightly different moments while
// traffic is flowing.
NetworkTraffic NetworkClient::traffic() const {
  return NetworkTraffic{tcp_bytes_in_.load(),  tcp_bytes_out_.load(),    udp_bytes_in_.load(),
                        udp_bytes_out_.load(), udp_datagrams_in_.load(), max_udp_datagram_in_.load()};
}

// Only queues the message; send_loop picks it up on its next round, in the order of the calls.
void NetworkClient::enqueue(Map message) {
  std::lock_guard lock(queue_mutex_);
  send_queue_.push_back(std::move(message));
}

// Races one read against a timer and cancels the loser. Errors are redirected into codes, so a
// failed read ends the race at once instead of counting as an unsuccessful branch. The buffer must
// live until the coroutine finishes.
asio::awaitable<NetworkClient::ReadResult> NetworkClient::read_with_timeout(char* buffer, std::size_t size,
                                                                            std::chrono::milliseconds limit) {
  ReadResult out;
  // This copy keeps the socket object alive across the suspension, even if close_tcp clears tcp_
  // in the meantime.
  auto socket = tcp_;
  if (!socket) {
    out.ec = asio::error::not_connected;
    co_return out;
  }
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  std::error_code timer_ec;
  auto result = co_await (socket->async_read_some(asio::buffer(buffer, size),
                                                  asio::redirect_error(asio::use_awaitable, out.ec)) ||
                          timer.async_wait(asio::redirect_error(asio::use_awaitable, timer_ec)));
  // Index 1 is the timer, the second operand of ||; index 0 carries the number of bytes read.
  if (result.index() == 1) {
    out.timed_out = true;
  } else {
    out.size = std::get<0>(result);
  }
  co_return out;
}

// Resolves, connects, sends the login and waits for the server's first message. Returns true only
// after a welcome; every other outcome closes the socket, logs a reason and returns false. Errors
// on the way are thrown, so that they meet in the handlers at the end.
asio::awaitable<bool> NetworkClient::connect(std::string host, int port, std::string username) {
  // disconnect posts the socket's close to this executor and compares thread ids to avoid waiting
  // for itself.
  executor_ = co_await asio::this_coro::executor;
  connection_thread_ = std::this_thread::get_id();
  connected_ = false;
  decode_error_reported_ = false;
  log(fmt::format("🔌 Connecting to {}:{}...", host, port));
  if (sim_.active()) log(net_sim_banner(sim_.config()));

  std::string failure;
  bool refused = false;
  bool timed_out = false;
  try {
    std::error_code ec;
    asio::ip::tcp::resolver resolver(*executor_);
    const std::string service = std::to_string(port);
    auto endpoints =
        co_await resolver.async_resolve(host, service, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) throw std::system_error(ec);
    auto socket = std::make_shared<asio::ip::tcp::socket>(*executor_);
    co_await asio::async_connect(*socket, endpoints, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) throw std::system_error(ec);
    std::error_code ignored;
    std::string peer_address;
    // The address TCP really reached is kept for the UDP channel, because a host name can resolve
    // to several addresses. If it can't be read, the host as given is used.
    const auto peer = socket->remote_endpoint(ignored);
    if (!ignored) peer_address = peer.address().to_string();
    // Sends small messages at once instead of letting Nagle's algorithm collect them. A failure
    // only costs latency, so it is ignored.
    socket->set_option(asio::ip::tcp::no_delay(true), ignored);
    // Set before the login is written, because read_with_timeout takes its socket from here.
    tcp_ = socket;

    const std::string login = Protocol::pack(login_message(username));
    co_await asio::async_write(*socket, asio::buffer(login), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) throw std::system_error(ec);
    tcp_bytes_out_ += login.size();
    {
      std::lock_guard lock(username_mutex_);
      username_ = username;
    }

    // A new decoder for each connection, so that bytes left from an earlier one can't mix with
    // this stream.
    decoder_.emplace(Protocol::create_unpacker());
    Value first;
    std::vector<char> buffer(READ_CHUNK);
    // Decodes first and reads only when more bytes are needed, since the welcome may arrive in
    // pieces. Bytes that came in behind the welcome stay in decoder_ for receive_loop. The time
    // limit applies to each read.
    while (true) {
      const DecodeStatus status = decoder_->next(first);
      if (status == DecodeStatus::Ok) break;
      if (status == DecodeStatus::Error) throw std::runtime_error(std::string(decoder_->error_text()));
      ReadResult r = co_await read_with_timeout(buffer.data(), buffer.size(), WELCOME_READ_LIMIT);
      if (r.timed_out) {
        timed_out = true;
        break;
      }
      if (r.ec == asio::error::eof) throw std::runtime_error("No data received for welcome");
      if (r.ec) throw std::system_error(r.ec);
      tcp_bytes_in_ += r.size;
      decoder_->feed(buffer.data(), r.size);
    }

    if (!timed_out) {
      const Map* welcome = first.as_map();
      if (welcome != nullptr && welcome->get_str(field::TYPE) == msg::LOGIN_REFUSED) {
        // The server said why (a claimed name, a wrong secret): the callback hears it.
        log(fmt::format("❌ Login refused: {}", welcome->get_str(field::MESSAGE_KEY)));
        deliver(*welcome);
        close_tcp();
        co_return false;
      }
      // The first message has to be the welcome; a value that isn't a map, or a map of another
      // type, ends the attempt.
      if (welcome == nullptr || welcome->get_str(field::TYPE) != msg::WELCOME) {
        log(fmt::format("⚠️ Unexpected welcome message: {}", to_debug_string(first)));
        close_tcp();
        co_return false;
      }
      // Set before the welcome is delivered, because deliver passes the id on when it restores
      // compact messages.
      player_id_ = welcome->get_int(field::PLAYER_ID);
      connected_ = true;
      log(fmt::format("✅ Connected! Player ID: {}", player_id_.load()));
      const Value* udp_port = welcome->find(field::UDP_PORT);
      const std::string token = welcome->get_str(field::UDP_TOKEN);
      const auto port_number = udp_port != nullptr ? udp_port->as_int() : std::nullopt;
      // UDP needs both an integer port and a token. Without them the connection still succeeds
      // over TCP, but send_loop discards movement.
      const bool offers_udp = port_number.has_value() && !token.empty();
      if (!offers_udp) {
        log("❌ Server did not provide UDP movement info (udp_port/udp_token)");
      } else {
        open_udp_channel(peer_address.empty() ? host : peer_address, static_cast<int>(*port_number), token);
      }
      // The welcome reaches the callback before the hellos go out, so that it is
      // always the first message the receiver sees.
      deliver(*welcome);
      if (offers_udp) start_udp_hello();
      co_return true;
    }
  } catch (const std::system_error& e) {
    refused = e.code() == asio::error::connection_refused;
    failure = e.code().message();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (timed_out) {
    log("❌ Connection timeout - server not responding");
  } else if (refused) {
    log("❌ Connection refused - is server running?");
  } else {
    log(fmt::format("❌ Connection failed: {}", failure));
  }
  // Does nothing if the failure came before tcp_ was set.
  close_tcp();
  co_return false;
}

// The last step for a message: expands compact forms, updates the ping and UDP state, then calls
// the callback. Simulated loss and delay happen before this, in deliver_or_hold.
void NetworkClient::deliver(Map message) {
  const std::string type = message_type(message);
  // Compact player snapshots go on in the full form, so the callback sees one form.
  if (compact_players_ && type == msg::PLAYERS_UPDATE)
    restore_compact_players_update(message, player_id_.load());
  if (compact_players_ && type == msg::STATE_DELTA) restore_compact_state_delta(message, player_id_.load());
  if (type == msg::PONG) {
    // A negative time means there is no ping to measure. Otherwise 45,900,000 ns becomes 45 ms, as
    // the division cuts off the rest.
    const std::int64_t sent = last_ping_ns_.load();
    if (sent >= 0) ping_ms_ = static_cast<int>((steady_now_ns() - sent) / 1000000);
  } else if (type == msg::UDP_WELCOME) {
    // Opens the way for send_loop to send movement over UDP.
    udp_ready_ = true;
  }
  // Only the pointer is copied under the lock. The call happens outside it, so the callback may
  // itself call set_message_callback.
  std::shared_ptr<const MessageCallback> callback;
  {
    std::lock_guard lock(callback_mutex_);
    callback = callback_;
  }
  if (!callback) return;
  // Exceptions stop here, so a failing callback costs one message and not the receive loop.
  try {
    (*callback)(std::move(message));
  } catch (const std::exception& e) {
    log(fmt::format("⚠️ Callback error: {}", e.what()));
  } catch (...) {
    log("⚠️ Callback error: unknown exception");
  }
}

// Without the simulator messages pass straight through. With it, jitter can reorder them: one
// arriving at 0 ms with a delay of 100 is overtaken by one arriving at 10 ms with a delay of 60.
void NetworkClient::deliver_or_hold(Map message) {
  if (!sim_.active()) {
    deliver(std::move(message));
    return;
  }
  if (sim_.drop_incoming(message)) return;
  const auto delay = sim_.incoming_delay();
  delayed_.push(SteadyClock::now() + delay, std::move(message));
  // Lets a message with zero delay out right away instead of after the next read.
  deliver_due();
}

// Hands on every complete message in the decoder and stops when the next one is still partial.
void NetworkClient::deliver_decoded() {
  if (!decoder_) return;
  Value object;
  while (true) {
    const DecodeStatus status = decoder_->next(object);
    if (status == DecodeStatus::NeedMore) return;
    if (status == DecodeStatus::Error) {
      // The stream cannot be resynchronised; say so once and keep the connection.
      if (!decode_error_reported_) {
        // Set before the throw, so later calls return quietly; receive_loop logs the exception,
        // and connect clears the flag.
        decode_error_reported_ = true;
        throw std::runtime_error(std::string(decoder_->error_text()));
      }
      return;
    }
    // Values that aren't maps are skipped.
    if (Map* map = object.as_map()) deliver_or_hold(std::move(*map));
  }
}

// The result says whether messages are still being held, which receive_loop uses to decide if it
// may idle.
bool NetworkClient::deliver_due() {
  if (delayed_.empty()) return false;
  for (Map& message : delayed_.take_due(SteadyClock::now())) deliver(std::move(message));
  return !delayed_.empty();
}

// Runs until connected_ is cleared, the server closes or the connection is lost. Other errors are
// logged and the loop goes on after a pause.
asio::awaitable<void> NetworkClient::receive_loop() {
  ++active_loops_;
  log("🔄 Network receive loop started");
  std::vector<char> buffer(READ_CHUNK);
  while (connected_) {
    // Carries the error out of the handler, because co_await is not allowed inside a catch block.
    std::string error;
    try {
      // Comes before the first read, because messages may already have arrived together with the
      // welcome.
      deliver_decoded();
      const bool pending = deliver_due();
      auto limit = RECEIVE_READ_LIMIT;
      if (const auto next = delayed_.next_release()) {
        const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(*next - SteadyClock::now());
        // Wakes in time for the next held message: due in 37 ms gives a limit of 37, due in 250
        // gives 100, and one already overdue gives 1.
        limit = std::clamp(until, std::chrono::milliseconds(1), RECEIVE_READ_LIMIT);
      }
      ReadResult r = co_await read_with_timeout(buffer.data(), buffer.size(), limit);
      // disconnect may have closed the socket during the read, and the resulting error should not
      // be logged.
      if (!connected_) break;
      if (r.timed_out) {
        // Skipped while messages are held, since the extra sleep would release them late.
        if (!pending) co_await sleep_for(IDLE_SLEEP);
        continue;
      }
      if (r.ec == asio::error::eof) {
        log("⚠️ Connection closed by server");
        break;
      }
      if (is_connection_lost(r.ec)) {
        log(fmt::format("🔌 Connection lost: {}", r.ec.message()));
        break;
      }
      if (r.ec) throw std::system_error(r.ec);
      tcp_bytes_in_ += r.size;
      decoder_->feed(buffer.data(), r.size);
      deliver_decoded();
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (!error.empty()) {
      log(fmt::format("❌ Receive loop error: {}", error));
      // Keeps an error that returns at once from turning the loop into a busy one.
      co_await sleep_for(RECEIVE_ERROR_SLEEP);
    }
  }
  // Also ends send_loop, which checks the same flag.
  connected_ = false;
  log("🔌 Network receive loop ended");
  --active_loops_;
}

// Takes the whole queue at once and sends it in order; an empty queue means a short sleep before
// looking again.
asio::awaitable<void> NetworkClient::send_loop() {
  ++active_loops_;
  while (connected_) {
    std::deque<Map> batch;
    {
      std::lock_guard lock(queue_mutex_);
      // The swap keeps the lock short, and it is released before any co_await, so enqueue never
      // waits for the network.
      batch.swap(send_queue_);
    }
    if (batch.empty()) {
      co_await sleep_for(IDLE_SLEEP);
      continue;
    }
    for (Map& message : batch) {
      // Once the connection is gone, the rest of the batch is given up.
      if (!connected_) break;
      std::string error;
      try {
        const std::string type = message_type(message);
        if (type == msg::CHUNK_REQUEST && chunkflow_logging_on()) {
          const auto now = SteadyClock::now();
          // At most one line per second, however many chunk requests go out.
          if (now - last_chunkflow_log_ >= CHUNKFLOW_LOG_GAP) {
            last_chunkflow_log_ = now;
            const Array* keys = message.get_array(field::CHUNKS);
            log(fmt::format("CHUNKFLOW send chunk_request n={}", keys != nullptr ? keys->size() : 0));
          }
        }
        if (type == msg::MOVE) {
          // Movement never travels over TCP: without a ready UDP channel it is discarded.
          if (udp_ready_ && udp_usable() && !send_udp(std::move(message))) {
            throw std::runtime_error("UDP send failed");
          }
          continue;
        }
        // Each write is awaited before the next message starts, so two writes never interleave
        // their bytes on the stream.
        auto write = send_message(std::move(message));
        co_await std::move(write);
      } catch (const std::exception& e) {
        error = e.what();
      }
      if (!error.empty()) {
        log(fmt::format("⚠️ Send loop error: {}", error));
        co_await sleep_for(SEND_ERROR_SLEEP);
      }
    }
  }
  --active_loops_;
}

asio::awaitable<void> NetworkClient::send_message(Map message) {
  if (!connected_) co_return;
  // Stamped before the simulated delay, so the measured ping includes it.
  if (message_type(message) == msg::PING) last_ping_ns_ = steady_now_ns();
  if (sim_.active()) {
    if (sim_.drop_outgoing(message)) co_return;
    const auto delay = sim_.outgoing_delay();
    if (delay.count() > 0) co_await sleep_for(delay);
  }
  // Fetched after the delay, during which the connection may have been closed; without a socket,
  // ec keeps not_connected.
  auto socket = tcp_;
  std::error_code ec = asio::error::not_connected;
  // A local of the coroutine, so the bytes live until async_write is done with them.
  const std::string bytes = Protocol::pack(message);
  if (socket) {
    ec.clear();
    co_await asio::async_write(*socket, asio::buffer(bytes), asio::redirect_error(asio::use_awaitable, ec));
  }
  // exchange also stops both loops, and only the call that finds connected_ still set logs the
  // error.
  if (ec) {
    // A disconnect in progress closes the socket under the write: not an error worth a line.
    if (connected_.exchange(false)) log(fmt::format("❌ Send error: {}", ec.message()));
    co_return;
  }
  tcp_bytes_out_ += bytes.size();
}

// Moving tcp_ out leaves it null, so a second call returns at once. Errors are ignored because the
// peer may already be gone.
void NetworkClient::close_tcp() {
  auto socket = std::move(tcp_);
  if (!socket) return;
  std::error_code ignored;
  socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket->close(ignored);
}

// Clears connected_ first, so that the loops stop and a write cut off by the close is not reported
// as an error.
void NetworkClient::disconnect() {
  connected_ = false;
  close_udp_channel();
  if (executor_) {
    auto socket = tcp_;
    if (socket) {
      // The socket belongs to the connection thread: close it there and wait.
      auto done = std::make_shared<std::promise<void>>();
      auto closed = done->get_future();
      // The handler owns the socket and the promise and does not use this, so it may still run
      // after the wait below has given up.
      asio::post(*executor_, [socket, done] {
        std::error_code ignored;
        socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket->close(ignored);
        done->set_value();
      });
      // Wait at most 1 s, and not at all once the loops are gone (the event loop
      // may have run out of work and will not run the close).
      if (std::this_thread::get_id() != connection_thread_.load()) {
        // 100 rounds of 10 ms make up the 1 s; each round also checks whether the loops have
        // ended.
        for (int i = 0;
             i < 100 && closed.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i) {
          if (!loops_running()) break;
        }
      }
    }
  }
  log("🔌 Disconnected");
}

}  // namespace morevanth
