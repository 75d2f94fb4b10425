// A short run of the load tool against the real server: the long runs are made by hand.
#include <gtest/gtest.h>

#include "support/server_process.h"
#include "tools/bots/swarm.h"
#include "tools/bots/swarm_report.h"

namespace morevanth {
namespace {

TEST(Bots, ThreeBotsConnectWalkAndSeeSnapshots) {
  testing::TempDir dir;
  // Declared after dir, so the server object is destroyed before the directory it was given.
  testing::ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world", "--seed", "abc"})) << server.log();

  bots::SwarmOptions options;
  options.port = server.port();
  options.bots = 3;
  // Three seconds of running against a chat interval of one second leaves time for the chats
  // expected below.
  options.duration_s = 3.0;
  options.settle_s = 0.5;
  options.chat_interval_s = 1.0;
  options.login_gap_ms = 5.0;
  const bots::SwarmReport report = bots::run_swarm(options);
  const bots::SwarmSummary s = bots::summarize(report);

  EXPECT_EQ(s.connected, 3u) << server.log();
  EXPECT_EQ(s.udp_bound, 3u);
  EXPECT_EQ(s.lost, 0u);
  // Checking the minimum means that a single zero rate fails the test, where an average could hide
  // it.
  EXPECT_GT(s.players_updates_per_s.min, 0.0);
  EXPECT_GT(s.state_updates_per_s.min, 0.0);
  EXPECT_GT(s.moves_sent, 0u);
  // The count is checked as well, because a minimum says something only when there was at least
  // one sample.
  EXPECT_GT(s.ack_lag_ms.count, 0u);
  EXPECT_GT(s.ack_lag_ms.min, 0.0);
  EXPECT_GT(s.bytes_in_per_s.min, 0.0);
  EXPECT_GT(s.max_datagram, 0u);
  EXPECT_LE(s.max_datagram, 4096u);
  EXPECT_GT(s.chats_sent, 0u);
  EXPECT_EQ(server.stop(), 0) << server.log();
  EXPECT_NE(server.log().find("bot0"), std::string::npos);
}

TEST(Bots, AreasAreOutOfReplicationRangeOfEachOther) {
  bots::SwarmOptions options;
  options.bots = 10;
  options.spread = bots::Spread::Areas;
  options.area_px = 600;
  const auto centres = bots::area_centres(options);
  ASSERT_EQ(centres.size(), 10u);
  for (std::size_t i = 0; i < centres.size(); ++i) {
    // Starting at i + 1 visits each pair once, 45 pairs for ten areas.
    for (std::size_t j = i + 1; j < centres.size(); ++j) {
      // Treats the areas as squares with side area_px and measures the gap between their edges.
      // Centres 2400 apart on one axis leave 1800, above the 1536 limit; areas that overlap on an
      // axis count as 0 there.
      const double dx = std::max(0.0, std::abs(centres[i].x - centres[j].x) - options.area_px);
      const double dy = std::max(0.0, std::abs(centres[i].y - centres[j].y) - options.area_px);
      EXPECT_GT(std::hypot(dx, dy), 1536.0) << i << " " << j;
    }
  }
  options.spread = bots::Spread::Crowd;
  // The distance from the origin is zero only if both coordinates are, so all crowd centres
  // coincide.
  for (const auto& c : bots::area_centres(options)) EXPECT_EQ(std::hypot(c.x, c.y), 0.0);
}

}  // namespace
}  // namespace morevanth
