// Optional wire features through the real server: a client without them gets
// the plain messages, a state_delta client ends up holding exactly what a
// state_update client is sent, and compact players_update datagrams restore to
// the full form. A harvested node's progress reaches a state_delta client at a
// pace, its other changes at once.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "shared/compact_players.h"
#include "support/server_process.h"
#include "support/test_client.h"
#include "tools/playthrough/bot.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using testing::ServerProcess;
using testing::TempDir;
using testing::TestClient;

Map with_features(std::initializer_list<const char*> names) {
  Array list;
  for (const char* n : names) list.emplace_back(n);
  return Map{{"features", std::move(list)}};
}

std::set<std::string> keys_of(const Map& m) {
  std::set<std::string> out;
  for (const auto& [k, v] : m) out.insert(k);
  return out;
}

// What a client has been told is around it, by id: the last state_update's
// list, or the sum of the state_delta messages so far.
class HeldEntities {
 public:
  void apply(const Map& message) {
    const bool delta = message.get_str("type") == "state_delta";
    if (!delta || message.get_bool("full")) held_.clear();
    if (const Array* removed = message.get_array("remove"); delta && removed != nullptr) {
      for (const Value& id : *removed) held_.erase(id.as_int().value_or(0));
    }
    if (const Array* list = message.get_array(delta ? "upsert" : "entities")) {
      for (const Value& v : *list) {
        if (const Map* e = v.as_map()) held_[e->get_int("id")] = *e;
      }
    }
  }
  std::set<std::int64_t> ids() const {
    std::set<std::int64_t> out;
    for (const auto& [id, e] : held_) out.insert(id);
    return out;
  }
  const std::map<std::int64_t, Map>& held() const { return held_; }

 private:
  std::map<std::int64_t, Map> held_;
};

class WireFeatures : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(dir_.path());
    ASSERT_TRUE(server_->start({"--new-world", "--seed", "abc"})) << server_->log();
  }
  void TearDown() override {
    if (server_->alive()) {
      EXPECT_EQ(server_->stop(), 0) << server_->log();
    }
  }

  // Reads state messages of both clients until their held ids agree (and
  // `want` holds, when given); the ids then, or nothing after the time limit.
  std::optional<std::set<std::int64_t>> agree(
      TestClient& plain, HeldEntities& p, TestClient& delta, HeldEntities& d,
      const std::function<bool(const std::set<std::int64_t>&)>& want = {}) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (Map& m : plain.drain(50ms)) {
        if (m.get_str("type") == "state_update") p.apply(m);
        EXPECT_NE(m.get_str("type"), "state_delta");
      }
      for (Map& m : delta.drain(50ms)) {
        if (m.get_str("type") == "state_delta") d.apply(m);
        EXPECT_NE(m.get_str("type"), "state_update");
      }
      const auto ids = p.ids();
      if (!ids.empty() && ids == d.ids() && (!want || want(ids))) return ids;
    }
    return std::nullopt;
  }

  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(WireFeatures, WithoutFeaturesOrWithUnknownOnesTheMessagesAreThePlainOnes) {
  TestClient none(server_->port());
  ASSERT_TRUE(none.login("Plain")) << server_->log();
  TestClient unknown(server_->port());
  ASSERT_TRUE(unknown.login("Curious", Map{{"features", Array{Value("teleport"), Value(7), Value()}}}));
  for (TestClient* c : {&none, &unknown}) {
    auto state = c->wait_for("state_update");
    ASSERT_TRUE(state) << server_->log();
    EXPECT_EQ(keys_of(*state), (std::set<std::string>{"type", "entities", "game_time", "state_seq"}));
    c->udp_hello();
    // The datagram is the plain encoding: packing what it decodes to gives
    // the same bytes (64-bit floats, every field present).
    std::optional<std::string> raw;
    for (int i = 0; i < 40 && !raw; ++i) {
      auto bytes = c->udp().receive_raw();
      if (!bytes) continue;
      auto m = Protocol::decode_datagram(bytes->data(), bytes->size());
      if (m && m->get_str("type") == "players_update") raw = bytes;
    }
    ASSERT_TRUE(raw);
    const Map decoded = *Protocol::decode_datagram(raw->data(), raw->size());
    EXPECT_EQ(Protocol::pack(decoded), *raw);
    const Map* own = decoded.get_array("players")->front().as_map();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->contains("max_health"));
    EXPECT_EQ(own->find("x")->kind(), Value::Kind::Float);
  }
  const auto later = none.collect("state_delta", 1500ms);
  EXPECT_TRUE(later.empty());
}

