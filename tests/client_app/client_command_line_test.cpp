/*
 * Checks how the client's command line becomes options, an exit code and printed text, without
 * starting a client. Most tests go through parse(), which builds an argv, captures both output
 * streams and returns them with the outcome. Tables of cases cover modes, address forms and
 * refused ports, while the last test calls split_connect_address directly to look at its result or
 * error text.
 */
#include "client/app/client_command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace morevanth {
namespace {

struct Parsed {
  ClientCommandLineOutcome outcome;
  std::string out;
  std::string err;
};

// The program name goes in before the pointers are taken: argv points into the strings of args, so
// changing args after the loop could leave it dangling.
Parsed parse(std::vector<std::string> args, std::optional<std::string> user = std::nullopt) {
  args.insert(args.begin(), "client");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Parsed p{parse_client_command_line(static_cast<int>(argv.size()), argv.data(), user, out, err), {}, {}};
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(ClientCommandLine, DefaultsAreSinglePlayerOnLocalhost) {
  const Parsed p = parse({});
  ASSERT_TRUE(p.outcome.options);
  const ClientCommandLine& o = *p.outcome.options;
  EXPECT_EQ(o.host, "localhost");
  EXPECT_EQ(o.port, 5555);
  EXPECT_EQ(o.username, "Player");
  EXPECT_TRUE(o.single_player());
  EXPECT_EQ(o.benchmark_s, 0);
  EXPECT_FALSE(o.connect);
}

TEST(ClientCommandLine, UsernameComesFromUserUnlessGivenOrEmpty) {
  EXPECT_EQ(parse({}, "alice").outcome.options->username, "alice");
  // An empty user name counts as none, so the default stays.
  EXPECT_EQ(parse({}, "").outcome.options->username, "Player");
  EXPECT_EQ(parse({"--username", "bob"}, "alice").outcome.options->username, "bob");
}

TEST(ClientCommandLine, ModesAndBenchmark) {
  struct Case {
    std::vector<std::string> args;
    bool single_player;
    int benchmark_s;
  };
  // A negative benchmark length is accepted and becomes 0 instead of ending with an error. Either
  // --multiplayer or --connect alone turns single player off.
  const std::vector<Case> cases = {
      {{"--multiplayer"}, false, 0},     {{"--connect", "example.org:6000"}, false, 0},
      {{"--benchmark", "20"}, true, 20}, {{"--benchmark", "0"}, true, 0},
      {{"--benchmark", "-5"}, true, 0},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    ASSERT_TRUE(p.outcome.options) << c.args[0] << ": " << p.err;
    EXPECT_EQ(p.outcome.options->single_player(), c.single_player) << c.args[0];
    EXPECT_EQ(p.outcome.options->benchmark_s, c.benchmark_s) << c.args[0];
  }
}

TEST(ClientCommandLine, ConnectForms) {
  struct Case {
    std::vector<std::string> args;
    std::string host;
    int port;
  };
  // A part missing from the address keeps its value from --host or --port, or else the default.
  // Brackets separate an IPv6 host from its port and are dropped from the result. A bare "::1" is
  // all host: cutting at its last colon would give host ":" and port 1.
  const std::vector<Case> cases = {
      {{"--connect", "example.org:6000"}, "example.org", 6000},
      {{"--connect", "example.org"}, "example.org", 5555},
      {{"--port", "7000", "--connect", "example.org"}, "example.org", 7000},
      {{"--connect", "[::1]:6000"}, "::1", 6000},
      {{"--connect", "[::1]"}, "::1", 5555},
      {{"--connect", "::1"}, "::1", 5555},
      {{"--connect", ":6000"}, "localhost", 6000},
      {{"--host", "game.lan", "--connect", ":6001"}, "game.lan", 6001},
      {{"--connect", "10.0.0.2:65535"}, "10.0.0.2", 65535},
      {{"--connect", "h:1"}, "h", 1},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    ASSERT_TRUE(p.outcome.options) << c.args.back() << ": " << p.err;
    EXPECT_EQ(p.outcome.options->host, c.host) << c.args.back();
    EXPECT_EQ(p.outcome.options->port, c.port) << c.args.back();
    EXPECT_FALSE(p.outcome.options->single_player());
  }
}

TEST(ClientCommandLine, BadPortsEndWithAnErrorBeforeAnythingStarts) {
  // Ports run from 1 to 65535 and must be digits throughout, so a sign or leading space is
  // refused, though std::stoi would take both. "host:" fails while plain "host" keeps the default
  // port.
  const std::vector<std::vector<std::string>> cases = {
      {"--connect", "host:0"},
      {"--connect", "host:65536"},
      {"--connect", "host:abc"},
      {"--connect", "host:"},
      {"--connect", "host:-1"},
      {"--connect", "host:+80"},
      {"--connect", "host: 80"},
      {"--connect", "[::1"},
      {"--connect", "[::1]6000"},
      {"--connect", "[::1]:x"},
      {"--port", "0"},
      {"--port", "70000"},
      {"--port", "many"},
      {"--connect", "h:99999999999"},
  };
  for (const auto& args : cases) {
    const Parsed p = parse(args);
    EXPECT_FALSE(p.outcome.options) << args[1];
    EXPECT_NE(p.outcome.exit_code, 0) << args[1];
    EXPECT_FALSE(p.err.empty()) << args[1];
  }
}

TEST(ClientCommandLine, HelpShowsDescriptionAndEveryHelpText) {
  const Parsed p = parse({"--help"});
  // Help yields no options, just as an error does; the zero exit code tells them apart.
  EXPECT_FALSE(p.outcome.options);
  EXPECT_EQ(p.outcome.exit_code, 0);
  for (const char* text : {"MOREVANTH Client", "Server host", "Server port", "Player username",
                           "Connect to server (format: host:port)", "Multiplayer mode (requires --connect)",
                           "Run benchmark for N seconds, then print report and exit", "SECONDS"}) {
    EXPECT_NE(p.out.find(text), std::string::npos) << text << "\n" << p.out;
  }
}

TEST(SplitConnectAddress, KeepsDefaultsAndReportsProblems) {
  // Fallbacks "x" and 1 differ from the client's own defaults, so the results below can only come
  // from the arguments.
  const auto ok = split_connect_address("a.b:80", "x", 1);
  ASSERT_TRUE(std::holds_alternative<ServerAddress>(ok));
  EXPECT_EQ(std::get<ServerAddress>(ok).host, "a.b");
  EXPECT_EQ(std::get<ServerAddress>(ok).port, 80);
  const auto empty = split_connect_address("", "x", 1);
  ASSERT_TRUE(std::holds_alternative<ServerAddress>(empty));
  EXPECT_EQ(std::get<ServerAddress>(empty).host, "x");
  EXPECT_EQ(std::get<ServerAddress>(empty).port, 1);
  // 0x50 is 80 in hexadecimal, but only decimal is accepted, and the message must quote the
  // refused text.
  const auto bad = split_connect_address("a:0x50", "x", 1);
  ASSERT_TRUE(std::holds_alternative<std::string>(bad));
  EXPECT_NE(std::get<std::string>(bad).find("0x50"), std::string::npos);
}

}  // namespace
}  // namespace morevanth
