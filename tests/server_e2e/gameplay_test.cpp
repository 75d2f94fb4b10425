// The gameplay rules through the real server program, as clients see them:
// death, harvesting, crafting at a station, building and drilling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "server/database/database.h"
#include "server/world/world_generator.h"
#include "shared/constants.h"
#include "shared/seed.h"
#include "support/server_process.h"
#include "support/test_client.h"
#include "tools/playthrough/bot.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using bot::Bot;
using testing::ServerProcess;
using testing::TempDir;
using testing::TestClient;

// A world whose spawn lies on land with open caves below it.
constexpr const char* SEED_TEXT = "play3";

Map chat(const std::string& text) {
  return Map{{"type", "chat"}, {"message", text}};
}

Map chunk_request(const std::string& key) {
  return Map{{"type", "chunk_request"}, {"chunks", Array{Value(key)}}, {"layer_id", 0}};
}

// Items for setting a scene up; the command answers once they are in.
void give(Bot& b, const std::string& item_id, int quantity) {
  // Remembering the old count makes the check exact: with 3 held and 10 given, 13 must be reached
  // within 100 waits of 50 ms, and a surplus fails as well.
  const long long before = b.count(item_id);
  b.send(chat("/give " + item_id + " " + std::to_string(quantity)));
  for (int i = 0; i < 100 && b.count(item_id) < before + quantity; ++i) b.pump(50ms);
  ASSERT_EQ(b.count(item_id), before + quantity) << item_id;
}

// Each case gets a server process and a fresh world of its own, built from the same seed, so the
// terrain is the same every time and nothing one case builds or drills is seen by the next.
class Gameplay : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(dir_.path());
    ASSERT_TRUE(server_->start({"--new-world", "--seed", SEED_TEXT})) << server_->log();
  }
  void TearDown() override {
    if (server_->alive()) {
      EXPECT_EQ(server_->stop(), 0) << server_->log();
    }
  }

  // Declared before the server so that it is destroyed after it; the server works in this
  // directory.
  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
};

// Does without the fixture because the world file has to be written before the server starts.
TEST(GameplayProgram, DeadPlayersChatIsDroppedWhileTheirChunkRequestIsServed) {
  TempDir dir;
  {
    // A saved player on the brink: one health point and an empty stomach.
    Database db((dir.path() / "world.db").string());
    db.connect();
    db.save_world_metadata(seed_from_string(SEED_TEXT));
    db.save_player(1, "Starving", 0, 0.0, 0.0,
                   Map{{"health", 1.0}, {"hunger", 0.0}, {"starter_tools_given", true}});
    db.save_all();
    db.close();
  }
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start()) << server.log();
  TestClient watcher(server.port());
  ASSERT_TRUE(watcher.login("Watcher"));
  TestClient ghost(server.port());
  auto welcome = ghost.login("Starving");
  ASSERT_TRUE(welcome) << server.log();
  EXPECT_LE(welcome->get_number("health"), 1.0);
  EXPECT_EQ(welcome->get_number("hunger"), 0.0);

  auto death = ghost.wait_for("player_death", 15s);
  ASSERT_TRUE(death) << server.log();
  EXPECT_EQ(death->get_int("deaths"), 1);

  ghost.send(chat("boo from beyond"));
  ghost.send(chunk_request("0,0"));
  auto chunks = ghost.wait_for("chunk_data", 15s);
  ASSERT_TRUE(chunks);
  ASSERT_NE(chunks->get_map("chunks"), nullptr);
  EXPECT_NE(chunks->get_map("chunks")->get_map("0,0"), nullptr);

  // The ghost's messages are handled in order, so its chat line is behind us;
  // a living player's line now reaches the watcher, and nothing before it did.
  watcher.send(chat("still here"));
  bool ghost_heard = false;
  std::optional<Map> own_line;
  // Lines other than the two looked for are passed over; 20 waits of half a second bound the
  // search to about 10 seconds.
  for (int i = 0; i < 20 && !own_line; ++i) {
    auto line = watcher.wait_for("chat", 500ms);
    if (!line) continue;
    if (line->get_str("message") == "boo from beyond") ghost_heard = true;
    if (line->get_str("message") == "still here") own_line = line;
  }
  ASSERT_TRUE(own_line);
  EXPECT_FALSE(ghost_heard);

  // Back among the living, the same player is heard again.
  ghost.send(Map{{"type", "respawn"}});
  ASSERT_TRUE(ghost.wait_for("player_respawn", 10s));
  ghost.send(chat("I'm back"));
  EXPECT_TRUE(watcher.wait_for("chat", 10s, [](const Map& m) { return m.get_str("message") == "I'm back"; }));
  EXPECT_EQ(server.stop(), 0);
}

