// The real server program on loopback, spoken to by test clients.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "support/server_process.h"
#include "support/test_client.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using testing::ServerProcess;
using testing::TempDir;
using testing::TestClient;

// Reduces an inventory message to its distinct item ids. Slots and amounts are dropped, so two
// stacks of the same item count once. A missing "inventory" or "items" map gives an empty set
// rather than a failure, which lets wait predicates call this on whatever update arrives.
std::set<std::string> item_ids(const Map& inventory_update) {
  std::set<std::string> ids;
  const Map* inv = inventory_update.get_map("inventory");
  if (inv == nullptr) return ids;
  if (const Map* items = inv->get_map("items")) {
    for (const auto& [slot, stack] : *items) {
      if (const Map* s = stack.as_map()) ids.insert(s->get_str("item_id"));
    }
  }
  return ids;
}

// The keys go out exactly as given, with no check of their form, so a test can mix malformed ones
// in with good ones.
Map chunk_request(std::vector<std::string> keys, int layer = 0) {
  Array arr;
  for (auto& k : keys) arr.emplace_back(k);
  return Map{{"type", "chunk_request"}, {"chunks", std::move(arr)}, {"layer_id", layer}};
}

// Binds the UDP channel, then walks east with `moves` moves 20 ms apart (sequence 10 on).
void bind_and_walk_east(TestClient& c, int moves) {
  c.udp_hello();
  // Reads at most 20 times and discards other datagrams on the way. A missing welcome is not
  // reported here; the callers notice it when their own snapshots fail to show up.
  for (int i = 0; i < 20; ++i) {
    if (auto m = c.udp().receive(); m && m->get_str("type") == "udp_welcome") break;
  }
  for (int i = 0; i < moves; ++i) {
    // Sequences rise with each move: 15 moves use 10 to 24. A caller's later stop must carry a
    // higher number, which is why the tests use 100.
    c.udp_move(200.0, 0.0, 10 + i);
    std::this_thread::sleep_for(20ms);
  }
}

// Gives each test its own server process, running a new world with a fixed seed in its own
// temporary directory. The check at the end that the server stops with status 0 makes an unclean
// shutdown fail the test that caused it.
class ServerSession : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(dir_.path());
    ASSERT_TRUE(server_->start({"--new-world", "--seed", "abc"})) << server_->log();
  }
  void TearDown() override {
    // This also runs when SetUp failed, so a server that never came up, or has already exited,
    // must not be stopped again.
    if (server_->alive()) {
      EXPECT_EQ(server_->stop(), 0) << server_->log();
    }
  }

  // Declared before server_ so that it is destroyed after it: the process object goes first, then
  // the directory the server was working in.
  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(ServerSession, LoginSequenceStarterToolsAndKnowledge) {
  TestClient c(server_->port());
  auto welcome = c.login("Ann");
  ASSERT_TRUE(welcome) << server_->log();
  // The number that the text seed "abc" from SetUp turns into. NewWorldWithSeedTextAndBusyPort
  // looks for the same one in the server's log.
  EXPECT_EQ(welcome->get_int("world_seed"), 685866866);
  // regex_match has to cover the whole string, so a longer token or one with uppercase digits
  // fails too.
  EXPECT_TRUE(std::regex_match(welcome->get_str("udp_token"), std::regex("[0-9a-f]{32}")));
  EXPECT_EQ(welcome->get_int("udp_port"), server_->udp_port());
  auto inv = c.wait_for("inventory_update");
  ASSERT_TRUE(inv);
  // Compares whole sets, so an extra starter item fails just as a missing one does.
  EXPECT_EQ(item_ids(*inv),
            (std::set<std::string>{"tool_scrap_axe", "tool_scrap_pickaxe", "tool_scrap_drill"}));
  auto knowledge = c.wait_for("knowledge_state");
  ASSERT_TRUE(knowledge);
  EXPECT_NE(knowledge->get_array("items"), nullptr);
}

