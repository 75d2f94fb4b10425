// NetworkClient against a scripted server on loopback.
#include <gtest/gtest.h>

#include <functional>

#include "client_net/client_harness.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using testing::ClientRun;
using testing::FakeServer;

// Datagrams of `type` that arrive within `window` (others are skipped).
std::vector<FakeServer::Datagram> datagrams_of(FakeServer& server, const std::string& type,
                                               std::chrono::milliseconds window) {
  // Collects for the whole window even after a match, so a caller that checks the count also
  // notices a datagram too many.
  std::vector<FakeServer::Datagram> out;
  const auto deadline = std::chrono::steady_clock::now() + window;
  while (true) {
    // The time left is worked out anew in each round, so skipped datagrams do not stretch the
    // window. The cast cuts to whole milliseconds, and less than one left ends the loop.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    auto d = server.receive_datagram(left);
    // An empty result may be a timeout or bytes that did not decode. Both just lead to the next
    // round, where the deadline decides.
    if (d && d->message.get_str("type") == type) out.push_back(std::move(*d));
  }
  return out;
}

// Logs in: the fake server takes the login map and answers with `burst`.
void log_in(FakeServer& server, ClientRun& run, const std::vector<Map>& burst) {
  // The server listens from its constructor on, so the client may start connecting before accept()
  // is called.
  run.start(server.tcp_port());
  ASSERT_TRUE(server.accept());
  auto login = server.read();
  // The ASSERT macros need a function returning void, and a failing one leaves this helper only,
  // not the test that called it.
  ASSERT_TRUE(login);
  EXPECT_EQ(login->get_str("username"), "tester");
  EXPECT_FALSE(login->contains("type"));
  // The whole burst goes out in a single send, so messages behind the welcome may already be in
  // the client's buffer while connect() is still running.
  ASSERT_TRUE(server.write(burst));
  // This uses up the one get_future() that the promise in ClientRun allows, so a test that logs in
  // here must not call connected() again.
  ASSERT_EQ(run.connected(), true);
}

TEST(NetworkClient, WelcomeBurstReachesTheCallbackInOrder) {
  FakeServer server;
  // Declared after the server, run is destroyed first: the client disconnects and its thread is
  // joined while the server's sockets are still open.
  ClientRun run;
  log_in(server, run,
         {server.welcome(7, false), Map{{"type", "inventory_update"}, {"inventory", Map{}}},
          Map{{"type", "knowledge_state"}, {"items", Array{}}}});
  // The welcome is handed over by connect() itself, the rest by the receive loop.
  EXPECT_EQ(run.messages_at_connect(), 1u);
  // Waiting for the last message of the burst makes the list of types complete before it is
  // compared.
  ASSERT_TRUE(run.inbox().wait_for("knowledge_state"));
  EXPECT_EQ(run.inbox().types(),
            (std::vector<std::string>{"welcome", "inventory_update", "knowledge_state"}));
  EXPECT_EQ(run.client().player_id(), 7);
  EXPECT_TRUE(run.client().connected());
}

TEST(NetworkClient, LoginCarriesFeaturesAndSecretOnlyWhenSet) {
  {
    // The inner block ends the first client and server before the second login is tried with new
    // ones.
    FakeServer server;
    ClientRun run;
    run.start(server.tcp_port());
    ASSERT_TRUE(server.accept());
    auto login = server.read();
    ASSERT_TRUE(login);
    // Only the username: a server that knows nothing newer sees the old login.
    EXPECT_EQ(login->size(), 1u);
    EXPECT_EQ(login->get_str("username"), "tester");
    // The welcome lets connect() finish with true, which shows that a login with the username
    // alone is enough.
    ASSERT_TRUE(server.write({server.welcome(1, false)}));
    ASSERT_EQ(run.connected(), true);
  }
  FakeServer server;
  ClientRun run;
  // Both setters must run before start(), because connect() writes the login map on the connection
  // thread.
  run.client().set_login_features({"state_delta", "compact_players"});
  run.client().set_login_secret("s3cret");
  run.start(server.tcp_port());
  ASSERT_TRUE(server.accept());
  auto login = server.read();
  ASSERT_TRUE(login);
  // Three entries are the username, the secret and the features. An exact count also catches a key
  // that nobody asked for.
  EXPECT_EQ(login->size(), 3u);
  EXPECT_EQ(login->get_str("secret"), "s3cret");
  const Array* features = login->get_array("features");
  // A fatal check, since the next lines go through the pointer.
  ASSERT_NE(features, nullptr);
  ASSERT_EQ(features->size(), 2u);
  ASSERT_TRUE((*features)[0].as_str() && (*features)[1].as_str());
  EXPECT_EQ(*(*features)[0].as_str(), "state_delta");
  EXPECT_EQ(*(*features)[1].as_str(), "compact_players");
  ASSERT_TRUE(server.write({server.welcome(1, false)}));
  ASSERT_EQ(run.connected(), true);
}

