/*
 * Turns the program's arguments into a ClientCommandLine, or into an exit code when the program
 * should end at once. split_connect_address does the work for --connect twice: first as a
 * validator during parsing, to report a bad address as an ordinary argument error, then afterwards
 * to fill in the host and port.
 */
#include "client/app/client_command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

namespace morevanth {
namespace {

std::optional<int> parse_port(std::string_view text) {
  // Five digits at most keep the value at 99999 or below, so from_chars can't overflow and the
  // range check below sees the true number. Signs and spaces are refused as well.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int port = 0;
  std::from_chars(text.data(), text.data() + text.size(), port);
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

std::variant<ServerAddress, std::string> split_connect_address(std::string_view text,
                                                               std::string_view default_host,
                                                               int default_port) {
  std::string_view host = text;
  std::optional<std::string_view> port_text;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::string("missing ']' after the IPv6 host");
    // For "[::1]:6000" the bracket closes at index 4, so the host is the 3 characters "::1" and
    // the rest is ":6000".
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::string("expected ':' after ']'");
      port_text = rest.substr(1);
    }
  } else if (std::count(text.begin(), text.end(), ':') == 1) {
    const std::size_t colon = text.rfind(':');
    host = text.substr(0, colon);
    // In "example:" this is an empty text rather than no text, so it is refused as a port instead
    // of falling back to default_port.
    port_text = text.substr(colon + 1);
  }
  // Several colons without brackets: a bare IPv6 address, no port.
  ServerAddress address{host.empty() ? std::string(default_host) : std::string(host), default_port};
  if (port_text) {
    const auto port = parse_port(*port_text);
    if (!port) return "port must be a whole number from 1 to 65535, not '" + std::string(*port_text) + "'";
    address.port = *port;
  }
  return address;
}

ClientCommandLineOutcome parse_client_command_line(int argc, const char* const* argv,
                                                   const std::optional<std::string>& user, std::ostream& out,
                                                   std::ostream& err) {
  ClientCommandLine options;
  // Set before the options are declared, so the help shows this name as the default and --username
  // can still replace it.
  if (user && !user->empty()) options.username = *user;
  std::string connect;
  CLI::App app{"MOREVANTH Client"};
  app.add_option("--host", options.host, "Server host")->capture_default_str();
  app.add_option("--port", options.port, "Server port")->check(CLI::Range(1, 65535))->capture_default_str();
  app.add_option("--username", options.username, "Player username")->capture_default_str();
  CLI::Option* connect_option = app.add_option("--connect", connect, "Connect to server (format: host:port)")
                                    ->check(CLI::Validator(
                                        [](std::string& value) -> std::string {
                                          // The defaults passed here don't matter: they never
                                          // decide whether the split succeeds, and only the error
                                          // text is used. A non-empty answer makes the parser
                                          // reject the argument.
                                          const auto split =
                                              split_connect_address(value, "localhost", DEFAULT_PORT);
                                          if (const auto* problem = std::get_if<std::string>(&split))
                                            return *problem;
                                          return {};
                                        },
                                        "HOST:PORT"));
  app.add_flag("--multiplayer", options.multiplayer, "Multiplayer mode (requires --connect)");
  app.add_option("--benchmark", options.benchmark_s,
                 "Run benchmark for N seconds, then print report and exit")
      ->type_name("SECONDS")
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A help request also arrives as a ParseError; exit prints the matching text and gives the
    // code to end with, 0 for help.
    return {std::nullopt, app.exit(e, out, err)};
  }
  if (connect_option->count() > 0) {
    options.connect = connect;
    // --host and --port fill whatever --connect leaves out: "--port 7000 --connect example" gives
    // example:7000.
    const auto split = split_connect_address(connect, options.host, options.port);
    // The validator has already accepted this text, so the variant holds an address and std::get
    // doesn't throw.
    const auto& address = std::get<ServerAddress>(split);
    options.host = address.host;
    options.port = address.port;
  }
  // A negative number of seconds becomes 0, which means no benchmark.
  options.benchmark_s = std::max(options.benchmark_s, 0);
  return {options, 0};
}

}  // namespace morevanth