TEST_F(ServerSession, UdpHelloBindsOnceAndMovesComeBackAcknowledged) {
  TestClient c(server_->port());
  ASSERT_TRUE(c.login("Walker"));
  for (int i = 0; i < 5; ++i) c.udp_hello();
  int welcomes = 0;
  // Five hellos must bring five welcomes, so a repeated hello is answered as well. The limit of 40
  // reads leaves room for players_update datagrams arriving in between.
  for (int i = 0; i < 40 && welcomes < 5; ++i) {
    if (auto m = c.udp().receive(); m && m->get_str("type") == "udp_welcome") ++welcomes;
  }
  EXPECT_EQ(welcomes, 5);

  // A move over TCP is ignored.
  c.send(Map{{"type", "move"}, {"vx", 200.0}, {"vy", 0.0}});
  auto still = c.wait_for("state_update", 5s);
  ASSERT_TRUE(still);

  // Over UDP the player walks east and the snapshot acknowledges the sequence.
  std::optional<Map> own;
  for (int i = 0; i < 60 && !own; ++i) {
    // Sent again on each pass with the same sequence, so one lost datagram does not sink the test,
    // and the acknowledgement to look for stays 42.
    c.udp_move(200.0, 0.0, 42);
    if (auto m = c.udp().receive(); m && m->get_str("type") == "players_update") {
      for (const auto& p : *m->get_array("players")) {
        const Map* snap = p.as_map();
        // The default of -1 keeps a snapshot without move_ack from matching. The position is
        // tested along with it because the acknowledgement can arrive before the player has got
        // past x = 5.
        if (snap && snap->get_int("id") == c.player_id() && snap->get_int("move_ack", -1) == 42 &&
            snap->get_number("x") > 5.0) {
          own = *snap;
        }
      }
    }
  }
  ASSERT_TRUE(own) << server_->log();
  EXPECT_TRUE(own->contains("move_age_ms"));
}

TEST_F(ServerSession, AStopsFinalPositionGoesOutTwiceInCaseOneDatagramIsLost) {
  TestClient c(server_->port());
  ASSERT_TRUE(c.login("Stopper"));
  bind_and_walk_east(c, 15);
  c.udp_move(0.0, 0.0, 100);
  // Every datagram that reports the player standing after the stop, within a
  // time well short of the half-second forced resend of an unchanged list.
  std::vector<Map> standing;
  const auto until = std::chrono::steady_clock::now() + 350ms;
  while (std::chrono::steady_clock::now() < until) {
    auto m = c.udp().receive();
    if (!m || m->get_str("type") != "players_update") continue;
    for (const auto& p : *m->get_array("players")) {
      const Map* snap = p.as_map();
      // Sequence 100 separates the stop from the walk's 10 to 24. The default of 1.0 for vx means
      // a snapshot lacking the field does not pass for a standing one.
      if (snap && snap->get_int("id") == c.player_id() && snap->get_int("move_ack", -1) == 100 &&
          snap->get_number("vx", 1.0) == 0.0) {
        standing.push_back(*snap);
      }
    }
  }
  ASSERT_GE(standing.size(), 2u) << server_->log();
  // Shows that the walk really happened; a player who never left the spawn point would also stand
  // still and report equal positions.
  EXPECT_GT(standing.front().get_number("x"), 5.0);
  // Exact equality is intended: both datagrams must carry the same final position, so a client
  // that loses one still settles at the right place.
  EXPECT_EQ(standing.front().get_number("x"), standing.back().get_number("x"));
}