TEST_F(Gameplay, HarvestingATreeWithTheAxeBringsWoodAndItsDiscovery) {
  TestClient c(server_->port());
  Bot b(c);
  ASSERT_TRUE(b.join("Lumberjack")) << server_->log();
  // Wood must be unknown at first, or the knowledge update at the end could not be a discovery.
  EXPECT_EQ(b.knowledge().count("resource_wood"), 0u);
  // The nearest tree the bot can walk to (one behind water is skipped).
  bool felled = false;
  std::set<std::int64_t> tried;
  for (int i = 0; i < 60 && !felled; ++i) {
    b.pump(100ms);
    if (i == 10) b.request_chunks_around(3);
    for (const bot::SeenEntity* tree : b.map().resources("tree", 0, b.x(), b.y())) {
      // insert() succeeds only for an id not tried before, so each pass goes to a new tree. The
      // loop is left after that one try, because the list was made before the bot walked.
      if (tried.insert(tree->id).second) {
        felled = b.harvest(tree->id, "tool_scrap_axe", 40.0);
        break;
      }
    }
    if (tried.size() >= 3) break;
  }
  ASSERT_TRUE(felled) << "no reachable tree near the spawn point\n" << server_->log();
  for (int i = 0; i < 40 && b.count("resource_wood") == 0; ++i) b.pump(50ms);
  // A tree yields 4 to 8 wood.
  EXPECT_GE(b.count("resource_wood"), 4);
  EXPECT_LE(b.count("resource_wood"), 8);
  for (int i = 0; i < 20 && b.knowledge_updates().empty(); ++i) b.pump(50ms);
  EXPECT_NE(std::find(b.knowledge_updates().begin(), b.knowledge_updates().end(), "resource_wood"),
            b.knowledge_updates().end());
}

TEST_F(Gameplay, CraftingNeedsTheWorkbenchForStationRecipes) {
  TestClient c(server_->port());
  Bot b(c);
  ASSERT_TRUE(b.join("Smith")) << server_->log();
  // Enough for both recipes: the workbench takes 10 wood, 4 sheet metal and 4 fasteners, and the
  // smelter then uses up the 20 stone and both pipes.
  give(b, "resource_wood", 10);
  give(b, "resource_rusty_sheet_metal", 8);
  give(b, "resource_fasteners", 4);
  give(b, "resource_stone", 20);
  give(b, "resource_old_pipe", 2);

  auto refused = b.craft("scrap_smelter");
  ASSERT_TRUE(refused);
  // The default of true makes a reply without an ok field fail here instead of passing as a
  // refusal.
  EXPECT_FALSE(refused->get_bool("ok", true));
  EXPECT_EQ(refused->get_str("message_key"), "crafting.missing_station");
  ASSERT_NE(refused->get_map("message_params"), nullptr);
  EXPECT_EQ(refused->get_map("message_params")->get_str("station_id"), "workbench");
  EXPECT_EQ(b.count("resource_stone"), 20);

  auto unknown = b.craft("no_such_recipe");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->get_str("message_key"), "crafting.unknown_recipe");

  auto bench = b.craft("workbench");
  ASSERT_TRUE(bench);
  ASSERT_TRUE(bench->get_bool("ok"));
  EXPECT_EQ(bench->get_str("item_id"), "furniture_workbench");
  EXPECT_EQ(bench->get_int("quantity"), 1);
  for (int i = 0; i < 40 && b.count("furniture_workbench") == 0; ++i) b.pump(50ms);
  EXPECT_EQ(b.count("furniture_workbench"), 1);
  EXPECT_EQ(b.count("resource_wood"), 0);
  EXPECT_EQ(b.count("resource_rusty_sheet_metal"), 4);
  EXPECT_EQ(b.count("resource_fasteners"), 0);

  ASSERT_TRUE(b.place_furniture("furniture_workbench")) << server_->log();
  // The smelter is tried only once the item has left the inventory, which is the sign that the
  // bench was placed.
  for (int i = 0; i < 40 && b.count("furniture_workbench") != 0; ++i) b.pump(50ms);
  EXPECT_EQ(b.count("furniture_workbench"), 0);

  auto smelter = b.craft("scrap_smelter");
  ASSERT_TRUE(smelter);
  ASSERT_TRUE(smelter->get_bool("ok")) << smelter->get_str("message_key");
  for (int i = 0; i < 40 && b.count("furniture_smelter") == 0; ++i) b.pump(50ms);
  EXPECT_EQ(b.count("furniture_smelter"), 1);
  EXPECT_EQ(b.count("resource_stone"), 0);
  EXPECT_EQ(b.count("resource_old_pipe"), 0);
}