TEST_F(WireFeatures, DeltaClientHoldsWhatAPlainClientIsSentThroughSpawnsRemovalsAndReconnects) {
  TestClient plain(server_->port());
  ASSERT_TRUE(plain.login("Watcher")) << server_->log();
  auto delta = std::make_unique<TestClient>(server_->port());
  ASSERT_TRUE(delta->login("Delta", with_features({"state_delta", "compact_players"})));
  HeldEntities p, d;

  // The first message is the whole list.
  auto first = delta->wait_for("state_delta");
  ASSERT_TRUE(first) << server_->log();
  EXPECT_TRUE(first->get_bool("full"));
  EXPECT_TRUE(first->contains("game_time"));
  EXPECT_TRUE(first->contains("state_seq"));
  EXPECT_TRUE(first->get_array("remove")->empty());
  d.apply(*first);

  auto start = agree(plain, p, *delta, d);
  ASSERT_TRUE(start) << server_->log();
  EXPECT_TRUE(start->count(plain.player_id()) && start->count(delta->player_id()));

  // Spawns: a third player arrives and drops a tool at its feet.
  TestClient actor(server_->port());
  ASSERT_TRUE(actor.login("Actor"));
  ASSERT_TRUE(actor.send(Map{{"type", "drop_item"}, {"src_type", "main"}, {"src_slot", 0}}));
  std::int64_t dropped = 0;
  auto with_item = agree(plain, p, *delta, d, [&](const std::set<std::int64_t>& ids) {
    for (std::int64_t id : ids) {
      if (p.held().at(id).get_int("type") == 3) dropped = id;
    }
    return ids.count(actor.player_id()) != 0 && dropped != 0;
  });
  ASSERT_TRUE(with_item) << server_->log();
  // Not only the same ids: the same snapshots, for what does not change by the step.
  EXPECT_EQ(d.held().at(dropped), p.held().at(dropped));

  // Removals: the item is picked up again, the actor leaves.
  ASSERT_TRUE(actor.send(Map{{"type", "pickup_item"}, {"entity_id", dropped}}));
  ASSERT_TRUE(agree(plain, p, *delta, d, [&](const auto& ids) { return ids.count(dropped) == 0; }));
  actor.close();
  ASSERT_TRUE(agree(plain, p, *delta, d, [&](const auto& ids) { return ids.count(actor.player_id()) == 0; }));

  // Reconnect: a new connection starts from nothing with a full list.
  delta.reset();
  delta = std::make_unique<TestClient>(server_->port());
  ASSERT_TRUE(delta->login("Delta", with_features({"state_delta"})));
  HeldEntities fresh;
  auto again = delta->wait_for("state_delta");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->get_bool("full"));
  fresh.apply(*again);
  ASSERT_TRUE(agree(plain, p, *delta, fresh, [&](const auto& ids) {
    return ids.count(delta->player_id()) != 0;
  })) << server_->log();
}

TEST_F(WireFeatures, CompactPlayersDatagramsRestoreToTheFullForm) {
  TestClient compact(server_->port());
  ASSERT_TRUE(compact.login("Small", with_features({"compact_players"})));
  compact.udp_hello();
  std::optional<std::string> raw;
  for (int i = 0; i < 40 && !raw; ++i) {
    auto bytes = compact.udp().receive_raw();
    if (!bytes) continue;
    auto m = Protocol::decode_datagram(bytes->data(), bytes->size());
    if (m && m->get_str("type") == "players_update") raw = bytes;
  }
  ASSERT_TRUE(raw) << server_->log();
  Map message = *Protocol::decode_datagram(raw->data(), raw->size());
  const Map* own = message.get_array("players")->front().as_map();
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->contains("max_health"));  // at its default
  EXPECT_LT(own->size(), 17u);
  restore_compact_players_update(message, compact.player_id());
  const Map* restored = message.get_array("players")->front().as_map();
  for (const char* key : {"id", "type", "x", "y", "vx", "vy", "layer_id", "username", "health", "max_health",
                          "hunger", "thirst", "max_thirst", "radiation", "cold", "harvesting_target",
                          "harvest_progress", "facing_direction", "is_dead"}) {
    EXPECT_TRUE(restored->contains(key)) << key;
  }
  EXPECT_EQ(restored->get_str("username"), "Small");
  EXPECT_EQ(restored->find("x")->kind(), Value::Kind::Float);
  // The TCP stream stays the plain one: compact_players alone does not ask for deltas.
  EXPECT_TRUE(compact.wait_for("state_update"));
}