TEST_F(ServerSession, AMoveThatChangesNothingIsAcknowledgedAtOnce) {
  // A stop repeated while the player already stands (or a walk overtaken by its
  // stop) changes no position: the client still needs the acknowledgement to
  // settle, and must not wait for the half-second resend of an unchanged list.
  TestClient c(server_->port());
  ASSERT_TRUE(c.login("Stander"));
  bind_and_walk_east(c, 10);
  c.udp_move(0.0, 0.0, 100);
  // Quiet: no datagram for 200 ms, so the list's resend is at least 300 ms away.
  auto last = std::chrono::steady_clock::now();
  int before_quiet = 0;
  const auto give_up = last + 5s;
  // Any datagram restarts the 200 ms window, so the loop ends once the line has been silent that
  // long. The five-second limit ends it if the datagrams never stop.
  while (std::chrono::steady_clock::now() - last < 200ms && std::chrono::steady_clock::now() < give_up) {
    if (c.udp().receive_now()) {
      last = std::chrono::steady_clock::now();
      ++before_quiet;
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the players list never went quiet";
  // Silence proves nothing if no datagram ever came, so at least one must have been seen before
  // the quiet spell.
  ASSERT_GT(before_quiet, 0) << "no players list while walking";
  c.udp_move(0.0, 0.0, 101);  // the stop again, as a client repeats it until acknowledged
  const auto sent = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::duration> acked;
  // The list was already quiet for 200 of its 500 ms, which leaves about 300. Giving up at 250
  // keeps the regular resend from being taken for a prompt acknowledgement.
  while (!acked && std::chrono::steady_clock::now() - sent < 250ms) {
    auto m = c.udp().receive_now();
    if (!m) {
      std::this_thread::sleep_for(2ms);
      continue;
    }
    // Goes straight to the next queued datagram without sleeping, so a backlog does not use up the
    // time limit.
    if (m->get_str("type") != "players_update") continue;
    for (const auto& p : *m->get_array("players")) {
      const Map* snap = p.as_map();
      if (snap && snap->get_int("id") == c.player_id() && snap->get_int("move_ack", -1) == 101)
        acked = std::chrono::steady_clock::now() - sent;
    }
  }
  EXPECT_TRUE(acked) << "no acknowledgement within 250 ms";
}

TEST_F(ServerSession, CrowdedPlayersUpdateStillFitsOneDatagram) {
  // Thirty players standing on the spawn point: their snapshots together are far
  // larger than a datagram, so the receiver gets its own and the nearest that fit.
  std::vector<std::unique_ptr<TestClient>> crowd;
  for (int i = 0; i < 30; ++i) {
    crowd.push_back(std::make_unique<TestClient>(server_->port()));
    ASSERT_TRUE(crowd.back()->login("Crowd" + std::to_string(i)));
  }
  TestClient& me = *crowd.front();
  for (int i = 0; i < 5; ++i) me.udp_hello();
  std::optional<Map> update;
  for (int i = 0; i < 60 && !update; ++i) {
    if (auto m = me.udp().receive(); m && m->get_str("type") == "players_update") update = m;
  }
  ASSERT_TRUE(update) << server_->log();
  // Packs the decoded message again to measure it, since receive() hands over a map and not the
  // bytes.
  EXPECT_LE(Protocol::pack(*update).size(), 4096u);
  const Array* players = update->get_array("players");
  ASSERT_NE(players, nullptr);
  // The two bounds together show a trimmed list: more than the receiver alone, fewer than the 30
  // logged in.
  EXPECT_GT(players->size(), 1u);
  EXPECT_LT(players->size(), 30u);
  bool has_own = false;
  for (const auto& p : *players) has_own = has_own || p.as_map()->get_int("id") == me.player_id();
  EXPECT_TRUE(has_own);
}

TEST_F(ServerSession, ChunkRequestsStreamInPairsAndAreCapped) {
  TestClient c(server_->port());
  ASSERT_TRUE(c.login("Digger"));
  // "bad" and "1,2,3" are not chunk keys and get dropped without spoiling the rest. The three good
  // ones arrive as a pair and a single, with "0,0" in the first message.
  c.send(chunk_request({"0,0", "1,0", "bad", "1,2,3", "0,1"}));
  auto first = c.wait_for("chunk_data");
  auto second = c.wait_for("chunk_data");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->get_map("chunks")->size(), 2u);
  EXPECT_EQ(second->get_map("chunks")->size(), 1u);
  const Map* payload = first->get_map("chunks")->get_map("0,0");
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->get_array("tiles")->size(), 16u);
  EXPECT_EQ(payload->get_array("corners")->size(), 16u);

  std::vector<std::string> many;
  // Makes 100 distinct valid keys, "-50,7" to "49,7", so neither duplicates nor bad keys can
  // account for a lower count.
  for (int i = 0; i < 100; ++i) many.push_back(std::to_string(i - 50) + ",7");
  c.send(chunk_request(many));
  std::size_t chunks = 0;
  std::size_t messages = 0;
  for (const auto& m : c.collect("chunk_data", 20s)) {
    ++messages;
    chunks += m.get_map("chunks")->size();
  }
  // Of the 100 keys, 64 are served; sent in pairs, that makes 64 / 2 = 32 messages.
  EXPECT_EQ(chunks, 64u);
  EXPECT_EQ(messages, 32u);
}

