// The real client under Xvfb, driven with xdotool: held keys walk the
// astronaut, keys typed into chat do not, and Escape quits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "client_program.h"
#include "support/udp_test_socket.h"

namespace morevanth {
namespace {

using testing::ClientProgram;
using testing::XvfbDisplay;
using namespace std::chrono_literals;

struct Position {
  double x = 0.0, y = 0.0;
  // Where the server last said the player is.
  double server_x = 0.0, server_y = 0.0;
  bool has_server = false;
};

double distance(double ax, double ay, double bx, double by) {
  return std::hypot(bx - ax, by - ay);
}

// The predicted (and, once known, the server's) positions the movement
// diagnostics printed, oldest first.
std::vector<Position> printed_positions(const std::string& out) {
  static const std::regex line(
      R"(DBG\(move\) c=\((-?[0-9.]+),(-?[0-9.]+)\) v=\([^)]*\) (?:s=\((-?[0-9.]+),(-?[0-9.]+)\))?)");
  std::vector<Position> positions;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
    Position p{std::stod((*it)[1]), std::stod((*it)[2])};
    if ((*it)[3].matched) {
      p.server_x = std::stod((*it)[3]);
      p.server_y = std::stod((*it)[4]);
      p.has_server = true;
    }
    positions.push_back(p);
  }
  return positions;
}

bool xdotool(const std::string& display, const std::string& args) {
  return std::system(("DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ClientKeyboard, HeldKeysWalkChatTakesTheKeysAndEscapeQuits) {
  const auto& display = XvfbDisplay::display();
  if (!display || std::system("command -v xdotool >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs Xvfb and xdotool";
  }
  ClientProgram client;
  client.start({"--port", std::to_string(testing::free_port())});
  ASSERT_TRUE(client.wait_for_output("✅ Connected to server!", 120s)) << client.output();
  std::this_thread::sleep_for(2s);  // the first chunks arrive
  ASSERT_TRUE(xdotool(*display, "search --sync --name MOREVANTH windowfocus --sync"));
  ASSERT_TRUE(xdotool(*display, "key F5"));  // the console movement lines
  std::this_thread::sleep_for(500ms);

  // Walk each way in turn: whatever stands next to the spawn, some walk goes far.
  // The server must follow the walk, and agree where it stopped.
  double longest = 0.0, longest_on_server = 0.0;
  for (const char* key : {"d", "s", "a", "w"}) {
    const std::size_t before = printed_positions(client.output()).size();
    ASSERT_TRUE(xdotool(*display, std::string("keydown ") + key));
    std::this_thread::sleep_for(1200ms);
    ASSERT_TRUE(xdotool(*display, std::string("keyup ") + key));
    std::this_thread::sleep_for(600ms);
    const std::vector<Position> p = printed_positions(client.output());
    ASSERT_GT(p.size(), before + 2) << client.output();
    const Position a = p[before], b = p.back();
    longest = std::max(longest, distance(a.x, a.y, b.x, b.y));
    ASSERT_TRUE(a.has_server && b.has_server) << client.output();
    longest_on_server = std::max(longest_on_server, distance(a.server_x, a.server_y, b.server_x, b.server_y));
    EXPECT_LT(distance(b.x, b.y, b.server_x, b.server_y), 4.0) << key << "\n" << client.output();
  }
  EXPECT_GT(longest, 120.0) << client.output();  // 200 px/s for 1.2 s where nothing blocks
  EXPECT_GT(longest_on_server, 120.0) << client.output();

  // Typed into the chat line, walking keys move nobody.
  const Position before_chat = printed_positions(client.output()).back();
  ASSERT_TRUE(xdotool(*display, "key t"));
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(xdotool(*display, "type --delay 60 dddddsssss"));
  ASSERT_TRUE(xdotool(*display, "key Escape"));  // closes the chat line, does not quit
  std::this_thread::sleep_for(800ms);
  const Position after_chat = printed_positions(client.output()).back();
  EXPECT_LT(std::hypot(after_chat.x - before_chat.x, after_chat.y - before_chat.y), 2.0) << client.output();
  EXPECT_TRUE(client.running());

  ASSERT_TRUE(xdotool(*display, "key Escape"));
  const auto status = client.wait_exit(60s);
  ASSERT_TRUE(status.has_value()) << client.output();
  EXPECT_EQ(*status, 0) << client.output();
  EXPECT_TRUE(client.output_contains("🛑 Shutting down...")) << client.output();
}

}  // namespace
}  // namespace morevanth
