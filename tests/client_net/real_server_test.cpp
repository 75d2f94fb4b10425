// NetworkClient against the real server program.
#include <gtest/gtest.h>

#include <regex>

#include "client_net/client_harness.h"
#include "support/server_process.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;

// Starts a server on a new world with a fixed seed, logs one client in, and waits for the login
// messages and the UDP handshake before it moves. Where a check depends on the server's answer,
// the server's log is mostly attached to the failure message.
TEST(NetworkClientWithServer, LogsInBindsUdpAndGetsItsMovesAcknowledged) {
  testing::TempDir dir;
  testing::ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world", "--seed", "abc"})) << server.log();
  {
    testing::ClientRun run;
    run.start(server.port(), "Courier");
    ASSERT_EQ(run.connected(10s), true) << server.log();
    auto welcome = run.inbox().wait_for("welcome");
    ASSERT_TRUE(welcome);
    EXPECT_TRUE(std::regex_match(welcome->get_str("udp_token"), std::regex("[0-9a-f]{32}")));
    EXPECT_TRUE(run.inbox().wait_for("inventory_update", 10s));
    EXPECT_TRUE(run.inbox().wait_for("knowledge_state", 10s));
    ASSERT_TRUE(run.inbox().wait_for("udp_welcome", 10s)) << server.log();
    EXPECT_TRUE(run.client().udp_ready());

    // Walk east with the client's pacing until a snapshot acknowledges a move
    // and shows the player moved.
    const double x0 = welcome->get_number("spawn_x");
    const std::int64_t me = run.client().player_id();
    // Zero means no move has been sent yet. The lambda below captures this by reference, so it
    // sees the number stored after the first send.
    std::int64_t first_seq = 0;
    auto walked = [&](const Map& update) {
      const Array* players = update.get_array("players");
      if (players == nullptr) return false;
      for (const Value& p : *players) {
        const Map* s = p.as_map();
        // An acknowledgement of a later move will do as well, so a missed snapshot does no harm.
        if (s != nullptr && s->get_int("id") == me && first_seq > 0 && s->get_int("move_ack") >= first_seq &&
            s->get_number("x") > x0 + 5.0) {
          return true;
        }
      }
      return false;
    };
    std::optional<Map> acknowledged;
    // Each wait lasts at most 120 ms and so paces the sends; 100 tries give up after about 12 s.
    for (int i = 0; i < 100 && !acknowledged; ++i) {
      run.client().send_move(200.0, 0.0);
      if (first_seq == 0) first_seq = run.client().last_move_seq();
      acknowledged = run.inbox().wait_for("players_update", 120ms, walked);
    }
    EXPECT_TRUE(acknowledged) << server.log();
    // The client stops and leaves its scope before the server is stopped and its exit status is
    // checked.
    run.stop();
  }
  EXPECT_EQ(server.stop(), 0) << server.log();
}

}  // namespace
}  // namespace morevanth