TEST_F(ServerSession, TimeCommandReachesEveryone) {
  TestClient a(server_->port());
  TestClient b(server_->port());
  ASSERT_TRUE(a.login("A"));
  ASSERT_TRUE(b.login("B"));
  a.send(Map{{"type", "chat"}, {"message", "/time dusk"}});
  // Picks the reply by its key, since other chat lines may come first.
  auto reply =
      a.wait_for("chat", 5s, [](const Map& m) { return m.get_str("message_key") == "chat.time_set"; });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->get_map("message_params")->get_str("time"), "18:00");
  for (TestClient* c : {&a, &b}) {
    // game_time counts minutes of the day: 18:00 is 18 * 60 = 1080. Both clients are checked,
    // although only one gave the command.
    auto t = c->wait_for("time_update", 5s, [](const Map& m) { return m.get_number("game_time") == 1080.0; });
    EXPECT_TRUE(t);
  }
  // Plain chat is broadcast to everyone, blanks kept; oversized lines are cut.
  b.send(Map{{"type", "chat"}, {"message", "  hello  "}});
  auto line = a.wait_for("chat", 5s, [](const Map& m) { return m.get_str("username") == "B"; });
  ASSERT_TRUE(line);
  EXPECT_EQ(line->get_str("message"), "  hello  ");
  b.send(Map{{"type", "chat"}, {"message", std::string(5000, 'z')}});
  // Asks for more than 100 characters to pass over the short "hello" line. It does not ask for
  // 256, so a wrong cut shows up as a size mismatch below and not as a timeout.
  auto cut = a.wait_for("chat", 5s, [](const Map& m) { return m.get_str("message").size() > 100; });
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->get_str("message").size(), 256u);
}

TEST_F(ServerSession, ReturningPlayerKeepsPositionAndInventoryAcrossRestart) {
  // Lives outside the block so the position outlasts the first client, whose destruction at the
  // block's end finishes the first session.
  double x = 0.0;
  {
    TestClient c(server_->port());
    ASSERT_TRUE(c.login("Keeper"));
    c.send(Map{{"type", "chat"}, {"message", "/give resource_wood 7"}});
    ASSERT_TRUE(
        c.wait_for("inventory_update", 5s, [](const Map& m) { return item_ids(m).count("resource_wood"); }));
    for (int i = 0; i < 5; ++i) c.udp_hello();
    for (int i = 0; i < 30; ++i) {
      c.udp_move(200.0, 0.0, i + 1);
      std::this_thread::sleep_for(20ms);
    }
    c.udp_move(0.0, 0.0, 99);
    // Gives the stop time to take effect; a snapshot taken while still walking would differ from
    // the position that is kept.
    std::this_thread::sleep_for(200ms);
    // The newest snapshot (older ones queued up while walking).
    auto states = c.collect("state_update", 1500ms);
    ASSERT_FALSE(states.empty());
    for (const auto& e : *states.back().get_array("entities")) {
      if (e.as_map()->get_int("id") == c.player_id()) x = e.as_map()->get_number("x");
    }
    EXPECT_GT(x, 10.0);
  }
  std::this_thread::sleep_for(500ms);
  // Round 0 logs in to the server that is still running, round 1 to one restarted from disk. The
  // client is created inside the loop, so it asks for the port again after the restart.
  for (int round = 0; round < 2; ++round) {
    TestClient c(server_->port());
    auto welcome = c.login("Keeper");
    ASSERT_TRUE(welcome) << server_->log();
    EXPECT_NEAR(welcome->get_number("spawn_x"), x, 1e-6);
    auto inv = c.wait_for("inventory_update");
    ASSERT_TRUE(inv);
    EXPECT_TRUE(item_ids(*inv).count("resource_wood"));
    // The player leaves before the server is stopped, and the pause gives the server time to
    // handle that.
    c.close();
    std::this_thread::sleep_for(300ms);
    if (round == 0) {
      ASSERT_EQ(server_->stop(), 0) << server_->log();
      ASSERT_TRUE(server_->start());  // continues the stored world
    }
  }
}

