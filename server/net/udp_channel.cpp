/*
 * Receives movement datagrams on one UDP socket and keeps tokens, bindings and newest inputs per
 * player, all guarded by mutex_. start() binds the socket, launches run() and hands the same
 * descriptor to send_queue_. A player id needs set_token() first; a hello carrying that token then
 * binds the id to the sender's address, after which handle_datagram() accepts its moves and
 * send_to_player() has a destination. take_inputs() empties what has gathered. stop() undoes
 * start() in a fixed order, so that neither thread is left using a closed descriptor.
 */
#include "server/net/udp_channel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#include "shared/console.h"
#include "shared/environment.h"
#include "shared/messages.h"
#include "shared/protocol.h"

namespace morevanth {

namespace {

// Returns a bound descriptor, or -1 with `error` filled. Each failure after socket() closes the
// descriptor first, so the caller owns one only on success. The port is cast to 16 bits here, so
// its range must be checked before the call.
int open_bound_socket(int family, const std::string& address, int port, std::string& error) {
  int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  int rc = -1;
  if (family == AF_INET6) {
    // With IPV6_V6ONLY off before bind(), a socket on the IPv6 wildcard takes IPv4 peers too; they
    // show up as mapped addresses of the form ::ffff:a.b.c.d.
    int off = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);  // failure ignored
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET6, address.c_str(), &sa.sin6_addr) != 1) {
      error = "invalid IPv6 address " + address;
      ::close(fd);
      return -1;
    }
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } else {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
      // A host name: resolve it to its first IPv4 address.
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_DGRAM;
      addrinfo* res = nullptr;
      if (::getaddrinfo(address.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) {
        error = "cannot resolve " + address;
        ::close(fd);
        return -1;
      }
      sa.sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
      ::freeaddrinfo(res);
    }
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  if (rc != 0) {
    // errno is read before close(), which may overwrite it.
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

// A mapped IPv4 peer keeps its IPv6 notation in the text, so to_sockaddr() later rebuilds a
// sockaddr_in6 that fits the same socket. An unknown family gives an empty ip and port 0.
UdpAddress address_of(const sockaddr_storage& sa) {
  char text[INET6_ADDRSTRLEN] = {};
  UdpAddress out;
  if (sa.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&sa);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    out.port = ntohs(a->sin6_port);
  } else if (sa.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&sa);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    out.port = ntohs(a->sin_port);
  }
  out.ip = text;
  return out;
}

// IPv6 is tried first; dotted IPv4 text fails that parse and falls through to the second. `len` is
// set only on success.
bool to_sockaddr(const UdpAddress& addr, sockaddr_storage& out, socklen_t& len) {
  std::memset(&out, 0, sizeof out);
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&out);
  if (::inet_pton(AF_INET6, addr.ip.c_str(), &a6->sin6_addr) == 1) {
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(static_cast<std::uint16_t>(addr.port));
    len = sizeof(sockaddr_in6);
    return true;
  }
  auto* a4 = reinterpret_cast<sockaddr_in*>(&out);
  if (::inet_pton(AF_INET, addr.ip.c_str(), &a4->sin_addr) == 1) {
    a4->sin_family = AF_INET;
    a4->sin_port = htons(static_cast<std::uint16_t>(addr.port));
    len = sizeof(sockaddr_in);
    return true;
  }
  return false;
}

}  // namespace

bool is_local_host(std::string_view host) {
  std::string lowered(trim_blanks(host));
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered.empty() || lowered == "localhost" || lowered == "127.0.0.1" || lowered == "::1";
}

bool tokens_match(const std::string& received, const std::string& expected) {
  // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must agree first.
  // An empty expected token matches nothing, not even an empty received one.
  if (received.size() != expected.size() || expected.empty()) return false;
  return CRYPTO_memcmp(received.data(), expected.data(), expected.size()) == 0;
}

UdpChannel::UdpChannel(std::string host, int port) : host_(std::move(host)), port_(port) {}

UdpChannel::~UdpChannel() {
  stop();
}

