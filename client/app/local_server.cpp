/*
 * Works out where the server program lies and how to launch it, and tests a port by trying to
 * connect to it. Nothing is started or bound here: local_server_launch() only fills in a
 * ChildLaunch for its caller.
 */
#include "client/app/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace morevanth {
namespace {

bool accepts(const sockaddr* address, socklen_t length, int family) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A family the machine cannot open a socket for counts as not accepting, so a system without
  // IPv6 still gets an answer from the IPv4 try.
  if (fd < 0) return false;
  const bool ok = ::connect(fd, address, length) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::filesystem::path server_program_beside(const std::filesystem::path& client_executable_dir) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(client_executable_dir, ec);
  // If the absolute path cannot be formed, the directory is used as given, and the result may then
  // be relative.
  if (ec) dir = client_executable_dir;
  return (dir / "server").lexically_normal();
}

ChildLaunch local_server_launch(const std::filesystem::path& program, int port,
                                const std::filesystem::path& runtime_root) {
  return ChildLaunch{program, {"--port", std::to_string(port)}, runtime_root};
}

bool local_port_in_use(int port) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(static_cast<std::uint16_t>(port));
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (accepts(reinterpret_cast<const sockaddr*>(&v4), sizeof v4, AF_INET)) return true;
  // A listener bound to ::1 alone refuses the IPv4 attempt, so the port counts as free only after
  // both have failed.
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(static_cast<std::uint16_t>(port));
  v6.sin6_addr = in6addr_loopback;
  return accepts(reinterpret_cast<const sockaddr*>(&v6), sizeof v6, AF_INET6);
}

}  // namespace morevanth