TEST_F(ServerSession, SecondLoginWithTheSameNameReplacesTheFirst) {
  TestClient first(server_->port());
  ASSERT_TRUE(first.login("Twin"));
  // Wood is not among the starter tools, so finding it in the second session shows that the
  // inventory was carried over and not dealt out anew.
  first.send(Map{{"type", "chat"}, {"message", "/give resource_wood 5"}});
  ASSERT_TRUE(first.wait_for("inventory_update", 5s,
                             [](const Map& m) { return item_ids(m).count("resource_wood"); }));
  TestClient second(server_->port());
  ASSERT_TRUE(second.login("Twin"));
  EXPECT_TRUE(first.closed_by_server(5s));
  auto inv = second.wait_for("inventory_update");
  ASSERT_TRUE(inv);
  EXPECT_TRUE(item_ids(*inv).count("resource_wood"));
}

// Starts its own server because it needs another host and an environment variable, which the
// fixture does not offer.
TEST(ServerProgram, CommandsAreForAdminsUnlessTheServerIsLocal) {
  TempDir dir;
  ServerProcess server(dir.path());
  server.set_host("0.0.0.0");  // not a local host name: commands need MOREVANTH_ADMINS
  ASSERT_TRUE(server.start({"--new-world"}, {{"MOREVANTH_ADMINS", "Boss, Other"}})) << server.log();
  TestClient boss(server.port());
  TestClient pleb(server.port());
  // A listed name holds its rights only when claimed and logged in with its secret.
  boss.send(Map{{"username", "Boss"}, {"secret", "the boss's own secret"}});
  ASSERT_TRUE(boss.wait_for("welcome", 20s));
  ASSERT_TRUE(pleb.login("Pleb"));
  pleb.send(Map{{"type", "chat"}, {"message", "/time dusk"}});
  // The server's own replies carry player_id 0. Matching on that catches a refusal and an
  // acceptance alike, leaving the message key to the checks below.
  auto refused = pleb.wait_for("chat", 5s, [](const Map& m) { return m.get_int("player_id", -1) == 0; });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->get_str("message_key"), "chat.unknown_command");
  // The refusal echoes the whole line, argument included, not just the command word.
  EXPECT_EQ(refused->get_map("message_params")->get_str("command"), "/time dusk");
  boss.send(Map{{"type", "chat"}, {"message", "/time dusk"}});
  auto accepted = boss.wait_for("chat", 5s, [](const Map& m) { return m.get_int("player_id", -1) == 0; });
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->get_str("message_key"), "chat.time_set");
  EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProgram, NewWorldWithSeedTextAndBusyPort) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world", "--seed", "abc"}));
  EXPECT_NE(server.log().find("World seed: 685866866"), std::string::npos) << server.log();
  // A second server on the same port fails with a non-zero status.
  TempDir other_dir;
  const std::string port = std::to_string(server.port());
  pid_t pid = ::fork();
  if (pid == 0) {
    // The second server gets its own directory, so the port is all the two share. The child leaves
    // through _exit, which skips the exit handlers and buffered output inherited from the test
    // program.
    if (::chdir(other_dir.path().c_str()) != 0) _exit(127);
    ::freopen("/dev/null", "w", stdout);
    ::execl((std::string(MOREVANTH_BINARY_DIR) + "/bin/server").c_str(), "server", "--host", "127.0.0.1",
            "--port", port.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first; death by a
  // signal does not count as the expected failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
  // Two SIGINTs in a row save once.
  server.signal(SIGINT);
  server.signal(SIGINT);
  EXPECT_EQ(server.wait_exit(std::chrono::seconds(30)), 0);
  // Read after the process has exited, so a second save during shutdown would be in the text too.
  const std::string log = server.log();
  std::size_t saves = 0;
  for (auto pos = log.find("World saved successfully"); pos != std::string::npos;
       pos = log.find("World saved successfully", pos + 1)) {
    ++saves;
  }
  EXPECT_EQ(saves, 1u) << log;
}

}  // namespace
}  // namespace morevanth