bool UdpChannel::start() {
  if (running_.load()) return true;
  stop_flag_.store(false);
  // Without this check the 16-bit cast would wrap: 65536 would become 0, which asks the kernel for
  // any free port.
  if (port_ <= 0 || port_ > 65535) {
    console_print("❌ UDP port invalid");
    return false;
  }
  const bool local = is_local_host(host_);
  std::string error;
  int fd = -1;
  // A colon marks a literal IPv6 address. A local host tries the IPv6 wildcard first to serve both
  // families, and falls back to the IPv4 wildcard when that socket cannot be opened.
  if (local || host_.find(':') != std::string::npos) {
    fd = open_bound_socket(AF_INET6, local ? "::" : host_, port_, error);
  }
  if (fd < 0) {
    fd = open_bound_socket(AF_INET, local ? "0.0.0.0" : host_, port_, error);
  }
  if (fd < 0) {
    console_print("❌ Failed to start UDP on " + host_ + ":" + std::to_string(port_) + ": " + error);
    return false;
  }
  // This bounds how long run() can sit in recvfrom() before it looks at stop_flag_ again.
  timeval tv{};
  tv.tv_usec = 500000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // fd_ and thread_done_ are set before the thread exists: run() reads fd_ without the lock, and
  // storing false later could overwrite the true that a quickly ending thread leaves.
  fd_ = fd;
  running_.store(true);
  thread_done_.store(false);
  thread_ = std::thread([this] { run(); });
  send_queue_.start(fd);
  console_print("🌐 UDP movement thread running on " + host_ + ":" + std::to_string(port_));
  return true;
}

void UdpChannel::stop() {
  // The exchange lets one caller through; a second call, or one without a successful start(),
  // returns here. From now on send_to_player() refuses new datagrams.
  if (!running_.exchange(false)) return;
  stop_flag_.store(true);
  // The send queue drains while the socket still works; shutting the socket down first would lose
  // what is queued.
  send_queue_.stop();
  {
    std::lock_guard lock(mutex_);
    // Wakes a blocked receive on Linux; the 0.5 s time-out covers the rest.
    ::shutdown(fd_, SHUT_RDWR);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!thread_done_.load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Closing waits for the join, so run() cannot call recvfrom() on a descriptor number that has
  // been given to something else.
  if (thread_done_.load()) {
    thread_.join();
    std::lock_guard lock(mutex_);
    ::close(fd_);
    fd_ = -1;
  } else {
    // The thread will end at its next time-out; it must not outlive a closed fd
    // that the process could reuse, so the socket stays open with it.
    thread_.detach();
  }
}

void UdpChannel::set_token(std::int64_t player_id, std::string token) {
  std::lock_guard lock(mutex_);
  tokens_[player_id] = std::move(token);
  newest_move_seq_.erase(player_id);
}

void UdpChannel::forget_player(std::int64_t player_id) {
  std::lock_guard lock(mutex_);
  tokens_.erase(player_id);
  bindings_.erase(player_id);
  latest_inputs_.erase(player_id);
  newest_move_seq_.erase(player_id);
}

std::optional<UdpAddress> UdpChannel::binding(std::int64_t player_id) const {
  std::lock_guard lock(mutex_);
  auto it = bindings_.find(player_id);
  if (it == bindings_.end()) return std::nullopt;
  return it->second;
}

bool UdpChannel::is_bound(std::int64_t player_id) const {
  std::lock_guard lock(mutex_);
  return bindings_.count(player_id) != 0;
}

std::unordered_map<std::int64_t, MoveInput> UdpChannel::take_inputs() {
  std::unordered_map<std::int64_t, MoveInput> out;
  std::lock_guard lock(mutex_);
  // The swap keeps the lock short. A player with no accepted move since the last call is absent
  // from the result.
  out.swap(latest_inputs_);
  return out;
}

// The address is looked up and converted under mutex_, but post() runs after its release, so the
// queue's own lock is not nested inside it. True means queued, not delivered.
bool UdpChannel::send_to_player(std::int64_t player_id, std::string bytes) {
  sockaddr_storage sa{};
  socklen_t len = 0;
  {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || !running_.load()) return false;
    auto it = bindings_.find(player_id);
    if (it == bindings_.end()) return false;
    if (!to_sockaddr(it->second, sa, len)) return false;
  }
  return send_queue_.post(sa, len, std::move(bytes));
}