TEST(NetworkClient, MovementGoesOutAsDatagramsAndNeverOverTcp) {
  FakeServer server;
  ClientRun run;
  log_in(server, run, {server.welcome(7)});

  // Before udp_welcome, send_move still goes straight out as a datagram.
  run.client().send_move(200.0, 0.0);
  // The window also takes in the client's hello datagrams, which are skipped by type. Receiving
  // them still records the client's address, and the udp_welcome sent further down needs it.
  auto moves = datagrams_of(server, "move", 600ms);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].message.get_int("player_id"), 7);
  // send_move() numbers the moves itself, and the first one gets 1.
  EXPECT_EQ(moves[0].message.get_int("move_seq"), 1);
  EXPECT_EQ(moves[0].message.get_number("vx"), 200.0);
  EXPECT_EQ(run.client().last_move_seq(), 1);

  // A move on the queue while UDP is not ready is dropped: not on TCP, not on UDP.
  run.client().enqueue(Map{{"type", "move"}, {"vx", 0.0}, {"vy", 200.0}, {"move_seq", 99}});
  // The ping is a marker: it is asked for after the move, so a move written to TCP would be the
  // first map that read() returns.
  run.client().send_ping();
  auto first_tcp = server.read();
  ASSERT_TRUE(first_tcp);
  EXPECT_EQ(first_tcp->get_str("type"), "ping");
  // An empty result after 400 ms shows that the move was not sent late as a datagram either.
  EXPECT_TRUE(datagrams_of(server, "move", 400ms).empty());

  // Once udp_welcome has arrived, a queued move travels as a datagram.
  ASSERT_TRUE(server.send_datagram(Map{{"type", "udp_welcome"}, {"player_id", 7}}));
  // send_datagram() returns before the client has handled anything, so udp_ready() may only be
  // checked once the message has come through the callback.
  ASSERT_TRUE(run.inbox().wait_for("udp_welcome"));
  EXPECT_TRUE(run.client().udp_ready());
  run.client().enqueue(Map{{"type", "move"}, {"vx", 0.0}, {"vy", 200.0}, {"move_seq", 100}});
  moves = datagrams_of(server, "move", 600ms);
  ASSERT_EQ(moves.size(), 1u);
  // A queued move keeps the move_seq it was given, here 100, and is not numbered again. The
  // player_id was not in the queued map, so the client has added it.
  EXPECT_EQ(moves[0].message.get_int("move_seq"), 100);
  EXPECT_EQ(moves[0].message.get_int("player_id"), 7);
}

TEST(NetworkClient, WithoutUdpOfferTheClientConnectsButMovementGoesNowhere) {
  FakeServer server;
  ClientRun run;
  // With offer_udp false the welcome has neither udp_port nor udp_token, and still connect() must
  // answer true.
  log_in(server, run, {server.welcome(3, false)});
  EXPECT_TRUE(run.logged("❌ Server did not provide UDP movement info (udp_port/udp_token)"));
  ASSERT_TRUE(server.write(Map{{"type", "state_update"}, {"entities", Array{}}, {"game_time", 400.0}}));
  EXPECT_TRUE(run.inbox().wait_for("state_update"));

  // The move has no way out and the ping follows it, so the first map on TCP shows that movement
  // did not fall back to the stream.
  run.client().send_move(200.0, 0.0);
  run.client().send_ping();
  auto first_tcp = server.read();
  ASSERT_TRUE(first_tcp);
  EXPECT_EQ(first_tcp->get_str("type"), "ping");
  // No type filter here: not even a udp_hello may arrive when the server offered no UDP.
  EXPECT_FALSE(server.receive_datagram(300ms));
  EXPECT_TRUE(run.client().connected());
}

