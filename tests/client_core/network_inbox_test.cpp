/*
 * Checks how incoming messages wait for the next frame: some kinds keep the newest in a slot,
 * chunk messages and deltas merge, and the rest queue. take_snapshots empties the slots and merged
 * messages together, while pop hands out the queue one by one. The single-threaded tests pin down
 * the merge rules with small traced inputs. The last test runs two producer threads against a
 * consuming loop and checks that order, merging and completeness hold there too.
 */
#include "client/view/network_inbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace morevanth {
namespace {

// The marker goes into the tiles of every entry, so after a merge a test can tell which message an
// entry came from.
Map chunk_message(std::int64_t layer, std::vector<std::string> keys, int marker = 0) {
  Map chunks;
  for (auto& k : keys) chunks.set(k, Map{{"tiles", Array{marker}}});
  return Map{{"type", "chunk_data"}, {"layer_id", layer}, {"chunks", std::move(chunks)}};
}

// Requires "chunks" to be a map, since the lookup is dereferenced unchecked. Keys come in the
// map's own iteration order, which the expected lists have to match.
std::vector<std::string> chunk_keys(const Map& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : *m.get_map("chunks")) out.push_back(k);
  return out;
}

TEST(NetworkInbox, SnapshotSlotsKeepOnlyTheNewest) {
  NetworkInbox inbox;
  for (int i = 1; i <= 3; ++i) {
    inbox.push(Map{{"type", "state_update"}, {"state_seq", i}});
    inbox.push(Map{{"type", "players_update"}, {"players_seq", i}});
    inbox.push(Map{{"type", "time_update"}, {"game_time", 100.0 + i}});
    inbox.push(Map{{"type", "inventory_update"}, {"n", i}});
  }
  // Twelve pushes leave the queue empty: the four snapshot kinds go to their slots and never count
  // as queued.
  EXPECT_EQ(inbox.queued(), 0u);
  TakenSnapshots t = inbox.take_snapshots();
  ASSERT_TRUE(t.state_update && t.players_update && t.time_update && t.inventory_update);
  EXPECT_EQ(t.state_update->get_int("state_seq"), 3);
  EXPECT_EQ(t.players_update->get_int("players_seq"), 3);
  EXPECT_EQ(t.time_update->get_number("game_time"), 103.0);
  EXPECT_EQ(t.inventory_update->get_int("n"), 3);
  // Taking moves the contents out, so a second take without a push in between finds every slot
  // empty.
  TakenSnapshots again = inbox.take_snapshots();
  EXPECT_FALSE(again.state_update || again.players_update || again.time_update || again.inventory_update);
}

TEST(NetworkInbox, ChunkMessagesMergeOnlyWithinOneLayer) {
  struct Case {
    const char* name;
    std::vector<Map> messages;
    std::int64_t layer;
    std::vector<std::string> keys;
    int marker_of_0_0;
  };
  std::vector<Case> cases;
  cases.push_back({"same layer merges, later entry wins",
                   {chunk_message(0, {"0,0", "1,0"}, 1), chunk_message(0, {"0,0", "2,0"}, 2)},
                   0,
                   {"0,0", "1,0", "2,0"},
                   2});
  cases.push_back({"another layer replaces the pending message",
                   {chunk_message(0, {"0,0", "1,0"}, 1), chunk_message(1, {"0,0"}, 3)},
                   1,
                   {"0,0"},
                   3});
  // The layer matches its neighbours, so the array in place of the chunk map is what prevents
  // merging. It replaces the first message, and the third replaces it in turn, leaving marker 4.
  Map broken = chunk_message(0, {"5,5"});
  broken.set("chunks", Array{});
  cases.push_back({"a message whose chunks are not a map replaces",
                   {chunk_message(0, {"0,0"}, 1), broken, chunk_message(0, {"0,0"}, 4)},
                   0,
                   {"0,0"},
                   4});
  for (Case& c : cases) {
    NetworkInbox inbox;
    // The push consumes the case's messages, which is why the loop takes each case by non-const
    // reference.
    for (Map& m : c.messages) inbox.push(std::move(m));
    TakenSnapshots t = inbox.take_snapshots();
    ASSERT_TRUE(t.chunk_data) << c.name;
    EXPECT_EQ(message_layer(*t.chunk_data), c.layer) << c.name;
    EXPECT_EQ(chunk_keys(*t.chunk_data), c.keys) << c.name;
    const Map* first = t.chunk_data->get_map("chunks")->get_map("0,0");
    ASSERT_NE(first, nullptr) << c.name;
    EXPECT_EQ((*first->get_array("tiles"))[0].as_int(), c.marker_of_0_0) << c.name;
  }
}

TEST(NetworkInbox, OtherMessagesQueueInArrivalOrder) {
  NetworkInbox inbox;
  inbox.push(Map{{"type", "welcome"}});
  inbox.push(Map{{"type", "chat"}, {"message", "a"}});
  inbox.push(Map{{"no_type", 1}});
  inbox.push(Map{{"type", "chat"}, {"message", "b"}});
  ASSERT_EQ(inbox.queued(), 4u);
  EXPECT_EQ(message_type(*inbox.pop()), "welcome");
  EXPECT_EQ(inbox.pop()->get_str("message"), "a");
  // A message without a type is queued like the others and reads back as an empty type.
  EXPECT_EQ(message_type(*inbox.pop()), "");
  EXPECT_EQ(inbox.pop()->get_str("message"), "b");
  EXPECT_FALSE(inbox.pop());
}

