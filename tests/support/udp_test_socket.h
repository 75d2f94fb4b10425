// A small blocking UDP client for tests: sends maps to a loopback port and reads
// replies with a time-out.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "shared/protocol.h"

namespace morevanth::testing {

class UdpTestSocket {
 public:
  UdpTestSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    timeval tv{};
    tv.tv_usec = 300000;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~UdpTestSocket() { ::close(fd_); }
  UdpTestSocket(const UdpTestSocket&) = delete;
  UdpTestSocket& operator=(const UdpTestSocket&) = delete;

  void send(int port, const Map& m) { send_raw(port, Protocol::pack(m)); }
  void send_raw(int port, const std::string& bytes) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  std::optional<Map> receive() {
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    return Protocol::decode_datagram(buf, static_cast<std::size_t>(n));
  }
  // The bytes of the next datagram, undecoded.
  std::optional<std::string> receive_raw() {
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
  }
  // A datagram that is already waiting, without blocking.
  std::optional<Map> receive_now() {
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return std::nullopt;
    return Protocol::decode_datagram(buf, static_cast<std::size_t>(n));
  }

 private:
  int fd_ = -1;
};

// A port that was free a moment ago (bound and released) for TCP and UDP.
inline int free_port() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int t = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(t, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(t, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(t);
    const int port = ntohs(sa.sin_port);
    // The UDP channel conventionally sits one above the TCP port: check both.
    int u = ::socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 s6{};
    s6.sin6_family = AF_INET6;
    s6.sin6_addr = in6addr_any;
    s6.sin6_port = htons(static_cast<std::uint16_t>(port + 1));
    const bool ok = port < 65535 && ::bind(u, reinterpret_cast<sockaddr*>(&s6), sizeof s6) == 0;
    ::close(u);
    if (ok) return port;
  }
  return 0;
}

}  // namespace morevanth::testing
