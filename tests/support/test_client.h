// A small blocking protocol client for integration tests: TCP login and
// messages, UDP hello and moves, and waiting for a message of a given type.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "shared/protocol.h"
#include "support/udp_test_socket.h"

namespace morevanth::testing {

// Everything runs on the caller's thread: the TCP socket is read only in pump(), which feeds bytes
// to the decoder and queues finished maps in inbox_. The waiting methods call pump() and take what
// they want from that queue, so a message passed over by one call is still there for the next.
// login() stores the player id, token and UDP port from the welcome, so it must succeed before
// udp_hello() or udp_move() is used.
class TestClient {
 public:
  // A refused connection does not throw; the caller has to ask connected().
  explicit TestClient(int port) : port_(port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    // Turns off Nagle's algorithm, so small messages are not held back to be joined with later
    // ones.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~TestClient() { close(); }
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  // Tells how the connect went, not the present state: it stays true after close().
  bool connected() const { return connected_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second close(), such as the destructor's after an explicit one, do nothing instead
    // of closing a descriptor number that may be in use again.
    fd_ = -1;
  }

  bool send(const Map& m) { return send_raw(Protocol::pack(m)); }
  bool send_raw(const std::string& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
      // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed connection into an error; SIGPIPE would end the whole test program.
      ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Logs in (the login map's other fields from `extra`) and waits for welcome; answers it.
  std::optional<Map> login(const std::string& username, const Map& extra = {}) {
    Map login_map{{"username", username}};
    // Set after the username, so an entry in `extra` with that key replaces it.
    for (const auto& [key, value] : extra) login_map.set(key, value);
    send(login_map);
    auto w = wait_for("welcome");
    if (w) {
      player_id_ = w->get_int("player_id");
      token_ = w->get_str("udp_token");
      udp_port_ = static_cast<int>(w->get_int("udp_port"));
    }
    return w;
  }

  // Next message of `type` (earlier ones of other types are kept in order).
  std::optional<Map> wait_for(const std::string& type,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10),
                              const std::function<bool(const Map&)>& accept = {}) {
    // One deadline covers all the reads, so a stream of other messages cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      // The queue is searched before the clock is checked, so a message already there is found
      // even with a zero timeout. Messages that `accept` turns down stay queued.
      for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
        if (it->get_str("type") == type && (!accept || accept(*it))) {
          Map m = std::move(*it);
          inbox_.erase(it);
          return m;
        }
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return std::nullopt;
      if (!pump(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now))) return std::nullopt;
    }
  }

  // Every message of `type` that arrives within `window`.
  std::vector<Map> collect(const std::string& type, std::chrono::milliseconds window) {
    const auto deadline = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < deadline) {
      pump(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    }
    // The whole queue is searched, so messages of this type queued before the call are included;
    // other types keep their order.
    std::vector<Map> out;
    for (auto it = inbox_.begin(); it != inbox_.end();) {
      if (it->get_str("type") == type) {
        out.push_back(std::move(*it));
        it = inbox_.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }

  // Everything already queued plus what arrives within `window`, in arrival order.
  std::vector<Map> drain(std::chrono::milliseconds window) {
    const auto deadline = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!pump(std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                      std::chrono::steady_clock::now()))) {
        break;
      }
    }
    std::vector<Map> out(std::make_move_iterator(inbox_.begin()), std::make_move_iterator(inbox_.end()));
    inbox_.clear();
    return out;
  }

  // True when the server closed the connection.
  bool closed_by_server(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      // A false pump() can also mean 100 ms of silence, so eof_ has to confirm it. Messages that
      // arrive meanwhile stay in the inbox.
      if (!pump(std::chrono::milliseconds(100)) && eof_) return true;
    }
    return eof_;
  }

  // UDP.
  UdpTestSocket& udp() { return udp_; }
  void udp_hello() {
    udp_.send(udp_port_, Map{{"type", "udp_hello"}, {"player_id", player_id_}, {"token", token_}});
  }
  // The caller chooses `seq`, so a test can repeat or reorder moves.
  void udp_move(double vx, double vy, std::int64_t seq) {
    udp_.send(udp_port_,
              Map{{"type", "move"}, {"player_id", player_id_}, {"vx", vx}, {"vy", vy}, {"move_seq", seq}});
  }

  std::int64_t player_id() const { return player_id_; }
  const std::string& token() const { return token_; }
  int udp_port() const { return udp_port_; }

 private:
  // Reads what is available (waiting up to timeout); false on close or time-out.
  bool pump(std::chrono::milliseconds timeout) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A negative timeout would make poll() wait without end, and callers can pass one when their
    // deadline goes by between two clock readings.
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, timeout.count())));
    if (ready <= 0) return false;
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // 0 is an orderly close and a negative result an error such as a reset; both count as the end
    // of the connection.
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    decoder_.feed(buf, static_cast<std::size_t>(n));
    Value v;
    // One read can carry several messages or none complete, so true means that bytes came, not
    // that the inbox grew. Values that are not maps are dropped.
    while (decoder_.next(v) == DecodeStatus::Ok) {
      if (const Map* m = v.as_map()) inbox_.push_back(*m);
    }
    return true;
  }

  int port_;
  int fd_ = -1;
  bool connected_ = false;
  bool eof_ = false;
  StreamDecoder decoder_ = Protocol::create_unpacker();
  std::deque<Map> inbox_;
  UdpTestSocket udp_;
  std::int64_t player_id_ = 0;
  std::string token_;
  int udp_port_ = 0;
};

}  // namespace morevanth::testing
