// The UDP movement channel: a datagram socket connected to the server's UDP
// port, its receive thread ("UDP-Recv"), the five hellos ("UDP-Hello") and the
// movement datagrams. Every send on the socket holds the UDP send lock.
#include <fmt/core.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "client/network/network_client.h"
#include "shared/messages.h"

namespace morevanth {

namespace {

constexpr int HELLO_COUNT = 5;
constexpr auto HELLO_GAP = std::chrono::milliseconds(200);

void name_this_thread(const char* name) {
  ::pthread_setname_np(::pthread_self(), name);
}

// Waits for `thread` to end. The receive thread wakes at least every 0.5 s and
// the hello thread is woken by the stop flag, so this is short unless the
// message callback blocks. A thread cannot wait for itself (disconnect called
// from inside the callback): it is let go and ends at its next check.
void stop_thread(std::thread& thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
  } else {
    thread.join();
  }
}

}  // namespace

void NetworkClient::open_udp_channel(const std::string& host, int port, const std::string& token) {
  {
    std::lock_guard lock(udp_send_mutex_);
    if (udp_fd_ >= 0) return;
    udp_host_ = host;
    udp_port_ = port;
    udp_token_ = token;
  }
  udp_ready_ = false;
  udp_stop_ = true;
  udp_wait_.notify_all();
  stop_thread(udp_recv_thread_);
  udp_stop_ = false;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  std::string failure;
  int fd = -1;
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0 || found == nullptr) {
    failure = ::gai_strerror(rc);
  } else {
    fd = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    timeval timeout{0, 500000};
    if (fd < 0 || ::connect(fd, found->ai_addr, found->ai_addrlen) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
      failure = std::strerror(errno);
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  if (found != nullptr) ::freeaddrinfo(found);
  if (fd < 0) {
    log(fmt::format("❌ UDP init failed: {}", failure));
    std::lock_guard lock(udp_send_mutex_);
    udp_host_.clear();
    udp_port_ = 0;
    udp_token_.clear();
    return;
  }
  {
    std::lock_guard lock(udp_send_mutex_);
    udp_fd_ = fd;
  }
  log(fmt::format("🌐 UDP movement: connected to {}:{}", host, port));
  udp_recv_thread_ = std::thread([this, fd] {
    name_this_thread("UDP-Recv");
    udp_receive_thread(fd);
  });
}

void NetworkClient::start_udp_hello() {
  if (player_id_ <= 0) return;
  {
    std::lock_guard lock(udp_send_mutex_);
    if (udp_fd_ < 0) return;
  }
  stop_thread(udp_hello_thread_);
  udp_hello_thread_ = std::thread([this] {
    name_this_thread("UDP-Hello");
    udp_hello_thread();
  });
}

void NetworkClient::udp_receive_thread(int fd) {
  std::vector<char> buffer(UDP_MAX_DATAGRAM);
  while (connected_ && !udp_stop_) {
    // MSG_TRUNC reports the datagram's real length, so an over-long one is seen (and dropped).
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      break;  // the operating system gave up on the socket
    }
    if (n == 0) continue;
    const auto size = static_cast<std::uint64_t>(n);
    udp_bytes_in_ += size;
    ++udp_datagrams_in_;
    std::uint64_t seen = max_udp_datagram_in_.load();
    while (size > seen && !max_udp_datagram_in_.compare_exchange_weak(seen, size)) {
    }
    if (size > buffer.size()) continue;
    std::optional<Map> message = Protocol::decode_datagram(buffer.data(), size);
    if (!message) continue;
    deliver(std::move(*message));
  }
}

void NetworkClient::udp_hello_thread() {
  for (int i = 0; i < HELLO_COUNT; ++i) {
    if (!connected_ || udp_stop_) return;
    Map hello{{field::TYPE, msg::UDP_HELLO}, {field::PLAYER_ID, player_id_.load()}};
    {
      std::lock_guard lock(udp_send_mutex_);
      if (udp_fd_ < 0) return;
      hello.set(field::TOKEN, udp_token_);
    }
    if (!send_udp(std::move(hello))) return;
    if (i + 1 == HELLO_COUNT) return;
    std::unique_lock lock(udp_wait_mutex_);
    if (udp_wait_.wait_for(lock, HELLO_GAP, [this] { return udp_stop_.load() || !connected_.load(); }))
      return;
  }
}

bool NetworkClient::udp_usable() const {
  if (!enable_udp_movement_ || player_id_ <= 0) return false;
  std::lock_guard lock(udp_send_mutex_);
  return udp_fd_ >= 0 && udp_port_ > 0;
}

bool NetworkClient::send_udp(Map message) {
  if (message.get_str(field::TYPE) == msg::MOVE) message.set(field::PLAYER_ID, player_id_.load());
  const std::string bytes = Protocol::pack(message);
  std::lock_guard lock(udp_send_mutex_);
  if (udp_fd_ < 0) return false;
  const ssize_t sent = ::send(udp_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (sent != static_cast<ssize_t>(bytes.size())) return false;
  udp_bytes_out_ += bytes.size();
  return true;
}

void NetworkClient::send_move(double vx, double vy) {
  const std::int64_t seq = ++move_seq_;
  last_move_seq_ = seq;
  Map move{{field::TYPE, msg::MOVE}, {field::VX, vx}, {field::VY, vy}, {field::MOVE_SEQ, seq}};
  // Straight out as a datagram, even before udp_welcome: the server ignores it
  // until the address is bound. With the simulator on it takes the queue.
  if (!sim_.active() && udp_usable() && send_udp(move)) return;
  enqueue(std::move(move));
}

void NetworkClient::close_udp_channel() {
  udp_stop_ = true;
  udp_wait_.notify_all();
  {
    // Wakes a receive thread blocked in recv; the descriptor stays valid until it has left.
    std::lock_guard lock(udp_send_mutex_);
    if (udp_fd_ >= 0) ::shutdown(udp_fd_, SHUT_RDWR);
  }
  stop_thread(udp_recv_thread_);
  stop_thread(udp_hello_thread_);
  {
    std::lock_guard lock(udp_send_mutex_);
    if (udp_fd_ >= 0) ::close(udp_fd_);
    udp_fd_ = -1;
    udp_host_.clear();
    udp_port_ = 0;
    udp_token_.clear();
  }
  udp_ready_ = false;
  udp_stop_ = false;
}

}  // namespace morevanth
