// The client's command line: which server to reach, as whom, and whether to start
// a local one.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shared/constants.h"

namespace morevanth {

struct ClientCommandLine {
  std::string host = "localhost";
  int port = DEFAULT_PORT;
  std::string username = "Player";
  std::optional<std::string> connect;  // "host:port" as given
  bool multiplayer = false;
  int benchmark_s = 0;  // 0: no benchmark

  // Single-player unless a server to join was named.
  bool single_player() const { return !multiplayer && !connect.has_value(); }
};

struct ClientCommandLineOutcome {
  // Nothing when the program should end right away (help shown or bad arguments)
  // with exit_code.
  std::optional<ClientCommandLine> options;
  int exit_code = 0;
};

// A host and port taken from a "host:port" text.
struct ServerAddress {
  std::string host;
  int port = 0;
};

// Splits a --connect value at its last colon. "[::1]:6000" names an IPv6 host in
// brackets; a text with several colons and no brackets is a bare IPv6 host. An
// empty host keeps `default_host`, a missing port keeps `default_port`. Answers the
// error text when the port is not a whole number within 1 to 65535 or the
// brackets do not close.
std::variant<ServerAddress, std::string> split_connect_address(std::string_view text,
                                                               std::string_view default_host,
                                                               int default_port);

// Parses the options. `user` is the USER variable, the default player name when
// set and not empty. Help goes to out, errors to err.
ClientCommandLineOutcome parse_client_command_line(int argc, const char* const* argv,
                                                   const std::optional<std::string>& user, std::ostream& out,
                                                   std::ostream& err);

}  // namespace morevanth