// The wall value of a tile in a chunk_data message, or nothing when the message
// does not carry that tile's chunk.
std::optional<int> wall_in(const Map& chunk_data, const bot::Tile& t) {
  // Rounds down, since integer division would round towards zero: tile -1 belongs to chunk -1, not
  // 0. Its place in the chunk is then -1 + CHUNK_SIZE, the last column.
  const std::int64_t cx = static_cast<std::int64_t>(std::floor(static_cast<double>(t.x) / CHUNK_SIZE));
  const std::int64_t cy = static_cast<std::int64_t>(std::floor(static_cast<double>(t.y) / CHUNK_SIZE));
  const Map* chunks = chunk_data.get_map("chunks");
  const Map* payload = chunks ? chunks->get_map(std::to_string(cx) + "," + std::to_string(cy)) : nullptr;
  if (payload == nullptr) return std::nullopt;
  const Array* rows = payload->get_array("wall_tiles");
  // No rows means a chunk without walls, so 0 is an answer about the tile, while nothing means
  // that the message says nothing about it.
  if (rows == nullptr || rows->empty()) return 0;
  const Array* row = (*rows)[static_cast<std::size_t>(t.y - cy * CHUNK_SIZE)].as_array();
  return static_cast<int>((*row)[static_cast<std::size_t>(t.x - cx * CHUNK_SIZE)].as_int().value_or(-1));
}

TEST_F(Gameplay, APlacedWallReachesEveryPlayerOnTheLayerAndNoOneElse) {
  TestClient ca(server_->port());
  Bot builder(ca);
  ASSERT_TRUE(builder.join("Builder")) << server_->log();
  TestClient neighbour(server_->port());
  ASSERT_TRUE(neighbour.login("Neighbour"));
  TestClient mole(server_->port());
  ASSERT_TRUE(mole.login("Mole"));
  mole.send(chat("/layer 1"));
  // Player id 0 marks the server's own lines; the default of -1 keeps a message without an id from
  // looking like one.
  auto switched = mole.wait_for("chat", 15s, [](const Map& m) { return m.get_int("player_id", -1) == 0; });
  ASSERT_TRUE(switched);
  // The mole must be on the other layer before the wall goes up, or it would be a rightful
  // receiver.
  ASSERT_EQ(switched->get_str("message_key"), "chat.layer_switched");
  give(builder, "building_brick_wall", 1);

  // A free tile two tiles east of the builder's feet.
  const bot::Tile feet = bot::tile_of(builder.x(), builder.feet_y());
  std::optional<bot::Tile> target;
  // Tries up to five tiles in that column, from two rows on one side of the feet to two on the
  // other, and takes the first that can be stood on.
  for (int dy = -2; dy <= 2 && !target; ++dy) {
    const bot::Tile t{feet.x + 2, feet.y + dy};
    if (builder.map().standable(0, t)) target = t;
  }
  ASSERT_TRUE(target);
  const auto [wx, wy] = bot::tile_centre(*target);
  builder.send(Map{{"type", "place_tile"},
                   {"world_x", wx},
                   {"world_y", wy},
                   {"tile_type", "wall"},
                   {"item_id", "building_brick_wall"}});
  // A message without the target's chunk yields nothing, which counts as no wall here, so the wait
  // goes on to the next message.
  auto has_wall = [&](const Map& m) { return wall_in(m, *target).value_or(0) == 1; };
  EXPECT_TRUE(builder.wait_for("chunk_data", 10s, has_wall));
  EXPECT_TRUE(neighbour.wait_for("chunk_data", 10s, has_wall));
  // Other chunks may reach the mole; what must not come is a message that carries the target's
  // chunk, whatever its wall value.
  for (const Map& m : mole.collect("chunk_data", 1500ms)) {
    EXPECT_FALSE(wall_in(m, *target).has_value()) << "the other layer was sent the chunk";
  }
  for (int i = 0; i < 40 && builder.count("building_brick_wall") != 0; ++i) builder.pump(50ms);
  EXPECT_EQ(builder.count("building_brick_wall"), 0);
}

