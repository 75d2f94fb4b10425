/*
 * Turns the program's arguments into filled-in options or an exit code, using the CLI11 parser.
 * The shorter overload hands its arguments on with the standard output and error streams.
 */
#include "server/config/command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace morevanth {

CommandLineOutcome parse_server_command_line(int argc, const char* const* argv, std::ostream& out,
                                             std::ostream& err) {
  ServerCommandLine options;
  CLI::App app{"MOREVANTH Server"};
  app.add_option("--host", options.host, "Host address");
  app.add_option("--port", options.port, "Port number")->check(CLI::Range(1, 65535));
  std::string seed;
  // An empty seed ("--seed ''") is accepted and means "no seed", as when it is absent.
  CLI::Option* seed_option =
      app.add_option("--seed", seed, "World seed (only used for new worlds)")->expected(0, 1);
  app.add_flag("--new-world", options.new_world, "Create new world (delete existing save)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help as well as for bad arguments; exit() prints the fitting text and
    // returns 0 for help, nonzero for an error.
    return {std::nullopt, app.exit(e, out, err)};
  }
  if (seed_option->count() > 0) options.seed = seed;
  return {options, 0};
}

CommandLineOutcome parse_server_command_line(int argc, const char* const* argv) {
  return parse_server_command_line(argc, argv, std::cout, std::cerr);
}

}  // namespace morevanth