void UdpChannel::run() {
  pthread_setname_np(pthread_self(), "UDP-Movement");
  char buffer[UDP_MAX_DATAGRAM];
  while (!stop_flag_.load()) {
    sockaddr_storage from{};
    socklen_t from_len = sizeof from;
    // A datagram longer than the buffer is cut to UDP_MAX_DATAGRAM bytes.
    ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0) {
      // A receive time-out arrives as EAGAIN or EWOULDBLOCK; continuing leads back to the
      // stop_flag_ test.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      break;  // socket closed or shut down
    }
    // Tested before the zero length, because a shut-down socket can return 0 just as an empty
    // datagram does. stop() raises the flag before the shutdown, so the two can be told apart.
    if (stop_flag_.load()) break;
    if (n == 0) continue;
    datagrams_received_.fetch_add(1);
    handle_datagram(buffer, static_cast<std::size_t>(n), address_of(from), &from, from_len);
  }
  // This stays the last statement: stop() takes it as the sign that join() will not block for
  // long.
  thread_done_.store(true);
}

// Runs on the receiving thread. Undecodable bytes, ids of zero or below, wrong tokens, moves from
// an address that is not bound and other message types are dropped without an answer.
void UdpChannel::handle_datagram(const char* data, std::size_t size, const UdpAddress& from,
                                 const void* sockaddr_ptr, unsigned sockaddr_len) {
  std::optional<Map> decoded = Protocol::decode_datagram(data, size);
  if (!decoded) return;
  const Map& m = *decoded;
  const std::string type = m.get_str(field::TYPE);
  const std::int64_t player_id = m.get_int(field::PLAYER_ID, 0);
  if (player_id <= 0) return;

  if (type == msg::UDP_HELLO) {
    const std::string token = m.get_str(field::TOKEN);
    {
      std::lock_guard lock(mutex_);
      auto it = tokens_.find(player_id);
      if (it == tokens_.end() || !tokens_match(token, it->second)) return;
      auto bound = bindings_.find(player_id);
      // A repeated hello from the same address keeps the count, so late moves stay rejected; a
      // changed ip or port starts it afresh.
      if (bound == bindings_.end() || !(bound->second == from)) newest_move_seq_.erase(player_id);
      bindings_[player_id] = from;
    }
    const std::string reply =
        Protocol::pack(Map{{"type", std::string(msg::UDP_WELCOME)}, {"player_id", player_id}});
    // The lock is taken again so that stop() cannot close fd_ between the check and sendto(). The
    // welcome goes straight to the sender, without waiting for flush_sends().
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
      ssize_t sent = ::sendto(fd_, reply.data(), reply.size(), MSG_NOSIGNAL,
                              static_cast<const sockaddr*>(sockaddr_ptr), sockaddr_len);
      if (sent > 0) bytes_sent_.fetch_add(static_cast<std::uint64_t>(sent));
    }
    return;
  }

  if (type == msg::MOVE) {
    auto input = parse_move_fields(m);
    if (!input) return;
    input->received = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    auto it = bindings_.find(player_id);
    if (it == bindings_.end() || !(it->second == from)) return;
    // With 7 as the newest number, a 5 or a second 7 is dropped and an 8 replaces it. The first
    // number after a reset is taken as it is, and moves numbered 0 or below skip the ordering.
    if (input->move_seq > 0) {
      auto [newest, fresh] = newest_move_seq_.try_emplace(player_id, input->move_seq);
      if (!fresh) {
        if (input->move_seq <= newest->second) return;
        newest->second = input->move_seq;
      }
    }
    latest_inputs_[player_id] = *input;
  }
}

}  // namespace morevanth
