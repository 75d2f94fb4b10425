// Plays from a fresh character to an iron ingot against a running server and
// reports how long that took on the world clock.
//   playthrough [--host H] [--port P] [--username NAME] [--until STAGE] [--budget SECONDS]
// STAGE is wood, workbench, smelter, underground, ore or ingot (the default).
// Exits 0 when the stage was reached.
#include <fmt/core.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/playthrough/playthrough.h"

int main(int argc, char** argv) {
  using namespace morevanth;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress lines show up at once in a log file
  int port = 5555;
  std::string username = "Pathfinder";
  std::string until = "ingot";
  double budget = 900.0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--port") {
      port = std::atoi(value.c_str());
    } else if (key == "--username") {
      username = value;
    } else if (key == "--until") {
      until = value;
    } else if (key == "--budget") {
      budget = std::atof(value.c_str());
    } else if (key != "--host") {
      fmt::print(stderr, "unknown option {}\n", key);
      return 2;
    } else if (value != "127.0.0.1" && value != "localhost") {
      fmt::print(stderr, "only a server on this machine (127.0.0.1) is supported\n");
      return 2;
    }
  }
  const auto stage = bot::stage_from_name(until);
  if (!stage || port <= 0) {
    fmt::print(stderr, "bad --until or --port\n");
    return 2;
  }
  testing::TestClient client(port);
  if (!client.connected()) {
    fmt::print(stderr, "cannot connect to 127.0.0.1:{}\n", port);
    return 1;
  }
  bot::Bot player(client, [](const std::string& line) { fmt::print("  {}\n", line); });
  if (!player.join(username)) {
    fmt::print(stderr, "login failed\n");
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  const bot::PlaythroughResult result = bot::run_playthrough(player, *stage, budget);
  const double real_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double minutes = player.game_minutes_elapsed();
  fmt::print("{} '{}': {:.1f} game minutes on the world clock ({:.0f} game seconds), {:.1f} s real time\n",
             result.ok ? "REACHED" : "FAILED", until, minutes, minutes * 60.0, real_s);
  if (!result.ok) fmt::print("failure: {}\n", result.failure);
  return result.ok ? 0 : 1;
}
