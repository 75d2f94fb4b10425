// The real client under Xvfb, played with xdotool: walk up to the nearest
// tree, hold the left button on its trunk until wood reaches the inventory the
// server keeps for the player, craft a workbench in the crafting tab, look at
// the inventory and place the workbench beside the player. Screenshots along the
// way go to screenshots/whole_game/ in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "client/view/crafting_panel_layout.h"
#include "client/view/overlay_layout.h"
#include "client_program.h"
#include "support/test_client.h"
#include "support/udp_test_socket.h"

namespace morevanth {
namespace {

using testing::ClientProgram;
using testing::TestClient;
using testing::XvfbDisplay;
using namespace std::chrono_literals;

// The trunk of a tree meets the ground about this far below the tree's centre.
constexpr double TRUNK_BELOW_CENTRE = 78.0;

struct Point {
  double x = 0.0, y = 0.0;
};

// The main-inventory slot holding `item_id` in a saved player record.
std::optional<int> slot_holding(const std::string& data_json, const std::string& item_id) {
  const auto doc = nlohmann::json::parse(data_json, nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  std::optional<int> found;
  const std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& node) {
    if (!node.is_object() || found) return;
    if (const auto items = node.find("items"); items != node.end() && items->is_object()) {
      for (const auto& [slot, stack] : items->items()) {
        if (stack.is_object() && stack.value("item_id", "") == item_id) found = std::stoi(slot);
      }
    }
    for (const auto& [key, child] : node.items()) visit(child);
  };
  visit(doc);
  return found;
}

// The last predicted position the movement diagnostics printed.
std::optional<Point> last_position(const std::string& out) {
  static const std::regex line(R"(DBG\(move\) c=\((-?[0-9.]+),(-?[0-9.]+)\))");
  std::optional<Point> last;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
    last = Point{std::stod((*it)[1]), std::stod((*it)[2])};
  }
  return last;
}

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

// Screenshots of the whole screen, numbered in the order they are taken. A
// picture of a few kilobytes is a blank screen, not the game.
class Screenshots {
 public:
  explicit Screenshots(std::string display)
      : display_(std::move(display)),
        dir_(std::filesystem::path(MOREVANTH_BINARY_DIR) / "screenshots/whole_game") {
    std::filesystem::create_directories(dir_);
  }
  bool operator()(const std::string& name) {
    ++count_;
    const std::string prefix = (count_ < 10 ? "0" : "") + std::to_string(count_) + "_";
    const std::filesystem::path file = dir_ / (prefix + name + ".png");
    const std::string command =
        "DISPLAY=" + display_ + " import -window root '" + file.string() + "' 2>/dev/null";
    std::error_code ec;
    return std::system(command.c_str()) == 0 && std::filesystem::file_size(file, ec) > 20000 && !ec;
  }

