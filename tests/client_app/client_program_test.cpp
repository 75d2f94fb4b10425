// The client program end to end: its command line, single-player with its own
// local server, multiplayer against a server the test started, and a server
// that never comes.
#include "client_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/udp_test_socket.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using testing::ClientProgram;

// Generous: under the sanitizers and on a loaded machine start-up takes seconds.
constexpr auto LIMIT = 240s;

// Reads the whole file in one string. A file that can't be opened gives an empty string instead of
// an exception, so a missing log or secrets file shows up as a failed comparison in the test that
// asked for it.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ClientProgram, HelpListsEveryOption) {
  ClientProgram client;
  client.start({"--help"});
  // The result is an optional exit code. An empty one compares unequal to 0, so a client still
  // running when LIMIT is over fails here just like one that exits with an error.
  ASSERT_EQ(client.wait_exit(LIMIT), 0);
  const std::string out = client.output();
  for (const char* text :
       {"MOREVANTH Client", "--host", "--port", "--username", "--connect", "--multiplayer", "--benchmark",
        "Connect to server (format: host:port)", "Run benchmark for N seconds, then print report and exit"}) {
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  }
  // The single-player run prints its VSync line while starting up, so its absence here shows that
  // --help ended the program before that stage.
  EXPECT_EQ(out.find("VSync"), std::string::npos);
}

TEST(ClientProgram, BadPortsEndBeforeAnyWindowOrServer) {
  // Three ways for a port to be bad: zero, above the largest port 65535 (here behind a bracketed
  // IPv6 host), and not a number. In each list args[1] is the bad value, which is why it labels
  // the failure.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--connect", "127.0.0.1:0"},
                                               {"--connect", "[::1]:99999"},
                                               {"--port", "x"}}) {
    ClientProgram client;
    client.start(args);
    const auto status = client.wait_exit(LIMIT);
    // Must come before the dereference below. It also keeps a timeout apart from a refusal: an
    // empty result is not equal to 0, so comparing the optional itself would let a hung client
    // pass.
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0) << args[1];
    EXPECT_FALSE(client.output_contains("VSync")) << client.output();
    EXPECT_FALSE(client.output_contains("Starting local server"));
  }
}

TEST(ClientProgram, SinglePlayerBenchmarkStartsItsServerConnectsAndLeavesNothingBehind) {
  ClientProgram client;
  const int port = testing::free_port();
  client.start({"--benchmark", "3", "--port", std::to_string(port)});
  const auto status = client.wait_exit(LIMIT);
  // Taken after the exit, so this one copy holds everything the run printed and the checks below
  // can all search it. They look for each text by itself and do not check the order of the lines.
  const std::string out = client.output();
  ASSERT_EQ(status, 0) << out;
  for (const char* text :
       {"🎮 Starting in SINGLEPLAYER mode (local server)", "   VSync: ", "🎮 MOREVANTH Client v0.1.0-alpha",
        "   Player: tester", "🖥️  Starting local server...",
        "⏳ Server starting (client will retry connection async)...", "✅ Connected to server!",
        ">>> BENCHMARK STARTED (3s) <<<", "  MOREVANTH BENCHMARK REPORT",
        "  GPU:          ", "\n🛑 Shutting down...", "🛑 Stopping local server..."}) {
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  }
  EXPECT_NE(out.find(std::string("🔌 Connecting to localhost:") + std::to_string(port) + "..."),
            std::string::npos);
  // The "  GPU:          " label searched for above would also be found in front of "Unknown", so
  // a real name has to be checked separately.
  EXPECT_EQ(out.find("  GPU:          Unknown"), std::string::npos);
  EXPECT_EQ(out.find("was killed"), std::string::npos);
  EXPECT_TRUE(client.live_servers().empty());
  // The local server kept its world in the runtime root, not in the client's folder.
  EXPECT_TRUE(std::filesystem::exists(client.root() / "world.db"));
  // The same local world on another port: the player's secret follows the world.
  const int other_port = testing::free_port();
  // Starting the same ClientProgram again keeps the folders of the first run, so this run meets a
  // world that already knows the player. A secret filed under the port would not be found for
  // other_port, and the login would be refused with login.bad_secret.
  client.start({"--benchmark", "1", "--port", std::to_string(other_port)});
  ASSERT_EQ(client.wait_exit(LIMIT), 0) << client.output();
  EXPECT_TRUE(client.output_contains("✅ Connected to server!")) << client.output();
  EXPECT_FALSE(client.output_contains("login.bad_secret"));
  const std::string csv = read_file(client.work_dir() / "logs" / "perf_log.csv");
  // Searching backwards from position 0 can match at position 0 alone, so this is a prefix test:
  // the column names must open the log.
  EXPECT_EQ(csv.rfind("time,fps,fps_1low,frame_ms,", 0), 0u) << csv.substr(0, 200);
  EXPECT_NE(csv.find('\n'), std::string::npos);
}

