/*
 * Drives a UdpChannel over real loopback sockets: test sockets send hello and move datagrams, and
 * the cases check the replies, the binding and the inputs handed over. The fixture starts one
 * channel per case and gives player 7 a token. A hello carrying that token binds the player to the
 * sender's address, and moves from there are collected until take_inputs() drains them. The
 * channel works on its own thread, so a case waits for a udp_welcome or calls settle() before it
 * looks at the result. The last case needs no traffic.
 */
#include "server/net/udp_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/udp_test_socket.h"

namespace morevanth {
namespace {

using testing::UdpTestSocket;

class UdpChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = testing::free_port() + 1;
    channel_ = std::make_unique<UdpChannel>("127.0.0.1", port_);
    ASSERT_TRUE(channel_->start());
    channel_->set_token(7, "0123456789abcdef0123456789abcdef");
  }
  // Also runs when start() failed in SetUp, because a fatal failure there skips only the test
  // body; stop() has to accept a channel that never started.
  void TearDown() override { channel_->stop(); }

  Map hello(const std::string& token) {
    return Map{{"type", "udp_hello"}, {"player_id", 7}, {"token", token}};
  }

  // Waits until the channel thread has handled what was sent.
  void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

  int port_ = 0;
  std::unique_ptr<UdpChannel> channel_;
};

TEST_F(UdpChannelTest, HelloWithRightTokenBindsAndIsAnsweredEveryTime) {
  UdpTestSocket client;
  for (int i = 0; i < 5; ++i) client.send(port_, hello("0123456789abcdef0123456789abcdef"));
  int welcomes = 0;
  // Reads until a receive comes back empty, so a sixth welcome would be counted and fail the test
  // just as a missing one would.
  while (auto reply = client.receive()) {
    EXPECT_EQ(reply->get_str("type"), "udp_welcome");
    EXPECT_EQ(reply->get_int("player_id"), 7);
    ++welcomes;
  }
  EXPECT_EQ(welcomes, 5);
  EXPECT_TRUE(channel_->is_bound(7));
}

TEST_F(UdpChannelTest, WrongTokenUnknownPlayerOrGarbageGetNothing) {
  UdpTestSocket client;
  client.send(port_, hello("ffffffffffffffffffffffffffffffff"));
  client.send(port_,
              Map{{"type", "udp_hello"}, {"player_id", 8}, {"token", "0123456789abcdef0123456789abcdef"}});
  client.send(port_, Map{{"type", "udp_hello"}, {"player_id", -7}, {"token", "x"}});
  // The length is passed because the second byte is zero: one byte, the zero and seven letters
  // make 9, where a plain C string would end after 1.
  client.send_raw(port_, std::string("\xc1\x00garbage", 9));
  client.send_raw(port_, std::string("\x93\x01\x02\x03", 4));  // an array, not a map
  EXPECT_FALSE(client.receive().has_value());
  EXPECT_FALSE(channel_->is_bound(7));
}

TEST_F(UdpChannelTest, OnlyTheBoundAddressMovesAndTheNewestInputWins) {
  UdpTestSocket owner;
  UdpTestSocket stranger;
  owner.send(port_, hello("0123456789abcdef0123456789abcdef"));
  ASSERT_TRUE(owner.receive().has_value());
  for (int seq = 1; seq <= 10; ++seq) {
    owner.send(port_,
               Map{{"type", "move"}, {"player_id", 7}, {"vx", 10.0 * seq}, {"vy", 0.0}, {"move_seq", seq}});
  }
  // Number 99 beats the owner's 10, so this move would win if the number alone decided; only the
  // address it comes from keeps it out.
  stranger.send(port_,
                Map{{"type", "move"}, {"player_id", 7}, {"vx", -200.0}, {"vy", 0.0}, {"move_seq", 99}});
  settle();
  auto inputs = channel_->take_inputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs.at(7).move_seq, 10);
  EXPECT_DOUBLE_EQ(inputs.at(7).vx, 100.0);
  EXPECT_TRUE(channel_->take_inputs().empty());

  ASSERT_TRUE(channel_->send_to_player(7, Protocol::pack(Map{{"type", "players_update"}})));
  channel_->flush_sends();
  auto got = owner.receive();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->get_str("type"), "players_update");

  channel_->forget_player(7);
  EXPECT_FALSE(channel_->send_to_player(7, "x"));
}

TEST_F(UdpChannelTest, AMoveOlderThanTheNewestTakenIsDroppedUntilANewBinding) {
  UdpTestSocket first;
  first.send(port_, hello("0123456789abcdef0123456789abcdef"));
  ASSERT_TRUE(first.receive().has_value());
  auto move = [](double vx, std::int64_t seq) {
    return Map{{"type", "move"}, {"player_id", 7}, {"vx", vx}, {"vy", 0.0}, {"move_seq", seq}};
  };
  // A stop (seq 5) taken by one step, then the walk it replaced arrives late.
  first.send(port_, move(0.0, 5));
  settle();
  // Taking the stop here matters: the late moves then find no pending input and can be dropped
  // only by a number remembered past take_inputs().
  EXPECT_DOUBLE_EQ(channel_->take_inputs().at(7).vx, 0.0);
  first.send(port_, move(200.0, 4));
  first.send(port_, move(200.0, 5));  // a copy of the newest number is no newer
  settle();
  EXPECT_TRUE(channel_->take_inputs().empty());
  // Moves without a number are not ordered and always count.
  first.send(port_, move(50.0, 0));
  settle();
  EXPECT_DOUBLE_EQ(channel_->take_inputs().at(7).vx, 50.0);
  first.send(port_, move(100.0, 6));
  settle();
  EXPECT_DOUBLE_EQ(channel_->take_inputs().at(7).vx, 100.0);

  // A new client (new address) counts from 1 again.
  UdpTestSocket second;
  second.send(port_, hello("0123456789abcdef0123456789abcdef"));
  ASSERT_TRUE(second.receive().has_value());
  second.send(port_, move(-200.0, 1));
  settle();
  EXPECT_DOUBLE_EQ(channel_->take_inputs().at(7).vx, -200.0);
  // The same client saying hello again keeps its count.
  second.send(port_, hello("0123456789abcdef0123456789abcdef"));
  ASSERT_TRUE(second.receive().has_value());
  second.send(port_, move(10.0, 1));
  settle();
  EXPECT_TRUE(channel_->take_inputs().empty());
  // A new login (new token) starts afresh too.
  channel_->set_token(7, "fedcba9876543210fedcba9876543210");
  // The address has not changed, so only the new token can explain why number 1 counts again.
  second.send(port_, hello("fedcba9876543210fedcba9876543210"));
  ASSERT_TRUE(second.receive().has_value());
  second.send(port_, move(30.0, 1));
  settle();
  EXPECT_DOUBLE_EQ(channel_->take_inputs().at(7).vx, 30.0);
}

TEST(UdpChannel, InvalidPortFailsAndStopIsIdempotent) {
  UdpChannel bad("127.0.0.1", 0);
  EXPECT_FALSE(bad.start());
  bad.stop();
  bad.stop();
  EXPECT_TRUE(tokens_match("abc", "abc"));
  EXPECT_FALSE(tokens_match("abd", "abc"));
  EXPECT_FALSE(tokens_match("", ""));
  for (const char* local : {"", " LocalHost ", "127.0.0.1", "::1"})
    EXPECT_TRUE(is_local_host(local)) << local;
  for (const char* remote : {"0.0.0.0", "example.org", "127.0.0.2", "::"})
    EXPECT_FALSE(is_local_host(remote)) << remote;
}

}  // namespace
}  // namespace morevanth