 private:
  std::string display_;
  std::filesystem::path dir_;
  int count_ = 0;
};

class Xdo {
 public:
  explicit Xdo(std::string display) : display_(std::move(display)) {}
  bool operator()(const std::string& args) const {
    return std::system(("DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
  }

 private:
  std::string display_;
};

TEST(ClientPlay, WalkToATreeHarvestCraftAWorkbenchAndPlaceIt) {
  const auto& display = XvfbDisplay::display();
  if (!display || std::system("command -v xdotool >/dev/null 2>&1") != 0 ||
      std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs Xvfb, xdotool and sqlite3";
  }
  const Xdo xdo(*display);
  Screenshots shot(*display);
  ::setenv("WORLD_SEED", "abc", 1);  // a world with trees near the spawn
  ClientProgram client;
  const int port = testing::free_port();
  client.start({"--port", std::to_string(port)});
  ASSERT_TRUE(client.wait_for_output("✅ Connected to server!", 120s)) << client.output();
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(xdo("search --sync --name MOREVANTH windowfocus --sync"));
  ASSERT_TRUE(xdo("key F5"));  // the console movement lines tell where the player is

  // A second player sees the trees around the spawn.
  TestClient scout(port);
  ASSERT_TRUE(scout.login("Scout"));
  std::this_thread::sleep_for(1s);
  std::optional<Point> player = last_position(client.output());
  ASSERT_TRUE(player) << client.output();
  std::vector<Point> trees;
  for (const Map& update : scout.collect("state_update", 2s)) {
    const Array* entities = update.get_array("entities");
    if (entities == nullptr) continue;
    for (const Value& v : *entities) {
      const Map* e = v.as_map();
      if (e == nullptr || e->get_str("resource_type") != "tree") continue;
      const Point t{e->get_number("x"), e->get_number("y")};
      const bool known =
          std::any_of(trees.begin(), trees.end(), [&](const Point& o) { return o.x == t.x && o.y == t.y; });
      if (!known) trees.push_back(t);
    }
  }
  scout.close();
  ASSERT_FALSE(trees.empty()) << "no tree near the spawn";
  const auto distance_from = [](const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); };
  std::sort(trees.begin(), trees.end(), [&](const Point& a, const Point& b) {
    return distance_from(a, *player) < distance_from(b, *player);
  });

  // Walks in straight legs (one axis, then the other) with short key presses,
  // watching the printed position; where a leg stops making way it steps
  // aside and tries again, a few times.
  const auto press = [&](const char* key, double seconds) {
    xdo(std::string("keydown ") + key);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    xdo(std::string("keyup ") + key);
    std::this_thread::sleep_for(350ms);  // a fresh diagnostics line
  };
  constexpr double CLOSE = 10.0;
  const auto walk_to = [&](const Point& goal, bool y_first) {
    int stalled = 0, sidesteps = 0;
    for (int step = 0; step < 80; ++step) {
      const Point p = *last_position(client.output());
      const double dx = goal.x - p.x, dy = goal.y - p.y;
      if (std::fabs(dx) <= CLOSE && std::fabs(dy) <= CLOSE) return true;
      const bool do_y = std::fabs(dy) > CLOSE && (y_first || std::fabs(dx) <= CLOSE);
      const double along = do_y ? std::fabs(dy) : std::fabs(dx);
      press(do_y ? (dy > 0 ? "w" : "s") : (dx > 0 ? "d" : "a"), std::clamp(along / 200.0, 0.02, 0.3));
      if (distance_from(*last_position(client.output()), p) >= 2.0) {
        stalled = 0;
        continue;
      }
      if (++stalled < 2) continue;
      if (++sidesteps > 4) return false;
      const bool positive = sidesteps % 2 == 1;
      press(do_y ? (positive ? "d" : "a") : (positive ? "w" : "s"), 0.25 * sidesteps);
      stalled = 0;
    }
    return false;
  };
  // Stand 40 px south of a trunk; the nearest trees first, by either route.
  std::optional<Point> tree;
  for (std::size_t i = 0; i < std::min<std::size_t>(trees.size(), 6) && !tree; ++i) {
    if (distance_from(trees[i], *last_position(client.output())) > 1200.0) break;
    const Point stand{trees[i].x, trees[i].y - TRUNK_BELOW_CENTRE + 30.0 - 40.0};
    for (bool y_first : {true, false}) {
      if (walk_to(stand, y_first)) {
        tree = trees[i];
        break;
      }
    }
  }
  std::string tried;
  for (const Point& t : trees) tried += "(" + std::to_string(t.x) + ", " + std::to_string(t.y) + ") ";
  ASSERT_TRUE(tree) << "could not reach a tree of " << tried << "\n" << client.output();
  const Point p = *last_position(client.output());

  // The camera is on the player: the trunk, 20 px above where it meets the ground.
  const std::string geometry =
      command_output("DISPLAY=" + *display + " xdotool search --name MOREVANTH getwindowgeometry --shell");
  std::smatch size;
  ASSERT_TRUE(std::regex_search(geometry, size, std::regex(R"(WIDTH=(\d+)\s+HEIGHT=(\d+))"))) << geometry;
  const double w = std::stod(size[1]), h = std::stod(size[2]);
  const double trunk_y = tree->y - TRUNK_BELOW_CENTRE + 20.0;
  const int sx = static_cast<int>(std::lround(w / 2.0 + (tree->x - p.x)));
  const int sy = static_cast<int>(std::lround(h / 2.0 - (trunk_y - p.y)));
  ASSERT_TRUE(
      xdo("search --name MOREVANTH mousemove --window %1 " + std::to_string(sx) + " " + std::to_string(sy)));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(shot("at_the_tree"));
  ASSERT_TRUE(xdo("mousedown 1"));
  std::this_thread::sleep_for(4s);
  EXPECT_TRUE(shot("harvesting"));
  std::this_thread::sleep_for(4s);
  ASSERT_TRUE(xdo("mouseup 1"));
  std::this_thread::sleep_for(1s);

  // The rest of what a workbench takes comes by chat command (the local server allows them).
  const auto say = [&](const std::string& line) {
    xdo("key t");
    std::this_thread::sleep_for(300ms);
    xdo("type --delay 30 '" + line + "'");
    xdo("key Return");
    std::this_thread::sleep_for(700ms);
  };
  say("/give resource_wood 10");
  say("/give resource_rusty_sheet_metal 4");
  say("/give resource_fasteners 4");
  // The crafting tab: search for the workbench (the only recipe left, so it is
  // selected) and press CRAFT. Panels lay out with y up from the bottom.
  const auto click = [&](const ScreenRect& r) {
    const int x = static_cast<int>(std::lround(r.x + r.w / 2.0F));
    const int y = static_cast<int>(std::lround(h - (r.y + r.h / 2.0F)));
    xdo("search --name MOREVANTH mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y));
    std::this_thread::sleep_for(150ms);
    xdo("click 1");
    std::this_thread::sleep_for(500ms);
  };
  const CraftingPanelLayout crafting =
      crafting_panel_layout(overlay_layout(static_cast<int>(w), static_cast<int>(h)).content);
  ASSERT_TRUE(xdo("key c"));
  std::this_thread::sleep_for(800ms);
  click(crafting.list.search);
  ASSERT_TRUE(xdo("type --delay 40 workbench"));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(shot("crafting"));
  click(crafting.craft_button);
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(xdo("key q"));  // the inventory tab, the workbench in it
  std::this_thread::sleep_for(800ms);
  EXPECT_TRUE(shot("inventory"));
  ASSERT_TRUE(xdo("key Escape"));  // closes the overlay
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(xdo("key Escape"));  // quits
  auto status = client.wait_exit(60s);
  ASSERT_TRUE(status.has_value()) << client.output();
  EXPECT_EQ(*status, 0) << client.output();

  // The local server saved the player on the way out: wood from the tree, and the workbench.
  const auto saved_player = [&] {
    return command_output("sqlite3 " + (client.root() / "world.db").string() +
                          " \"SELECT data_json FROM players WHERE username = 'tester'\"");
  };
  const std::string saved = saved_player();
  EXPECT_NE(saved.find("resource_wood"), std::string::npos) << saved << "\n" << client.output();
  const std::optional<int> bench_slot = slot_holding(saved, "furniture_workbench");
  ASSERT_TRUE(bench_slot && *bench_slot < 10) << "no workbench on the hotbar row: " << saved << "\n"
                                              << client.output();

  // Back in the same world: pick the workbench on the hotbar and place it beside the player.
  client.start({"--port", std::to_string(testing::free_port())});
  ASSERT_TRUE(client.wait_for_output("✅ Connected to server!", 120s)) << client.output();
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(xdo("search --sync --name MOREVANTH windowfocus --sync"));
  ASSERT_TRUE(xdo("key " + std::to_string((*bench_slot + 1) % 10)));
  std::this_thread::sleep_for(300ms);
  // A tile east of the feet, else west, else south.
  for (const auto& [ox, oy] : {std::pair{64.0F, 30.0F}, std::pair{-64.0F, 30.0F}, std::pair{0.0F, 94.0F}}) {
    const float x = static_cast<float>(w) / 2.0F + ox, y_down = static_cast<float>(h) / 2.0F + oy;
    click(ScreenRect{x, static_cast<float>(h) - y_down, 0.0F, 0.0F});
  }
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(shot("placed"));
  ASSERT_TRUE(xdo("key Escape"));
  status = client.wait_exit(60s);
  ASSERT_TRUE(status.has_value()) << client.output();
  EXPECT_EQ(*status, 0) << client.output();
  EXPECT_FALSE(slot_holding(saved_player(), "furniture_workbench")) << saved_player();
  const std::string placed = command_output("sqlite3 " + (client.root() / "world.db").string() +
                                            " \"SELECT count(*) FROM entities WHERE data_json LIKE "
                                            "'%furniture_workbench%'\"");
  EXPECT_EQ(placed.substr(0, 1), "1") << placed << "\n" << client.output();
}

}  // namespace
}  // namespace morevanth