TEST(ClientProgram, MultiplayerJoinsAServerAndKeepsOneSecretForIt) {
  testing::TempDir server_dir;
  testing::ServerProcess server(server_dir.path());
  ASSERT_TRUE(server.start());
  ClientProgram client;
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  client.start({"--connect", address, "--benchmark", "1"});
  const auto status = client.wait_exit(LIMIT);
  const std::string out = client.output();
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("🌐 Starting in MULTIPLAYER mode (connecting to " + address + ")"), std::string::npos)
      << out;
  EXPECT_NE(out.find("✅ Connected to server!"), std::string::npos) << out;
  EXPECT_EQ(out.find("Starting local server"), std::string::npos);
  EXPECT_EQ(out.find("Stopping local server"), std::string::npos);
  // The client has exited by now. A server it did not start must outlive it, unlike the local one
  // in the single-player test.
  EXPECT_TRUE(server.alive());

  const auto secrets = client.config_home() / "morevanth" / "account_secrets.txt";
  struct stat info {};
  ASSERT_EQ(::stat(secrets.c_str(), &info), 0);
  // st_mode also carries the file type, so the mask keeps just the permission bits. 0600 lets the
  // owner read and write and gives group and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string first = read_file(secrets);
  // An entry starts with the server's address and a space, so the secret is filed per server. The
  // second run below finds it by giving the same address.
  EXPECT_EQ(first.rfind(address + " ", 0), 0u) << first;

  client.start({"--connect", address, "--benchmark", "1"});
  ASSERT_EQ(client.wait_exit(LIMIT), 0) << client.output();
  EXPECT_EQ(read_file(secrets), first);  // the same secret is used again, nothing added
}

TEST(ClientProgram, AServerThatNeverComesGivesTheFailureLinesAndTheWindowStaysOpen) {
  ClientProgram client;
  const int port = testing::free_port();
  client.start({"--multiplayer", "--port", std::to_string(port)});
  // This line closes the schedule, so once it is there the earlier attempt and retry lines can be
  // read from one copy of the output.
  ASSERT_TRUE(client.wait_for_output("❌ Failed to connect after 3 attempts", LIMIT)) << client.output();
  const std::string out = client.output();
  EXPECT_NE(out.find("❌ Connection failed (attempt 1/3)"), std::string::npos);
  EXPECT_NE(out.find("⏳ Server not ready, retrying in 0.5s..."), std::string::npos);
  EXPECT_NE(out.find("⏳ Server not ready, retrying in 1.0s..."), std::string::npos);
  EXPECT_NE(out.find("🔌 Retry 2/3 - Connecting to localhost:" + std::to_string(port) + "..."),
            std::string::npos);
  // Retries are counted from 1 but set against the number of attempts. Three attempts are one
  // first try and two retries, so the last retry line is 2/3.
  EXPECT_EQ(out.find("Retry 3/3"), std::string::npos);
  // Still drawing: the window is open and offline.
  EXPECT_TRUE(client.running());
  // The signal is sent after a frame has been drawn, because it has to reach a running window loop
  // to become a close request. The exit code is then 0 even though no connection was made.
  ASSERT_TRUE(client.wait_for_output("First frame drawn", LIMIT));
  client.signal(SIGTERM);  // the window framework turns it into a close request
  EXPECT_EQ(client.wait_exit(LIMIT), 0);
  EXPECT_TRUE(client.output_contains("\n🛑 Shutting down..."));
}

TEST(ClientProgram, SinglePlayerRefusesToJoinAForeignServerOnItsPort) {
  testing::TempDir server_dir;
  testing::ServerProcess foreign(server_dir.path());
  ASSERT_TRUE(foreign.start());
  ClientProgram client;
  // Neither --connect nor --multiplayer is given, so the client wants to start its own server, on
  // a port that the foreign server already holds.
  client.start({"--port", std::to_string(foreign.port())});
  ASSERT_TRUE(client.wait_for_output("already in use", LIMIT)) << client.output();
  ASSERT_TRUE(client.wait_for_output("First frame drawn", LIMIT));
  client.signal(SIGTERM);
  EXPECT_EQ(client.wait_exit(LIMIT), 0);
  const std::string out = client.output();
  EXPECT_EQ(out.find("Connected to server"), std::string::npos) << out;
  EXPECT_EQ(out.find("Stopping local server"), std::string::npos);
  // Passes together with the next check only if the foreign server is not counted among the
  // client's own servers.
  EXPECT_TRUE(client.live_servers().empty());
  EXPECT_TRUE(foreign.alive());
}

}  // namespace
}  // namespace morevanth