TEST(NetworkClient, PingMillisecondsMeasureTheWayToThePong) {
  FakeServer server;
  ClientRun run;
  log_in(server, run, {server.welcome(3, false)});
  // Zero stands for no measurement yet.
  EXPECT_EQ(run.client().ping_ms(), 0);
  run.client().send_ping();
  auto ping = server.read();
  ASSERT_TRUE(ping);
  ASSERT_EQ(ping->get_str("type"), "ping");
  // The pause sits between reading the ping and writing the pong, so it is wholly inside the time
  // that the client measures.
  std::this_thread::sleep_for(40ms);
  ASSERT_TRUE(server.write(Map{{"type", "pong"}}));
  // The value is read only after the pong has reached the callback. Checked earlier it could still
  // be 0.
  ASSERT_TRUE(run.inbox().wait_for("pong"));
  // The client wrote the ping before the server read it, so never below 40;
  // the upper bound only allows for a slow machine.
  EXPECT_GE(run.client().ping_ms(), 40);
  EXPECT_LT(run.client().ping_ms(), 300);
}

TEST(NetworkClient, FiveHellosAboutAFifthOfASecondApartEvenAfterUdpWelcome) {
  FakeServer server;
  ClientRun run;
  log_in(server, run, {server.welcome(11)});
  // This receive is needed before any reply, because send_datagram() uses the address of the last
  // datagram received.
  auto first = server.receive_datagram();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->message.get_str("type"), "udp_hello");
  EXPECT_EQ(first->message.get_int("player_id"), 11);
  EXPECT_EQ(first->message.get_str("token"), "0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(server.send_datagram(Map{{"type", "udp_welcome"}, {"player_id", 11}}));

  // The window is much longer than the four hellos still due need, so a sixth one at the same pace
  // would be caught and break the count.
  auto rest = datagrams_of(server, "udp_hello", 1500ms);
  ASSERT_EQ(rest.size(), 4u);
  auto previous = first->at;
  for (const auto& hello : rest) {
    // The times are taken when the test receives a datagram, so a late receipt can shorten the gap
    // to the next. With gaps of about 200 ms, 150 leaves room for that.
    EXPECT_GE(hello.at - previous, 150ms);
    previous = hello.at;
  }
  // Five hellos have four gaps, about 800 ms in total. The sum is held to a tighter bound than the
  // single gaps, since delays in between cancel out.
  EXPECT_GE(rest.back().at - first->at, 750ms);
  EXPECT_LT(rest.back().at - first->at, 1500ms);
  EXPECT_TRUE(run.client().udp_ready());
}

TEST(NetworkClient, AnExceptionInTheCallbackDoesNotStopTheReceiveLoop) {
  FakeServer server;
  ClientRun run;
  testing::Inbox seen;
  // This replaces the callback set by ClientRun, so the messages go to `seen` and run.inbox()
  // stays empty. It is done before log_in() starts the connection thread.
  run.client().set_message_callback([&seen](Map m) {
    if (m.get_str("message") == "boom") throw std::runtime_error("boom");
    seen.push(std::move(m));
  });
  log_in(server, run, {server.welcome(5, false)});
  // Both messages leave in one send, so "one" may already be buffered when "boom" throws. It must
  // be delivered all the same.
  ASSERT_TRUE(
      server.write({Map{{"type", "chat"}, {"message", "boom"}}, Map{{"type", "chat"}, {"message", "one"}}}));
  ASSERT_TRUE(seen.wait_for("chat", 3s, [](const Map& m) { return m.get_str("message") == "one"; }));
  // A separate write after the exception shows that the loop still reads from the socket and did
  // not merely finish its buffer.
  ASSERT_TRUE(server.write(Map{{"type", "chat"}, {"message", "two"}}));
  // The filter is needed because wait_for() searches from the first message on: by type alone it
  // would find "one" again.
  EXPECT_TRUE(seen.wait_for("chat", 3s, [](const Map& m) { return m.get_str("message") == "two"; }));
  EXPECT_TRUE(run.logged("⚠️ Callback error: boom"));
  EXPECT_TRUE(run.client().connected());
}

TEST(NetworkClient, RefusedAndUnexpectedFirstObjectAnswerFalse) {
  {
    int port = 0;
    {
      // The constructor lets the system choose a port, and leaving the block closes it. The number
      // is then valid, but nobody listens there.
      FakeServer closed;  // a port that was just free
      port = closed.tcp_port();
    }
    ClientRun run;
    run.start(port);
    // The result is an optional, so this tells an answer of false from no answer at all: a timeout
    // gives an empty value, which is not equal to false.
    EXPECT_EQ(run.connected(), false);
    EXPECT_TRUE(run.logged("❌ Connection refused - is server running?"));
  }
  {
    FakeServer server;
    ClientRun run;
    run.start(server.tcp_port());
    ASSERT_TRUE(server.accept());
    // The login is read first, so the chat map below is clearly the reply to it.
    ASSERT_TRUE(server.read());
    // A well-formed map of the wrong type: connect() must refuse it because of its content, not
    // because decoding failed.
    ASSERT_TRUE(server.write(Map{{"type", "chat"}, {"message", "hi"}}));
    EXPECT_EQ(run.connected(), false);
    EXPECT_TRUE(run.logged("⚠️ Unexpected welcome message:"));
    EXPECT_FALSE(run.client().connected());
  }
}