TEST_F(Gameplay, DrillingAHoleLeadsDownAndItsLadderBackUp) {
  TestClient c(server_->port());
  Bot b(c);
  ASSERT_TRUE(b.join("Driller")) << server_->log();
  ASSERT_GT(b.count("tool_scrap_drill"), 0);

  // Choose a spot whose caves below are open all around, as the break-through
  // test demands, from the same generator the server runs.
  WorldGenerator caves(seed_from_string(SEED_TEXT));
  // Samples a grid of 9 by 9 points, 25 apart and reaching 100 to each side, and turns the spot
  // down at the first one that is not cave floor. Ore closer than 140 also rules it out, which is
  // nearly the distance to the square's corners, about 141.
  auto open_below = [&](double x, double y) {
    for (double sx = -100.0; sx <= 100.0; sx += 25.0) {
      for (double sy = -100.0; sy <= 100.0; sy += 25.0) {
        const bot::Tile t = bot::tile_of(x + sx, y + sy);
        const int cx = static_cast<int>(std::floor(static_cast<double>(t.x) / CHUNK_SIZE));
        const int cy = static_cast<int>(std::floor(static_cast<double>(t.y) / CHUNK_SIZE));
        auto chunk = caves.generate_chunk(cx, cy, 1);
        if (chunk->tiles[t.y - cy * CHUNK_SIZE][t.x - cx * CHUNK_SIZE] != WorldGenerator::UNDERGROUND_FLOOR) {
          return false;
        }
        for (const auto& ore : chunk->entities) {
          if (std::hypot(ore.x - x, ore.y - y) < 140.0) return false;
        }
      }
    }
    return true;
  };
  auto hole = b.mark_hole(open_below);
  ASSERT_TRUE(hole) << server_->log();
  const bot::SeenEntity* marked = b.map().entity(*hole);
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->snapshot.get_int("frame"), 1);
  // Copied now, because the map is updated as the bot works and travels, and the hole's place is
  // compared against until the end.
  const double hx = marked->x;
  const double hy = marked->y;

  auto outcome = b.drill(*hole, 60.0);
  ASSERT_TRUE(outcome) << server_->log();
  ASSERT_EQ(*outcome, "chat.dig_success");
  // The dig reply and the changed entity can arrive apart. The entity is looked up afresh on each
  // pass instead of using the earlier pointer.
  for (int i = 0; i < 40 && !b.map().entity(*hole)->snapshot.get_bool("trough"); ++i) b.pump(50ms);
  EXPECT_TRUE(b.map().entity(*hole)->snapshot.get_bool("trough"));
  EXPECT_EQ(b.map().entity(*hole)->snapshot.get_int("frame"), 8);

  // The offset turns the hole's y into the y of a player whose feet are on it; the same sum is
  // used to check the arrival below.
  ASSERT_TRUE(b.walk_near(hx, hy + PLAYER_FEET_OFFSET_Y, 20.0, 20.0));
  ASSERT_TRUE(b.use_hole(*hole, 15.0)) << server_->log();
  EXPECT_EQ(b.layer(), 1);
  EXPECT_NEAR(b.x(), hx, 1.0);
  EXPECT_NEAR(b.y(), hy + PLAYER_FEET_OFFSET_Y, 1.0);

  // The ladder below stands where the hole is.
  std::optional<std::int64_t> ladder;
  for (int i = 0; i < 40 && !ladder; ++i) {
    b.pump(50ms);
    for (const auto& [id, e] : b.map().entities()) {
      // The hole above has the same type and position, so the layer is what tells the ladder from
      // it.
      if (e.type == ENTITY_TYPES::HOLE && e.layer_id == 1 && std::hypot(e.x - hx, e.y - hy) < 1.0)
        ladder = id;
    }
  }
  ASSERT_TRUE(ladder);
  ASSERT_TRUE(b.use_hole(*ladder, 15.0)) << server_->log();
  EXPECT_EQ(b.layer(), 0);
  EXPECT_NEAR(b.x(), hx, 1.0);
}

TEST_F(Gameplay, PlaythroughProgramHarvestsItsFirstWood) {
  // The short stage of the play-through program; the whole run to an iron
  // ingot takes minutes and is started by hand.
  const std::string command = std::string(MOREVANTH_BINARY_DIR) + "/bin/playthrough --port " +
                              std::to_string(server_->port()) + " --until wood --budget 90 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  // Output is read to its end first: pclose() closes the pipe, and a program still writing would
  // then be hit by SIGPIPE.
  std::string text;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
  // pclose() gives a wait status, not an exit code, so it is taken apart below; a program killed
  // by a signal fails even though it has no exit code.
  const int status = ::pclose(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text << server_->log();
  EXPECT_NE(text.find("REACHED 'wood'"), std::string::npos) << text;
}

}  // namespace
}  // namespace morevanth
