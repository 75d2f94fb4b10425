// The server's command line.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "shared/constants.h"

namespace morevanth {

struct ServerCommandLine {
  std::string host = "localhost";
  int port = DEFAULT_PORT;
  std::optional<std::string> seed;  // only used for new worlds
  bool new_world = false;
};

struct CommandLineOutcome {
  // Nothing when the program should end right away (help shown or bad arguments)
  // with exit_code.
  std::optional<ServerCommandLine> options;
  int exit_code = 0;
};

// Parses --host, --port, --seed and --new-world. Help and errors are written to
// out and err.
CommandLineOutcome parse_server_command_line(int argc, const char* const* argv, std::ostream& out,
                                             std::ostream& err);
CommandLineOutcome parse_server_command_line(int argc, const char* const* argv);

}  // namespace morevanth
