// Admission to the secret-hashing threads: bounded overall, per remote
// address (loopback excepted) and by the wait a newcomer would face.
#include "server/accounts/hash_queue.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

TEST(HashQueue, BoundsPerAddressAndOverall) {
  HashQueue q(2, HashQueue::Limits{6, 2, 100.0});
  EXPECT_TRUE(q.try_enter("203.0.113.5"));
  EXPECT_TRUE(q.try_enter("203.0.113.5"));
  EXPECT_FALSE(q.try_enter("203.0.113.5")) << "third job of one address";
  EXPECT_TRUE(q.try_enter("198.51.100.7"));
  // Loopback logins (this machine's own programs) count only overall.
  EXPECT_TRUE(q.try_enter("127.0.0.1"));
  EXPECT_TRUE(q.try_enter("127.0.0.1"));
  EXPECT_TRUE(q.try_enter("::1"));
  EXPECT_EQ(q.queued(), 6u);
  EXPECT_FALSE(q.try_enter("192.0.2.1")) << "overall limit";
  q.leave("203.0.113.5", 0.05);
  EXPECT_EQ(q.queued_by("203.0.113.5"), 1u);
  EXPECT_TRUE(q.try_enter("203.0.113.5"));
  // Leaving for an address that holds nothing changes nothing.
  q.leave("192.0.2.99", 0.05);
  EXPECT_EQ(q.queued(), 6u);
}

TEST(HashQueue, RefusesWhenTheExpectedWaitIsTooLong) {
  HashQueue q(2, HashQueue::Limits{1000, 1000, 1.0});
  // Digests measured at about 0.6 s on two threads: with two jobs queued a
  // newcomer waits one round and hashes in a second, 1.2 s in all.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(q.try_enter("10.0.0.1"));
    q.leave("10.0.0.1", 0.6);
  }
  EXPECT_TRUE(q.try_enter("10.0.0.1"));
  EXPECT_TRUE(q.try_enter("10.0.0.2"));
  EXPECT_GT(q.expected_wait_seconds(), 1.0);
  EXPECT_FALSE(q.try_enter("10.0.0.3"));
  // Faster digests shorten the estimate again; a dropped job (negative time) does not count.
  q.leave("10.0.0.1", -1.0);
  EXPECT_TRUE(q.try_enter("10.0.0.3"));
  for (int i = 0; i < 40; ++i) {
    q.leave("10.0.0.3", 0.01);
    ASSERT_TRUE(q.try_enter("10.0.0.3"));
  }
  EXPECT_LT(q.expected_wait_seconds(), 0.1);
}

TEST(HashQueue, ThreadCountFollowsTheMachine) {
  const std::size_t n = hashing_thread_count();
  EXPECT_GE(n, 1u);
  EXPECT_LE(n, 4u);
}

}  // namespace
}  // namespace morevanth
