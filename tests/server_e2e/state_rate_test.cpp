// The state pass serves its receivers in groups, one group per step: every
// walking player still gets its state_update at the configured rate (20 per
// second by default), and nobody gets one every step.
#include <gtest/gtest.h>

#include <thread>

#include "support/server_process.h"
#include "support/test_client.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using testing::ServerProcess;
using testing::TempDir;
using testing::TestClient;

TEST(StateRate, ThreeWalkersEachGetAboutTwentyStatesASecond) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world", "--seed", "rates"})) << server.log();
  std::vector<std::unique_ptr<TestClient>> walkers;
  for (const char* name : {"Walker1", "Walker2", "Walker3"}) {
    walkers.push_back(std::make_unique<TestClient>(server.port()));
    ASSERT_TRUE(walkers.back()->login(name));
  }
  for (auto& w : walkers) {
    bool bound = false;
    for (int i = 0; i < 50 && !bound; ++i) {
      w->udp_hello();
      auto m = w->udp().receive();
      bound = m && m->get_str("type") == "udp_welcome";
    }
    ASSERT_TRUE(bound);
    // Wait until the pass serves it at all before counting.
    ASSERT_TRUE(w->wait_for("state_update", 20s));
  }

  // Each walks back and forth (so its view changes every step) for three seconds,
  // while the states that come in are counted.
  std::vector<std::size_t> counts(walkers.size(), 0);
  std::int64_t seq = 1;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 3s) {
    const double vx = (seq / 5) % 2 == 0 ? 120.0 : -120.0;
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      walkers[i]->udp_move(vx, 0.0, seq);
      counts[i] += walkers[i]->collect("state_update", 30ms).size();
    }
    ++seq;
  }
  for (std::size_t i = 0; i < walkers.size(); ++i) {
    // 60 expected at 20 per second; a pass that served everyone at every step
    // would give 180. The lower bound leaves room for a slow (sanitizer) server.
    EXPECT_GE(counts[i], 20u) << "walker " << i;
    EXPECT_LE(counts[i], 100u) << "walker " << i;
  }
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace morevanth
