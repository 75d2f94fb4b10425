/*
 * Feeds server messages to a GameView as plain maps and checks what comes out: the changed state,
 * the requests to the server and the calls for effects, the last two caught by recorders in the
 * fixture. Tests about merging, order and budgets queue several messages with on_network_message
 * and then run a single drain, because messages that wait together are treated differently from
 * messages that arrive one by one. Time stands still unless a test moves the fixture's clock. Much
 * of the input is malformed on purpose, and the expected result is then a fallback value or an
 * unchanged state. The last test reads the message keys out of a source header and looks them up
 * in the shipped translations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include "client/services/i18n.h"
#include "view_fixture.h"

namespace morevanth::testing {
namespace {

// Builds one chunk as the server sends it. `corners` is left out altogether when nil, so a test
// can send a chunk without that field, while the walls default to an empty array.
Map chunk_payload(Value tiles, Value corners = Value(), Value walls = Value(Array{})) {
  Map p{{"tiles", std::move(tiles)}, {"floor_tiles", Array{}}, {"wall_tiles", std::move(walls)}};
  if (!corners.is_nil()) p.set("corners", std::move(corners));
  return p;
}

// A chunk's 16 x 16 tiles in one row-major array, all of the same value; tile (x, y) is at index y
// * 16 + x.
Array flat(int v) {
  return Array(256, Value(v));
}

TEST(GameViewWelcome, SetsIdentityAndAsksForTheWorldAroundThePlayerNearestFirst) {
  ViewFixture f;
  f.apply(welcome(1000.0, -600.0, "frozen_world"));
  const auto& s = f.s();
  EXPECT_EQ(s.player.x, 1000.0);
  EXPECT_EQ(s.player.y, -600.0);
  EXPECT_EQ(s.connection.world_seed, 42);
  EXPECT_EQ(s.connection.biome_id, "frozen_world");
  EXPECT_EQ(s.connection.layer_id, 0);
  EXPECT_EQ(s.player.health, 90.0);
  EXPECT_EQ(s.player.radiation, 5.0);
  // The value and its target both start at the welcome's figure.
  EXPECT_EQ(s.player.radiation_target, 5.0);
  EXPECT_EQ(f.effects.count("create_snow_emitter"), 1u);
  EXPECT_EQ(f.effects.count("preload_biome_terrain frozen_world"), 1u);
  ASSERT_EQ(f.requests.chunk_requests.size(), 1u);
  const auto& req = f.requests.chunk_requests[0];
  EXPECT_EQ(req.layer_id, 0);
  // The player stands in chunk (1, -2): that chunk comes first, and 6 x 4 around it are all there.
  ASSERT_FALSE(req.keys.empty());
  // Chunk numbers round down and not towards zero: y -600 lies in row -2, where cutting off the
  // fraction would give -1.
  EXPECT_EQ(req.keys.front(), "1,-2");
  EXPECT_EQ(req.keys.size(), 24u);
  // Starts below any squared distance, so the player's own chunk at distance 0 passes the first
  // comparison.
  std::int64_t last = -1;
  for (const std::string& k : req.keys) {
    const auto comma = k.find(',');
    // Offsets from chunk (1, -2), hence - 1 and + 2. Squared distances are enough to compare, and
    // chunks at equal distance may come in either order.
    const std::int64_t dx = std::stoll(k.substr(0, comma)) - 1, dy = std::stoll(k.substr(comma + 1)) + 2;
    EXPECT_GE(dx * dx + dy * dy, last) << k;
    last = dx * dx + dy * dy;
  }
}

// A biome id is taken only as a short lower-case name. A path, a capital letter, 65 characters or
// a number all give the default biome.
TEST(GameViewWelcome, UnsafeBiomeAndUnusableSpawnAreNotTaken) {
  struct Case {
    Value biome;
    const char* expected;
  };
  const Case cases[] = {{Value("../../etc"), "toxic_wasteland"},
                        {Value("Frozen"), "toxic_wasteland"},
                        {Value(std::string(65, 'a')), "toxic_wasteland"},
                        {Value(12), "toxic_wasteland"},
                        {Value("frozen_world"), "frozen_world"}};
  for (const Case& c : cases) {
    ViewFixture f;
    // Only x is unusable here, but the position is taken as a pair or not at all, so the valid y
    // of 5 is dropped too.
    Map w = welcome(std::numeric_limits<double>::quiet_NaN(), 5.0);
    w.set("biome_id", c.biome);
    f.apply(std::move(w));
    EXPECT_EQ(f.s().connection.biome_id, c.expected) << to_debug_string(c.biome);
    EXPECT_EQ(f.s().player.x, 0.0);
    EXPECT_EQ(f.s().player.y, 0.0);
  }
  // 1e300 is finite, so a check for NaN and infinity alone would let it through. The player stays
  // at the origin, and chunks are still requested for that place.
  ViewFixture far;
  far.apply(welcome(1e300, 0.0));
  EXPECT_EQ(far.s().player.x, 0.0);
  EXPECT_FALSE(far.requests.chunk_requests.empty());
}

// At the origin the player stands on a chunk corner, so the range is even on both sides: columns
// -3 to 2 and rows -2 to 1, which is 6 x 4 = 24 chunks.
TEST(GameViewChunks, NeededRangeAtTheOriginMatchesTheViewAndItsMargin) {
  ViewFixture f;
  std::set<std::pair<std::int64_t, std::int64_t>> got;
  for (const ChunkKey& k : f.view.needed_chunks()) got.insert({k.x, k.y});
  std::set<std::pair<std::int64_t, std::int64_t>> want;
  for (int x = -3; x <= 2; ++x) {
    for (int y = -2; y <= 1; ++y) want.insert({x, y});
  }
  EXPECT_EQ(got, want);
  // Zooming out shows more of the world, so more chunks are needed than the 24 at normal zoom.
  f.s().chunks.camera_zoom = 0.5;
  EXPECT_GT(f.view.needed_chunks().size(), 24u);
}

TEST(GameViewChunks, ChunkDataCases) {
  struct Case {
    const char* name;
    Map message;
    std::size_t loaded;
  };
  // Tiles may come as 16 rows of 16 or as one flat array of 256; both forms are accepted.
  Array nested;
  for (int y = 0; y < 16; ++y) nested.emplace_back(Array(16, Value(2)));
  Array ragged = nested;
  // Row 4 has one tile where 16 are expected. The chunk is still loaded and not refused.
  ragged[4] = Value(Array{1});
  std::vector<Case> cases;
  cases.push_back(
      {"nested",
       Map{{"type", "chunk_data"}, {"layer_id", 0}, {"chunks", Map{{"0,0", chunk_payload(nested)}}}}, 1});
  // There is no layer_id here, and the chunk is taken as one for the player's own layer. The
  // negative key checks that signs are read.
  cases.push_back(
      {"flat", Map{{"type", "chunk_data"}, {"chunks", Map{{"-1,-1", chunk_payload(flat(1))}}}}, 1});
  cases.push_back(
      {"ragged", Map{{"type", "chunk_data"}, {"chunks", Map{{"3,4", chunk_payload(ragged)}}}}, 1});
  cases.push_back(
      {"wrong layer",
       Map{{"type", "chunk_data"}, {"layer_id", 1}, {"chunks", Map{{"0,0", chunk_payload(flat(1))}}}}, 0});
  // Of the eight entries only "5,-5" is loaded. The others have letters for numbers, one or three
  // coordinates, a number too large for 64 bits, no tiles, a value that is no map, or a leading
  // space. One bad entry must not cost the rest of the message.
  cases.push_back({"bad keys and entries skipped, the rest kept",
                   Map{{"type", "chunk_data"},
                       {"chunks", Map{{"a,b", chunk_payload(flat(1))},
                                      {"1", chunk_payload(flat(1))},
                                      {"1,2,3", chunk_payload(flat(1))},
                                      {"99999999999999999999,0", chunk_payload(flat(1))},
                                      {"2,2", Map{{"corners", Array{}}}},
                                      {"3,3", Value(5)},
                                      {" 4,4", chunk_payload(flat(1))},
                                      {"5,-5", chunk_payload(flat(1))}}}},
                   1});
  cases.push_back({"chunks not a map", Map{{"type", "chunk_data"}, {"chunks", Array{1, 2}}}, 0});
  for (Case& c : cases) {
    ViewFixture f;
    // The welcome puts the player on layer 0, which is what makes the layer 1 case the wrong
    // layer.
    f.apply(welcome());
    f.apply(std::move(c.message));
    EXPECT_EQ(f.s().chunks.loaded_chunks.size(), c.loaded) << c.name;
    // Each newly loaded chunk is queued once for building its tiles, and a refused one must not
    // leave an entry behind.
    EXPECT_EQ(f.s().chunks.chunk_tile_build_queue.size(), c.loaded) << c.name;
  }
}

TEST(GameViewChunks, MixedLayerMergeNeverStoresUndergroundChunksAsSurface) {
  ViewFixture f;
  f.apply(welcome());
  // Chunk messages waiting in the same drain are merged into one before they are applied. Joining
  // two layers would file one layer's chunks under the other, so a message for a different layer
  // replaces what was waiting.
  f.view.on_network_message(
      Map{{"type", "chunk_data"}, {"layer_id", 0}, {"chunks", Map{{"0,0", chunk_payload(flat(1))}}}});
  f.view.on_network_message(
      Map{{"type", "chunk_data"}, {"layer_id", 1}, {"chunks", Map{{"1,0", chunk_payload(flat(1))}}}});
  f.view.drain_network_messages();
  // The later underground message replaced the surface one and was dropped on the surface.
  EXPECT_TRUE(f.s().chunks.loaded_chunks.empty());

  // On the same layer the two messages are joined chunk by chunk and the later data wins: 0,0 ends
  // with tile 2, and 1,0 is added.
  f.view.on_network_message(
      Map{{"type", "chunk_data"}, {"layer_id", 0}, {"chunks", Map{{"0,0", chunk_payload(flat(1))}}}});
  f.view.on_network_message(
      Map{{"type", "chunk_data"},
          {"layer_id", 0},
          {"chunks", Map{{"0,0", chunk_payload(flat(2))}, {"1,0", chunk_payload(flat(1))}}}});
  f.view.drain_network_messages();
  ASSERT_EQ(f.s().chunks.loaded_chunks.size(), 2u);
  EXPECT_EQ(f.s().chunks.loaded_chunks.at({0, 0, 0}).tile(0, 0), 2);
}

TEST(GameViewChunks, WallsMarkTheRoomMaskAndAFinishedBatchIsKept) {
  ViewFixture f;
  f.apply(welcome());
  Array walls(256, Value(0));
  // Index 17 is 1 * 16 + 1, so this wall is the one read back below as wall_tile(1, 1).
  walls[17] = Value(4);
  // Marks the chunk as already built before its data arrives. That is why the build queue stays
  // empty below, while a chunk without this mark would be queued.
  f.s().chunks.chunks_with_sprites.insert({0, 0, 0});
  f.apply(Map{{"type", "chunk_data"}, {"chunks", Map{{"0,0", chunk_payload(flat(1), Value(), walls)}}}});
  EXPECT_TRUE(f.s().world.world_has_walls);
  EXPECT_TRUE(f.s().world.room_mask_dirty);
  EXPECT_TRUE(f.s().chunks.chunk_tile_build_queue.empty());
  EXPECT_EQ(f.s().chunks.loaded_chunks.at({0, 0, 0}).wall_tile(1, 1), 4);
}

TEST(GameViewChunks, ManagementUnloadsFarChunksAndRequestsMissingOnes) {
  ViewFixture f;
  f.apply(welcome());
  f.apply(Map{{"type", "chunk_data"},
              {"chunks", Map{{"0,0", chunk_payload(flat(1))}, {"50,50", chunk_payload(flat(1))}}}});
  // The welcome has already asked for chunks, so its request is cleared before counting. The clock
  // then moves on by a second, past the 0.25 s that has to lie between two requests.
  f.requests.chunk_requests.clear();
  f.mono += 1.0;
  f.view.manage_chunks();
  EXPECT_TRUE(f.s().chunks.loaded_chunks.contains({0, 0, 0}));
  EXPECT_FALSE(f.s().chunks.loaded_chunks.contains({0, 50, 50}));
  // Unloading a chunk also releases what was built for it; the numbers in the call are layer, x
  // and y.
  EXPECT_EQ(f.effects.count("release_chunk_batch 0 50 50"), 1u);
  ASSERT_EQ(f.requests.chunk_requests.size(), 1u);
  EXPECT_EQ(f.requests.chunk_requests[0].keys.size(), 23u);  // 0,0 is held
  f.view.manage_chunks();                                    // within 0.25 s: nothing
  EXPECT_EQ(f.requests.chunk_requests.size(), 1u);
  // Without a connection nothing is requested, even though the waiting time is over again.
  f.requests.is_connected = false;
  f.mono += 1.0;
  f.view.manage_chunks();
  EXPECT_EQ(f.requests.chunk_requests.size(), 1u);
}

// Only the distance ahead within a 1440 minute day matters: it must be above 0 and below 720. From
// 1439 to 0 is (0 - 1439) folded to 1, so it is taken. From 360 to 359 is 1439 and counts as
// behind. -1079 folds to 361, one minute ahead of 360.
TEST(GameViewTime, TimeUpdateAcceptance) {
  struct Case {
    double clock;
    double received;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {360, 359, 360},         // behind: ignored
      {360, 361, 361},         // ahead: taken
      {1439, 0, 0},            // one minute ahead across midnight
      {360, 360, 360},         // the same time
      {360, 1080, 360},        // exactly half a day ahead counts as behind
      {360, 1079, 1079},       // just under half a day ahead
      {360, nan, 360},         // not a number
      {360, inf, 360},         // not finite
      {360, 1440 + 361, 361},  // folded into the day first
      {360, -1079, 361},       // a negative time folds too
  };
  for (const Case& c : cases) {
    ViewFixture f;
    f.s().player.game_time = c.clock;
    f.apply(Map{{"type", "time_update"}, {"game_time", c.received}});
    EXPECT_EQ(f.s().player.game_time, c.expected) << c.clock << " <- " << c.received;
  }
  // Text in place of a number leaves the clock at 360, the time it starts with.
  ViewFixture text;
  text.apply(Map{{"type", "time_update"}, {"game_time", "noon"}});
  EXPECT_EQ(text.s().player.game_time, 360.0);
}

// The snapshot carries its own time and wins over a time_update from the same drain, although the
// 500 would count as ahead of 400. Sent alone in the next drain, the same update is taken.
TEST(GameViewTime, TimeUpdateIsSkippedWhenAStateSnapshotCameInTheSameDrain) {
  ViewFixture f;
  f.apply(welcome());
  f.view.on_network_message(Map{{"type", "time_update"}, {"game_time", 500.0}});
  f.view.on_network_message(state_update(Array{player(7, 0, 0)}, 400.0));
  const DrainReport r = f.view.drain_network_messages();
  EXPECT_TRUE(r.state_applied);
  EXPECT_FALSE(r.time_applied);
  EXPECT_EQ(f.s().player.game_time, 400.0);
  f.view.on_network_message(Map{{"type", "time_update"}, {"game_time", 500.0}});
  EXPECT_TRUE(f.view.drain_network_messages().time_applied);
  EXPECT_EQ(f.s().player.game_time, 500.0);
}

// player_joined messages are not merged, so each counts against the limit. At most 800 are applied
// in one drain and the rest wait for the next: 900 leaves 100, 1500 leaves 700.
TEST(GameViewDrain, BudgetsAndBacklogLimits) {
  struct Case {
    std::size_t queued;
    std::size_t applied;
  };
  // The clock stands still, so only the message limits count.
  for (const Case c : {Case{150, 150}, Case{200, 200}, Case{201, 201}, Case{900, 800}, Case{1500, 800}}) {
    ViewFixture f;
    for (std::size_t i = 0; i < c.queued; ++i) f.view.on_network_message(Map{{"type", "player_joined"}});
    const DrainReport r = f.view.drain_network_messages();
    EXPECT_EQ(r.fifo_applied, c.applied) << c.queued;
    EXPECT_EQ(r.fifo_left, c.queued - c.applied) << c.queued;
  }
}

TEST(GameViewDrain, TimeBudgetStopsTheQueueButAtLeastOneMessageIsApplied) {
  RecordingViewEffects effects;
  // `t` and `effects` are declared before the view, which keeps references to both, so they
  // outlive it.
  double t = 0.0;
  GameViewDeps deps;
  deps.effects = &effects;
  // Each reading of the first clock moves it on by 3 ms, so the budget runs out after a few
  // messages without real waiting and on a machine of any speed.
  deps.clock = {[&] { return t += 0.003; }, [] { return 0.0; }};
  GameView view(std::move(deps));
  for (int i = 0; i < 10; ++i) view.on_network_message(Map{{"type", "player_joined"}});
  const DrainReport r = view.drain_network_messages();
  // The exact number depends on how often the drain reads the clock, so only the limits are
  // checked: some progress, but not the whole queue. The sum below shows that no message is lost.
  EXPECT_GE(r.fifo_applied, 1u);
  EXPECT_LT(r.fifo_applied, 10u);
  EXPECT_EQ(r.fifo_applied + r.fifo_left, 10u);
}

TEST(GameViewDrain, OrderIsChunksPlayersStateThenInventory) {
  ViewFixture f;
  f.apply(welcome());
  // The welcome causes effect calls of its own, which would otherwise come first in the order
  // checked below.
  f.effects.calls.clear();
  // The messages are queued nearly in reverse, inventory first and knowledge last, so the expected
  // order cannot come from the order of arrival.
  f.view.on_network_message(inventory_update(inventory_map({{0, stack("resource_wood", 1)}})));
  f.view.on_network_message(state_update(Array{player(7, 0, 0)}));
  f.view.on_network_message(Map{{"type", "chunk_data"}, {"chunks", Map{{"0,0", chunk_payload(flat(1))}}}});
  f.view.on_network_message(Map{{"type", "knowledge_update"}, {"item_id", "resource_wood"}});
  f.view.drain_network_messages();
  std::vector<std::string> order;
  for (const auto& c : f.effects.calls) {
    // These calls record the network traffic and have no place in the order being tested.
    if (c.starts_with("record_network")) continue;
    order.push_back(c);
  }
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "add_known_item resource_wood");  // the queue first
  EXPECT_EQ(order.back(), "set_inventory");                  // the inventory last
  EXPECT_EQ(f.s().chunks.loaded_chunks.size(), 1u);
}

TEST(GameViewChat, HostileServerTextIsShownPlainlyAndBounded) {
  ViewFixture f;
  f.table["chat.layer_switched"] = "Switched to layer {layer}";
  struct Case {
    Map message;
    std::string text;
    std::string username;
    std::string level;
  };
  // The first text looks like a format field with an enormous width and must come out as written.
  // With an unknown key a non-empty message is shown; with an empty one, the key itself. A known
  // key wins over the message. Control characters and the right-to-left override (E2 80 AE) are
  // removed, and a line break in a name becomes a space. Each invalid byte turns into one
  // replacement character (EF BF BD). A level that is unknown or not text becomes "info".
  std::vector<Case> cases;
  cases.push_back({Map{{"type", "chat"}, {"message", "{x:>999999999}"}, {"message_key", "no.such.key"}},
                   "{x:>999999999}", "Unknown", "info"});
  cases.push_back({Map{{"type", "chat"},
                       {"username", "a\x1b[31mb\nc"},
                       {"message", "x\x07y\xE2\x80\xAEz"},
                       {"level", "evil"}},
                   "xyz", "a[31mb c", "info"});
  cases.push_back({Map{{"type", "chat"},
                       {"message", "ignored"},
                       {"message_key", "chat.layer_switched"},
                       {"message_params", Map{{"layer", 1}}},
                       {"level", "success"}},
                   "Switched to layer 1", "Unknown", "success"});
  cases.push_back({Map{{"type", "chat"}, {"message", ""}, {"message_key", "no.such.key"}}, "no.such.key",
                   "Unknown", "info"});
  cases.push_back({Map{{"type", "chat"}, {"message", "\xff\xfe"}, {"level", 3}}, "\xEF\xBF\xBD\xEF\xBF\xBD",
                   "Unknown", "info"});
  // The cases share one view and its chat grows, so each looks at the newest line.
  for (Case& c : cases) {
    f.apply(std::move(c.message));
    const ChatLine& line = f.s().chat.messages.back();
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.username, c.username);
    EXPECT_EQ(line.level, c.level);
    // These messages carry no timestamp, so the line gets the client's own wall clock time.
    EXPECT_EQ(line.timestamp, f.wall);
  }
  f.apply(Map{{"type", "chat"}, {"message", std::string(100000, 'x')}, {"timestamp", 5.0}});
  EXPECT_EQ(f.s().chat.messages.back().text.size(), MAX_CHAT_TEXT_BYTES);
  EXPECT_EQ(f.s().chat.messages.back().timestamp, 5.0);
  // The chat keeps the newest 50 lines. After 70 more the oldest ones are gone, so it holds 20 to
  // 69.
  for (int i = 0; i < 70; ++i) f.apply(Map{{"type", "chat"}, {"message", std::to_string(i)}});
  ASSERT_EQ(f.s().chat.messages.size(), 50u);
  EXPECT_EQ(f.s().chat.messages.front().text, "20");
  EXPECT_EQ(f.s().chat.messages.back().text, "69");
}

TEST(GameViewMessages, CraftResultLines) {
  ViewFixture f;
  f.table["items.tool_scrap_drill.name"] = "Scrap Drill";
  f.table["crafting.missing_station"] = "Needs {station}";
  f.table["ui.crafting.station.workbench"] = "Workbench";
  f.apply(Map{{"type", "craft_result"}, {"ok", true}, {"item_id", "tool_scrap_drill"}, {"quantity", 2}});
  // An item without a translated name is shown by its id, and the braces in it are not read as a
  // placeholder. The missing quantity counts as 1.
  f.apply(Map{{"type", "craft_result"}, {"ok", true}, {"item_id", "../x{y}"}});
  // The server sends the parameter as station_id. The client looks up that station's name and puts
  // it in for {station}, so the player reads "Workbench" and not the id.
  f.apply(Map{{"type", "craft_result"},
              {"ok", false},
              {"message_key", "crafting.missing_station"},
              {"message_params", Map{{"station_id", "workbench"}}}});
  // A refusal without a key still has to tell the player something, hence the general text.
  f.apply(Map{{"type", "craft_result"}, {"ok", false}});
  const auto& m = f.s().chat.messages;
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].text, "Crafted: Scrap Drill x2");
  EXPECT_EQ(m[0].level, "success");
  EXPECT_EQ(m[0].username, "SYSTEM");
  EXPECT_EQ(m[1].text, "Crafted: ../x{y} x1");
  EXPECT_EQ(m[2].text, "Needs Workbench");
  EXPECT_EQ(m[2].level, "warning");
  EXPECT_EQ(m[3].text, "Crafting failed");
}

TEST(GameViewMessages, DeathRespawnAndSmallMessages) {
  ViewFixture f;
  f.apply(welcome());
  // Gives the player some speed, so that the stop on death shows. The server is told as well, with
  // a single move of zero.
  f.s().player.vx = 100.0;
  f.apply(Map{{"type", "player_death"}, {"deaths", 3}, {"total_playtime_seconds", 12.5}});
  EXPECT_TRUE(f.s().player.is_dead);
  EXPECT_EQ(f.s().player.deaths, 3);
  EXPECT_EQ(f.s().player.total_playtime_seconds, 12.5);
  EXPECT_EQ(f.s().player.vx, 0.0);
  ASSERT_EQ(f.requests.moves.size(), 1u);
  EXPECT_EQ(f.requests.moves[0], (std::pair{0.0, 0.0}));
  EXPECT_EQ(f.effects.count("play_local_action custom-death true"), 1u);
  EXPECT_EQ(f.effects.count("play_death_sound"), 1u);
  EXPECT_EQ(f.effects.count("close_overlay"), 1u);

  // The respawn itself counts even when its position does not: the player is alive again, and
  // because y is infinite the usable x is not taken either.
  f.apply(Map{{"type", "player_respawn"}, {"x", 64.0}, {"y", std::numeric_limits<double>::infinity()}});
  EXPECT_FALSE(f.s().player.is_dead);
  EXPECT_EQ(f.s().player.x, 0.0);  // an unusable position is not taken
  f.apply(Map{{"type", "player_respawn"}, {"x", 64.0}, {"y", -32}});
  EXPECT_EQ(f.s().player.x, 64.0);
  EXPECT_EQ(f.s().player.y, -32.0);
  // Both respawns ended the death animation, the one with the unusable position too.
  EXPECT_EQ(f.effects.count("stop_local_action"), 2u);

  f.apply(Map{{"type", "player_left"}, {"player_id", 9}});
  // 7 is the local player's id from the welcome, so this message must not remove anything.
  f.apply(Map{{"type", "player_left"}, {"player_id", 7}});  // never the local player
  EXPECT_EQ(f.effects.with_prefix("remove_remote_visuals"),
            (std::vector<std::string>{"remove_remote_visuals 9"}));

  // Food has an icon of its own, while water shows the general health_gain one. A zero amount or
  // an empty vital adds no pop-up, so four messages leave two.
  f.apply(Map{{"type", "consume_effect"}, {"vital", "food"}, {"amount", 10}});
  f.apply(Map{{"type", "consume_effect"}, {"vital", "water"}, {"amount", 5}});
  f.apply(Map{{"type", "consume_effect"}, {"vital", "food"}, {"amount", 0}});
  f.apply(Map{{"type", "consume_effect"}, {"vital", ""}, {"amount", 3}});
  ASSERT_EQ(f.s().feedback.vitals_popups.size(), 2u);
  EXPECT_EQ(f.s().feedback.vitals_popups[0].icon, "food");
  EXPECT_EQ(f.s().feedback.vitals_popups[1].icon, "health_gain");

  // The list is kept sorted and free of duplicates: the second "a_item", the path and the number
  // are dropped.
  f.apply(Map{{"type", "knowledge_state"}, {"items", Array{"b_item", "a_item", "../bad", 5, "a_item"}}});
  EXPECT_EQ(f.s().known_items, (std::vector<std::string>{"a_item", "b_item"}));
  // A new item goes to its sorted place and not to the end. "ab_item" follows "a_item" because the
  // underscore sorts before the letter b.
  f.apply(Map{{"type", "knowledge_update"}, {"item_id", "ab_item"}});
  EXPECT_EQ(f.s().known_items, (std::vector<std::string>{"a_item", "ab_item", "b_item"}));

  f.apply(Map{{"type", "furniture_state"}, {"entity_id", 12}, {"furniture_id", "chest"}, {"state", Map{}}});
  // The state here is no map, so the message is ignored and the count stays at one call.
  f.apply(Map{{"type", "furniture_state"}, {"entity_id", 12}, {"state", 3}});
  EXPECT_EQ(f.effects.count("apply_furniture_state 12 chest"), 1u);
}

// The refusal may come without a welcome before it. The key is kept in the connection state, and
// its text also goes to the chat as an error.
TEST(GameViewMessages, LoginRefusedIsShownWithItsReason) {
  ViewFixture f;
  f.table["login.name_claimed"] = "That name is taken";
  f.apply(Map{{"type", "login_refused"}, {"message_key", "login.name_claimed"}});
  EXPECT_EQ(f.s().connection.login_refused_key, "login.name_claimed");
  EXPECT_EQ(f.s().chat.messages.back().text, "That name is taken");
  EXPECT_EQ(f.s().chat.messages.back().level, "error");
}

// Every key the server may send in `message_key` (the list the server's code
// names them from) has a text in both shipped languages: otherwise a player
// reads the bare key.
TEST(GameViewMessages, EveryServerMessageKeyHasATextInBothShippedLanguages) {
  std::ifstream in(std::filesystem::path(MOREVANTH_SOURCE_DIR) / "shared" / "messages.h");
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  // The keys are cut out of the header's source text between these two markers, so the namespace's
  // opening line and closing comment there must keep exactly this form. A header that cannot be
  // opened reads as empty and fails the checks below.
  const auto begin = source.find("namespace tr {");
  const auto end = source.find("}  // namespace tr");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string block = source.substr(begin, end - begin);
  // Takes the quoted value after an equals sign if it consists of lower-case letters, underscores
  // and dots. The key is the bracketed part, which is match 1 in the loop.
  const std::regex key_pattern(R"re(=\s*"([a-z_.]+)")re");
  std::vector<std::string> keys;
  for (auto it = std::sregex_iterator(block.begin(), block.end(), key_pattern); it != std::sregex_iterator();
       ++it) {
    keys.push_back((*it)[1]);
  }
  // Guards against a pattern or a block that matches too little: with an empty list the loops
  // below would pass without checking a key.
  ASSERT_GE(keys.size(), 20u);
  const std::filesystem::path base = std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets" / "i18n";
  for (const char* language : {"en", "cs"}) {
    // The third argument is a callback that does nothing; a missing text is reported through has()
    // below.
    const I18n table(base, language, [](std::string_view) {});
    for (const std::string& key : keys) EXPECT_TRUE(table.has(key)) << language << ": " << key;
    EXPECT_TRUE(table.has("login.refused")) << language << ": the client's own fallback";
  }
}

}  // namespace
}  // namespace morevanth::testing