TEST(NetworkInbox, DeltasFoldIntoOneEquivalentDelta) {
  NetworkInbox inbox;
  auto snap = [](std::int64_t id, int hp) { return Value(Map{{"id", id}, {"type", 5}, {"health", hp}}); };
  inbox.push(Map{{"type", "state_delta"}, {"state_seq", 1}, {"upsert", Array{snap(1, 10), snap(2, 10)}}});
  inbox.push(
      Map{{"type", "state_delta"}, {"state_seq", 2}, {"upsert", Array{snap(1, 5)}}, {"remove", Array{2, 3}}});
  inbox.push(Map{{"type", "state_delta"}, {"state_seq", 3}, {"upsert", Array{snap(3, 1)}}});
  TakenSnapshots t = inbox.take_snapshots();
  ASSERT_TRUE(t.state_delta);
  const PendingStateDelta& d = *t.state_delta;
  EXPECT_EQ(d.merged, 3u);
  EXPECT_EQ(d.top.get_int("state_seq"), 3);
  EXPECT_FALSE(d.full);
  // 3 stays listed although a later delta upserts it, so whoever applies the fold has to do the
  // removes before the upserts, or 3 would be lost.
  EXPECT_EQ(d.removes, (std::vector<std::int64_t>{2, 3}));
  std::map<std::int64_t, std::int64_t> health;
  // Entries that are not maps are passed over, which leaves room for a voided upsert to keep its
  // place in the list. Should an id occur twice, the later entry wins here.
  for (const Value& v : d.upserts) {
    if (v.as_map() != nullptr) health[v.as_map()->get_int("id")] = v.as_map()->get_int("health");
  }
  // 2 was upserted then removed: its upsert is void; 3 was removed then upserted: it stays.
  EXPECT_EQ(health, (std::map<std::int64_t, std::int64_t>{{1, 5}, {3, 1}}));

  inbox.push(Map{{"type", "state_delta"}, {"upsert", Array{snap(9, 1)}}, {"remove", Array{4}}});
  // A full delta makes what was pending irrelevant: the upsert of 9 and the remove of 4 both
  // vanish, and just 8 is left.
  inbox.push(Map{{"type", "state_delta"}, {"full", true}, {"upsert", Array{snap(8, 1)}}});
  t = inbox.take_snapshots();
  ASSERT_TRUE(t.state_delta);
  EXPECT_TRUE(t.state_delta->full);
  EXPECT_TRUE(t.state_delta->removes.empty());
  ASSERT_EQ(t.state_delta->upserts.size(), 1u);
  EXPECT_EQ(t.state_delta->upserts[0].as_map()->get_int("id"), 8);
}

// Two producers as the transport runs them: the connection thread (FIFO, chunks,
// state) and the UDP thread (players), against a consumer taking as a frame does.
TEST(NetworkInbox, TwoProducersLoseNoQueuedMessageOrChunk) {
  NetworkInbox inbox;
  constexpr int kMessages = 4000;
  std::atomic<bool> done_tcp{false}, done_udp{false};
  std::thread tcp([&] {
    for (int i = 0; i < kMessages; ++i) {
      inbox.push(Map{{"type", "chat"}, {"seq", i}});
      // The shared key "0,0" makes pending messages overlap, while the numbered key shows whether
      // a merge dropped one. At i = 0 the two coincide, so 4000 messages give 4000 distinct keys.
      inbox.push(chunk_message(0, {std::to_string(i) + ",0", "0,0"}, i));
      inbox.push(Map{{"type", "state_update"}, {"state_seq", i}});
    }
    // Set after the last push, so a consumer that sees both flags knows that everything is already
    // in the inbox.
    done_tcp = true;
  });
  std::thread udp([&] {
    for (int i = 0; i < kMessages; ++i) inbox.push(Map{{"type", "players_update"}, {"players_seq", i}});
    done_udp = true;
  });
  // The last-seen numbers start at -1 so that sequence 0 counts as newer. All these locals belong
  // to the consuming thread and need no lock.
  std::int64_t next_chat = 0, last_state = -1, last_players = -1;
  std::set<std::string> chunks;
  bool order_ok = true, snapshots_monotonic = true;
  auto drain = [&] {
    TakenSnapshots t = inbox.take_snapshots();
    if (t.chunk_data) {
      for (auto& k : chunk_keys(*t.chunk_data)) chunks.insert(k);
    }
    if (t.state_update) {
      const auto s = t.state_update->get_int("state_seq");
      // Gaps are fine, since a newer snapshot may overwrite an unread one; a repeated or older
      // number is not.
      snapshots_monotonic = snapshots_monotonic && s > last_state;
      last_state = s;
    }
    if (t.players_update) {
      const auto s = t.players_update->get_int("players_seq");
      snapshots_monotonic = snapshots_monotonic && s > last_players;
      last_players = s;
    }
    while (auto m = inbox.pop()) {
      // Comparing with a running count catches a lost, doubled or reordered chat message alike.
      order_ok = order_ok && m->get_int("seq") == next_chat;
      ++next_chat;
    }
  };
  while (!(done_tcp && done_udp)) drain();
  tcp.join();
  udp.join();
  // Messages pushed after the loop's last drain but before the flags were read are still waiting,
  // so one more pass is needed before the totals are checked.
  drain();
  EXPECT_TRUE(order_ok);
  EXPECT_EQ(next_chat, kMessages);
  EXPECT_TRUE(snapshots_monotonic);
  EXPECT_EQ(last_state, kMessages - 1);
  EXPECT_EQ(last_players, kMessages - 1);
  EXPECT_EQ(chunks.size(), static_cast<std::size_t>(kMessages));  // "0,0" repeats; every other key once
}

}  // namespace
}  // namespace morevanth
