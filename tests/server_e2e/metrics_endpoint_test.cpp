// The metrics endpoint of the real server: loopback only, Prometheus text with
// live counts, and a silent or oversized scraper does not block the next one.
#include <gtest/gtest.h>

#include <regex>

#include "support/server_process.h"
#include "support/test_client.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using testing::ServerProcess;
using testing::TempDir;
using testing::TestClient;

int connect_loopback(int port, std::uint32_t address = INADDR_LOOPBACK) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(address);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends `request` and reads until the server closes (or 10 s pass).
std::string http_exchange(int port, const std::string& request) {
  const int fd = connect_loopback(port);
  if (fd < 0) return {};
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string response;
  char buf[4096];
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    response.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return response;
}

std::string sample(const std::string& text, const std::string& name) {
  std::smatch m;
  std::string pattern = "\n";
  pattern.append(std::regex_replace(name, std::regex(R"([{}"])"), R"(\$&)")).append(" (\\S+)\n");
  const std::regex re(pattern);
  return std::regex_search(text, m, re) ? m[1].str() : std::string("absent");
}

TEST(MetricsEndpoint, ServesLiveCountsAndSurvivesStalledScrapers) {
  TempDir dir;
  ServerProcess server(dir.path());
  const int metrics_port = testing::free_port();
  ASSERT_TRUE(server.start({"--new-world", "--seed", "metrics"},
                           {{"MOREVANTH_METRICS_PORT", std::to_string(metrics_port)}}))
      << server.log();
  TestClient client(server.port());
  ASSERT_TRUE(client.login("Scraped")) << server.log();
  ASSERT_TRUE(client.wait_for("state_update", 10s));

  // A scraper that connects and says nothing, and one that sends an endless head.
  const int silent = connect_loopback(metrics_port);
  ASSERT_GE(silent, 0);
  const std::string huge = "GET /metrics HTTP/1.0\r\nX: " + std::string(20000, 'a');
  const std::string refused = http_exchange(metrics_port, huge);
  EXPECT_EQ(refused.rfind("HTTP/1.0 431", 0), 0u) << refused;

  // The chunks around the player load in the background: scrape until they are
  // in (a state_update can come before the first of them is generated).
  std::string response;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  do {
    response = http_exchange(metrics_port, "GET /metrics HTTP/1.0\r\n\r\n");
    if (sample(response, "morevanth_loaded_chunks") != "0") break;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(response.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << response;
  EXPECT_NE(response.find("text/plain; version=0.0.4"), std::string::npos);
  EXPECT_EQ(sample(response, "morevanth_players"), "1");
  EXPECT_NE(sample(response, "morevanth_loaded_chunks"), "0");
  EXPECT_NE(sample(response, "morevanth_entities"), "0");
  EXPECT_NE(sample(response, "morevanth_ticks_total"), "0");
  EXPECT_NE(sample(response, R"(morevanth_bytes_sent_total{stream="state_update"})"), "0");
  EXPECT_NE(sample(response, R"(morevanth_tick_duration_ms{quantile="0.99"})"), "absent");
  EXPECT_NE(sample(response, R"(morevanth_phase_seconds_total{phase="movement"})"), "absent");

  const std::string missing = http_exchange(metrics_port, "GET /other HTTP/1.0\r\n\r\n");
  EXPECT_EQ(missing.rfind("HTTP/1.0 404", 0), 0u) << missing;

  // The game went on while the silent scraper held its socket.
  client.send(Map{{"type", "ping"}});
  EXPECT_TRUE(client.wait_for("pong", 5s));
  ::close(silent);
  EXPECT_EQ(server.stop(), 0) << server.log();
}

TEST(MetricsEndpoint, OffByDefaultAndNeverOnOtherAddresses) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world"})) << server.log();
  EXPECT_EQ(server.log().find("Metrics on"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);

  // When on, the listener is bound to 127.0.0.1 whatever host the game uses.
  ServerProcess wide(dir.path());
  wide.set_host("0.0.0.0");
  const int metrics_port = testing::free_port();
  ASSERT_TRUE(wide.start({}, {{"MOREVANTH_METRICS_PORT", std::to_string(metrics_port)}})) << wide.log();
  EXPECT_NE(wide.log().find("Metrics on http://127.0.0.1:" + std::to_string(metrics_port)), std::string::npos)
      << wide.log();
  // Another loopback address reaches a 0.0.0.0 listener but not a 127.0.0.1 one.
  const int game = connect_loopback(wide.port(), 0x7f000002);
  EXPECT_GE(game, 0);
  if (game >= 0) ::close(game);
  EXPECT_LT(connect_loopback(metrics_port, 0x7f000002), 0);
  const int local = connect_loopback(metrics_port);
  EXPECT_GE(local, 0);
  if (local >= 0) ::close(local);
  EXPECT_EQ(wide.stop(), 0);
}

}  // namespace
}  // namespace morevanth