TEST_F(WireFeatures, AHarvestedNodesProgressComesAtAPaceItsOtherChangesAtOnce) {
  TestClient watcher(server_->port());
  ASSERT_TRUE(watcher.login("Onlooker", with_features({"state_delta"}))) << server_->log();
  TestClient c(server_->port());
  bot::Bot b(c);
  ASSERT_TRUE(b.join("Feller")) << server_->log();

  // The watcher reads while the bot harvests (the bot's calls block).
  std::atomic<bool> stop{false};
  std::vector<Map> seen;
  std::thread reader([&] {
    while (!stop) {
      for (Map& m : watcher.drain(50ms)) {
        if (m.get_str("type") == "state_delta") seen.push_back(std::move(m));
      }
    }
  });
  std::optional<std::int64_t> tree;
  bool felled = false;
  std::set<std::int64_t> tried;
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < 60 && !felled; ++i) {
    b.pump(100ms);
    if (i == 10) b.request_chunks_around(3);
    // The nearest tree the bot can walk to (one behind water is skipped).
    for (const bot::SeenEntity* t : b.map().resources("tree", 0, b.x(), b.y())) {
      if (tried.insert(t->id).second) {
        tree = t->id;
        felled = b.harvest(t->id, "tool_scrap_axe", 40.0);
        break;
      }
    }
    if (tried.size() >= 3) break;
  }
  const double harvesting_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::this_thread::sleep_for(500ms);
  stop = true;
  reader.join();
  ASSERT_TRUE(felled) << "no tree felled near the spawn point\n" << server_->log();

  // The tree's entries as the watcher was sent them.
  HeldEntities held;
  std::vector<Map> entries;
  bool removed = false;
  for (const Map& m : seen) {
    held.apply(m);
    for (const Value& v : *m.get_array("upsert")) {
      if (const Map* e = v.as_map(); e != nullptr && e->get_int("id") == *tree) entries.push_back(*e);
    }
    if (const Array* gone = m.get_array("remove")) {
      for (const Value& id : *gone) removed = removed || id.as_int() == *tree;
    }
  }
  EXPECT_TRUE(removed) << "the felled tree leaves the watcher's view at once";
  EXPECT_EQ(held.ids().count(*tree), 0u);

  int starts = 0;
  int progress_only = 0;
  int hits = 0;
  double highest = 0.0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const Map& before = entries[i - 1];
    const Map& after = entries[i];
    if (!before.get_bool("being_harvested") && after.get_bool("being_harvested")) ++starts;
    if (after.get_number("health") < before.get_number("health")) ++hits;
    Map same = after;
    same.set("harvest_progress", before.get_number("harvest_progress"));
    if (same == before) {
      ++progress_only;
      EXPECT_GT(after.get_number("harvest_progress"), before.get_number("harvest_progress"));
    }
    highest = std::max(highest, after.get_number("harvest_progress"));
  }
  EXPECT_GE(starts + (entries.front().get_bool("being_harvested") ? 1 : 0), 1);
  EXPECT_GE(hits, 1) << "each hit's damage goes at once";
  EXPECT_GT(progress_only, 0) << "the progress still flows between hits";
  EXPECT_GT(highest, 0.5);
  // Sent with every pass, a harvested node's entry would come about 20 times a
  // second; paced, its progress alone comes at most 4 times a second.
  EXPECT_LE(progress_only, static_cast<int>(harvesting_s / 0.25) + 2)
      << entries.size() << " entries in " << harvesting_s << " s";
}

}  // namespace
}  // namespace morevanth
