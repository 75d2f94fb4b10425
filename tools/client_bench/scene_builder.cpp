// Prepares the client benchmark scene on a running server: the time of day,
// and (with --room) a 5 x 5 ring of brick walls around a 3 x 3 scrap floor just
// east of the spawn point, placed by a player named "builder" standing at the
// spawn. Prints how many tiles the server took.
//   scene_builder --port P [--time night|day|HH:MM] [--room]
#include <fmt/core.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/playthrough/bot.h"

namespace {

using namespace morevanth;

// Tiles (relative to the spawn tile) of the room: walls on the ring, floor inside.
constexpr int kRoomX0 = 2, kRoomX1 = 6, kRoomY0 = -2, kRoomY1 = 2;

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int port = 5555;
  std::string time = "night";
  bool room = false;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "--room") {
      room = true;
    } else if (key == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (key == "--time" && i + 1 < argc) {
      time = argv[++i];
    } else {
      fmt::print(stderr, "usage: scene_builder --port P [--time night|day|HH:MM] [--room]\n");
      return 2;
    }
  }
  testing::TestClient client(port);
  if (!client.connected()) {
    fmt::print(stderr, "cannot connect to 127.0.0.1:{}\n", port);
    return 1;
  }
  bot::Bot builder(client);
  if (!builder.join("builder")) {
    fmt::print(stderr, "login failed\n");
    return 1;
  }
  const auto chat = [&](const std::string& text) {
    builder.send(Map{{"type", "chat"}, {"message", text}});
    builder.wait_for("chat", std::chrono::milliseconds(2000));
  };
  chat("/time " + time);
  fmt::print("time set to {}\n", time);
  if (!room) return 0;

  chat("/give building_brick_wall 40");
  chat("/give building_scrap_floor 20");
  builder.pump(std::chrono::milliseconds(300));
  const int sx = static_cast<int>(std::floor(builder.x() / 32.0));
  const int sy = static_cast<int>(std::floor(builder.y() / 32.0));
  const long long walls_before = builder.count("building_brick_wall");
  const long long floors_before = builder.count("building_scrap_floor");
  const auto place = [&](int tx, int ty, const char* layer, const char* item) {
    builder.send(Map{{"type", "place_tile"},
                     {"world_x", (sx + tx) * 32.0 + 16.0},
                     {"world_y", (sy + ty) * 32.0 + 16.0},
                     {"tile_type", layer},
                     {"item_id", item}});
  };
  for (int ty = kRoomY0; ty <= kRoomY1; ++ty) {
    for (int tx = kRoomX0; tx <= kRoomX1; ++tx) {
      const bool ring = tx == kRoomX0 || tx == kRoomX1 || ty == kRoomY0 || ty == kRoomY1;
      if (ring) {
        place(tx, ty, "wall", "building_brick_wall");
      } else {
        place(tx, ty, "floor", "building_scrap_floor");
      }
    }
  }
  builder.pump(std::chrono::milliseconds(1500));
  fmt::print("room at tiles x {}..{}, y {}..{}: {} of 16 walls and {} of 9 floor tiles placed\n",
             sx + kRoomX0, sx + kRoomX1, sy + kRoomY0, sy + kRoomY1,
             walls_before - builder.count("building_brick_wall"),
             floors_before - builder.count("building_scrap_floor"));
  return 0;
}