TEST(NetworkClient, ServerClosingTheStreamEndsTheConnection) {
  FakeServer server;
  ClientRun run;
  log_in(server, run, {server.welcome(5)});
  // Only the accepted connection is closed. The listening socket and the UDP socket stay open
  // until the server is destroyed.
  server.close_connection();
  // The client notices the close on its own thread, so the test polls, for three seconds at most,
  // instead of checking at once.
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (run.client().connected() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(run.client().connected());
  EXPECT_TRUE(run.logged("⚠️ Connection closed by server"));
}

TEST(NetworkClient, RequestOperationsWriteTheirMapsInOrder) {
  FakeServer server;
  ClientRun run;
  log_in(server, run, {server.welcome(5, false)});
  NetworkClient& c = run.client();
  // Each row pairs a call with the exact map expected on TCP. The rows also fix defaults and
  // conversions: a craft quantity of 0 goes out as 1, a transfer without a quantity sends -1, "5"
  // becomes 5.0, 33.0 becomes 33, and an empty direction leaves its key out.
  const std::vector<std::pair<std::function<void()>, Map>> table = {
      {[&] { c.send_chat("hi"); }, Map{{"type", "chat"}, {"message", "hi"}}},
      {[&] {
         // Chunk keys are passed on as strings, and layer_id 0 is filled in although the call does
         // not give it.
         c.send_chunk_request({"0,0", "-1,2"});
       },
       Map{{"type", "chunk_request"}, {"chunks", Array{"0,0", "-1,2"}}, {"layer_id", 0}}},
      {[&] { c.send_harvest_start(17); }, Map{{"type", "harvest_start"}, {"resource_id", 17}}},
      {[&] { c.send_harvest_start(17, "tool_scrap_axe", "north"); }, Map{{"type", "harvest_start"},
                                                                         {"resource_id", 17},
                                                                         {"tool_item_id", "tool_scrap_axe"},
                                                                         {"facing_direction", "north"}}},
      {[&] { c.send_craft_request("plank", 0); },
       Map{{"type", "craft_request"}, {"recipe_id", "plank"}, {"quantity", 1}}},
      {[&] { c.send_pickup_item(8); }, Map{{"type", "pickup_item"}, {"entity_id", 8}}},
      {[&] { c.send_inventory_move("main", 3, "equip", "tool"); }, Map{{"type", "inventory_move"},
                                                                       {"src_type", "main"},
                                                                       {"src_slot", 3},
                                                                       {"dst_type", "equip"},
                                                                       {"dst_slot", "tool"}}},
      {[&] { c.send_drop_item("main", 2); }, Map{{"type", "drop_item"},
                                                 {"src_type", "main"},
                                                 {"src_slot", 2},
                                                 {"facing_dx", 0.0},
                                                 {"facing_dy", 0.0}}},
      {[&] { c.send_use_item(4); }, Map{{"type", "use_item"}, {"slot", 4}}},
      {[&] { c.send_place_tile(10, 20, "wall", "brick_wall"); }, Map{{"type", "place_tile"},
                                                                     {"world_x", 10.0},
                                                                     {"world_y", 20.0},
                                                                     {"tile_type", "wall"},
                                                                     {"item_id", "brick_wall"}}},
      {[&] { c.send_remove_tile(1, 2, "auto", "tool_scrap_hammer"); }, Map{{"type", "remove_tile"},
                                                                           {"world_x", 1.0},
                                                                           {"world_y", 2.0},
                                                                           {"tile_type", "auto"},
                                                                           {"item_id", "tool_scrap_hammer"}}},
      {[&] { c.send_place_furniture(5, 6, "scrap_chest", "S"); }, Map{{"type", "place_furniture"},
                                                                      {"world_x", 5.0},
                                                                      {"world_y", 6.0},
                                                                      {"item_id", "scrap_chest"},
                                                                      {"direction", "S"}}},
      {[&] { c.send_remove_furniture("5", 6.5); },
       Map{{"type", "remove_furniture"}, {"world_x", 5.0}, {"world_y", 6.5}}},
      {[&] { c.send_respawn(); }, Map{{"type", "respawn"}}},
      {[&] { c.send_dig_place(1.5, -2); }, Map{{"type", "dig_place"}, {"x", 1.5}, {"y", -2.0}}},
      {[&] { c.send_dig_start(33, ""); }, Map{{"type", "dig_start"}, {"hole_id", 33}}},
      {[&] { c.send_dig_start(33.0, "west"); },
       Map{{"type", "dig_start"}, {"hole_id", 33}, {"facing_direction", "west"}}},
      {[&] { c.send_dig_cancel(); }, Map{{"type", "dig_cancel"}}},
      {[&] { c.send_hole_use("12"); }, Map{{"type", "hole_use"}, {"hole_id", 12}}},
      {[&] { c.send_furniture_open(40); }, Map{{"type", "furniture_open"}, {"entity_id", 40}}},
      {[&] { c.send_furniture_transfer(40, "player", 1, "chest", 2); }, Map{{"type", "furniture_transfer"},
                                                                            {"entity_id", 40},
                                                                            {"from_source", "player"},
                                                                            {"from_slot", 1},
                                                                            {"to_source", "chest"},
                                                                            {"to_slot", 2},
                                                                            {"quantity", -1}}},
      {[&] { c.send_furniture_close(40); }, Map{{"type", "furniture_close"}, {"entity_id", 40}}},
  };
  // All rows share one connection, so a surplus message from one row would be read by the next and
  // fail the comparison there.
  for (const auto& [call, expected] : table) {
    call();
    // Values that do not convert drop these silently: nothing goes out before the next row.
    c.send_hole_use("not a number");
    // An empty value has no integer form, and the array in the next call has no float form, so
    // neither request can be built.
    c.send_furniture_open(Value());
    c.send_dig_place(Value(Array{}), 1.0);
    auto got = server.read();
    ASSERT_TRUE(got) << to_debug_string(expected);
    // Whole maps are compared, so a missing key, an extra key or a different value fails the row.
    EXPECT_EQ(*got, expected);
  }
}

// The simulator, given explicitly (a build without it gives no parameters).
TEST(NetworkClient, SimulatorHoldsIncomingMessagesAndRoutesMovementThroughTheQueue) {
  FakeServer server;
  NetSimConfig sim;
  // One parameter above zero is enough to make the simulator active. The others stay at zero, as
  // the banner below shows.
  sim.in_ms = 150.0;
  ClientRun run(sim);
  log_in(server, run, {server.welcome(9)});
  EXPECT_TRUE(run.logged("🧪 NetSim enabled: in=150±0ms out=0±0ms drop_in=0.00 drop_out=0.00"));

  // The clock is read before the write, so the measured time covers the complete hold of 150 ms.
  // The check for 140 leaves a little room for rounding.
  const auto written = std::chrono::steady_clock::now();
  ASSERT_TRUE(server.write(Map{{"type", "chat"}, {"message", "late"}}));
  ASSERT_TRUE(run.inbox().wait_for("chat", 3s));
  EXPECT_GE(std::chrono::steady_clock::now() - written, 140ms);

  // With the simulator on, movement takes the queue, and UDP is not ready yet.
  run.client().send_move(200.0, 0.0);
  // Without the simulator the same call goes straight out as a datagram before udp_welcome. Here
  // the move passes through the queue, which drops movement while UDP is not ready.
  EXPECT_TRUE(datagrams_of(server, "move", 400ms).empty());
}

TEST(NetworkClient, SimulatorDropsIncomingMessagesButNeverThePong) {
  FakeServer server;
  NetSimConfig sim;
  // Only the incoming side drops, so the ping still reaches the server. Logging in works even at
  // probability 1 because the welcome is exempt from dropping.
  sim.drop_in_p = 1.0;
  ClientRun run(sim);
  log_in(server, run, {server.welcome(9, false)});
  run.client().send_ping();
  ASSERT_TRUE(server.read());
  // The chat is written ahead of the pong, so once the pong has arrived a chat that was not
  // dropped should have been seen already. The 200 ms wait below is extra margin.
  ASSERT_TRUE(server.write({Map{{"type", "chat"}, {"message", "lost"}}, Map{{"type", "pong"}}}));
  EXPECT_TRUE(run.inbox().wait_for("pong"));
  EXPECT_FALSE(run.inbox().wait_for("chat", 200ms));
}

}  // namespace
}  // namespace morevanth
