// Hostile bytes through the real server. Each case attacks from its own
// connection or UDP socket while a bystander stays connected; afterwards the
// server must still serve the bystander and accept a newcomer, and must save and
// reload the world with the bystander's state intact (SIGINT, restart, log in
// again). Handler exceptions are the dispatcher fuzz target's business: their
// log category is off in the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <thread>

#include "support/server_process.h"
#include "support/test_client.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using testing::ServerProcess;
using testing::TempDir;
using testing::TestClient;
using testing::UdpTestSocket;

// Generous for a sanitizer build of the server, which runs several times slower.
constexpr auto REPLY_WAIT = 20s;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr std::int64_t INT64_MAX_V = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t INT64_MIN_V = std::numeric_limits<std::int64_t>::min();

// The shifts put the highest byte first, the order MessagePack uses for lengths: 300000 is
// 0x000493E0 and becomes 00 04 93 E0. The brace list builds exactly four characters, so zero bytes
// are kept.
std::string be32(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}

// Adds up quantities per item_id over both bags and equipment, so moving a stack between the two
// leaves the totals unchanged: stacks of 5 and 2 count as 7. An update without an inventory gives
// an empty result, which callers then read through operator[] as 0 for an item that is not there.
std::map<std::string, std::int64_t> item_totals(const Map& inventory_update) {
  std::map<std::string, std::int64_t> totals;
  const Map* inv = inventory_update.get_map("inventory");
  if (inv == nullptr) return totals;
  auto add = [&](const Value& v) {
    // A slot whose value is not a map adds nothing.
    if (const Map* s = v.as_map()) totals[s->get_str("item_id")] += s->get_int("quantity");
  };
  if (const Map* items = inv->get_map("items")) {
    for (const auto& [slot, stack] : *items) add(stack);
  }
  if (const Map* equipment = inv->get_map("equipment")) {
    for (const auto& [slot, stack] : *equipment) add(stack);
  }
  return totals;
}

// A missing field reads as 0.0 and so passes; only a NaN or an infinity in a position or velocity
// fails.
bool finite_snapshot(const Map& e) {
  for (const char* key : {"x", "y", "vx", "vy"}) {
    if (!std::isfinite(e.get_number(key, 0.0))) return false;
  }
  return true;
}

// Every request of the catalogue in a well-formed shape; the ids name nothing
// that exists, so a well-formed copy changes little.
struct Shape {
  std::string type;
  Map fields;
};

// Built once and shared by reference. variants() derives its messages from these entries, so a
// request added here takes part in all three field barrages.
const std::vector<Shape>& catalogue() {
  static const std::vector<Shape> shapes = {
      {"ping", {}},
      {"pong", {}},
      {"chat", {{"message", "hi"}}},
      {"chunk_request", {{"chunks", Array{"0,0"}}, {"layer_id", 0}}},
      {"respawn", {}},
      {"harvest_start",
       {{"resource_id", 999999}, {"tool_item_id", "tool_scrap_axe"}, {"facing_direction", "north"}}},
      {"harvest_cancel", {}},
      {"pickup_item", {{"entity_id", 999999}}},
      {"drop_item", {{"src_type", "main"}, {"src_slot", 20}, {"facing_dx", 1.0}, {"facing_dy", 0.0}}},
      {"inventory_move", {{"src_type", "main"}, {"src_slot", 20}, {"dst_type", "main"}, {"dst_slot", 21}}},
      {"use_item", {{"slot", 20}}},
      {"craft_request", {{"recipe_id", "scrap_axe"}, {"quantity", 1}}},
      {"place_tile",
       {{"world_x", 64.0}, {"world_y", 64.0}, {"tile_type", "floor"}, {"item_id", "building_scrap_floor"}}},
      {"remove_tile",
       {{"world_x", 64.0}, {"world_y", 64.0}, {"tile_type", "auto"}, {"item_id", "tool_scrap_hammer"}}},
      {"place_furniture",
       {{"world_x", 64.0}, {"world_y", 64.0}, {"item_id", "furniture_chest"}, {"direction", "S"}}},
      {"remove_furniture", {{"world_x", 64.0}, {"world_y", 64.0}}},
      {"furniture_open", {{"entity_id", 999999}}},
      {"furniture_transfer",
       {{"entity_id", 999999},
        {"from_source", "player"},
        {"to_source", "chest"},
        {"from_slot", 0},
        {"to_slot", -1},
        {"quantity", -1}}},
      {"furniture_close", {{"entity_id", 999999}}},
      {"dig_place", {{"x", 1.0e6}, {"y", 1.0e6}}},
      {"dig_start", {{"hole_id", 999999}, {"facing_direction", "south"}}},
      {"dig_cancel", {}},
      {"hole_use", {{"hole_id", 999999}}},
      {"move", {{"vx", 100.0}, {"vy", 0.0}}},
  };
  return shapes;
}

// Every catalogue message once with each field replaced by each of `values`
// (and once without it), plus the bare type with each value as its `type`.
std::vector<Map> variants(const std::vector<Value>& values) {
  // A shape with f fields and v values yields 1 + f * (1 + v) messages: pickup_item has one field,
  // so seven values give 9, namely the valid one, the one without entity_id and seven altered
  // ones.
  std::vector<Map> out;
  for (const Shape& shape : catalogue()) {
    Map base = shape.fields;
    base.set("type", shape.type);
    out.push_back(base);
    // Walks the shape's own fields, not base, so the type stays valid here and each message still
    // names its request.
    for (const auto& [key, valid] : shape.fields) {
      Map without = base;
      without.erase(key);
      out.push_back(without);
      for (const Value& v : values) {
        // Starts again from base each time, so just one field is wrong per message and the others
        // cannot cause an earlier rejection.
        Map changed = base;
        changed.set(key, v);
        out.push_back(std::move(changed));
      }
    }
  }
  for (const Value& v : values) out.push_back(Map{{"type", v}});
  return out;
}

// One value of each kind. Some fit some fields, as 7 does for a slot, but no field accepts them
// all. The array mixes a number with a valid chunk key, so for "chunks" the container is right
// while one element is not.
const std::vector<Value>& wrong_types() {
  static const std::vector<Value> v = {
      Value(nullptr),       Value(true),          Value("x"), Value(7), Value(Array{Value(1), Value("0,0")}),
      Value(Map{{"a", 1}}), Value(Bytes{1, 2, 3})};
  return v;
}

// Besides NaN and the infinities, 1.0e308 is finite but overflows to infinity when doubled, and
// 2.5 is a fraction where a slot or id is expected.
const std::vector<Value>& non_finite_numbers() {
  static const std::vector<Value> v = {Value(NaN),      Value(INF),  Value(-INF), Value(1.0e308),
                                       Value(-1.0e308), Value(-0.0), Value(2.5)};
  return v;
}

// The integers sit at the edges of conversions: 2147483648 is one more than a signed 32-bit
// integer holds, and ~0ULL is above the signed 64-bit maximum and turns into -1 if cast to it. The
// texts go into number fields as well as into names.
const std::vector<Value>& missing_things() {
  static const std::vector<Value> v = {Value(-1),
                                       Value(0),
                                       Value(999999),
                                       Value(2147483648LL),
                                       Value(INT64_MAX_V),
                                       Value(INT64_MIN_V),
                                       Value(~0ULL),
                                       Value("nonexistent"),
                                       Value(""),
                                       Value("pocket"),
                                       Value(std::string(3000, 'z'))};
  return v;
}

// The fixture's base class needs HostileCase complete, and HostileCase holds a function taking the
// fixture, so the fixture is declared ahead of both.
class HostileInput;
using Attack = std::function<void(HostileInput&)>;

struct HostileCase {
  const char* name;
  Attack attack;
};

class HostileInput : public ::testing::TestWithParam<HostileCase> {
 public:
  // Runs anew for each case, so each gets its own directory, server and world. A failed ASSERT
  // here makes gtest skip the test body but still run TearDown().
  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(dir_.path());
    ASSERT_TRUE(server_->start({"--new-world", "--seed", "hostile"})) << server_->log();
    bystander_ = std::make_unique<TestClient>(server_->port());
    auto welcome = bystander_->login("Bystander");
    ASSERT_TRUE(welcome) << server_->log();
    // Kept for two later checks: that the bystander has not been moved during a case, and that the
    // restarted server puts it back at the same place.
    bystander_spawn_ = {welcome->get_number("spawn_x"), welcome->get_number("spawn_y")};
    bystander_->send(Map{{"type", "chat"}, {"message", "/give resource_stone 7"}});
    // Waits until the stones have arrived, so the 7 that after_attack() expects is in the
    // inventory before the case begins.
    ASSERT_TRUE(bystander_->wait_for("inventory_update", REPLY_WAIT, [](const Map& m) {
      return item_totals(m)["resource_stone"] == 7;
    })) << server_->log();
  }
  // Also runs after a failure, when the server may not have started or may have died, hence both
  // checks. After a complete run it stops the second server run, which after_attack() leaves
  // going.
  void TearDown() override {
    if (server_ && server_->alive()) server_->stop();
  }

  ServerProcess& server() { return *server_; }
  TestClient& bystander() { return *bystander_; }
  std::pair<double, double> bystander_spawn() const { return bystander_spawn_; }

  // A hostile player that logged in normally; its starter items are remembered.
  TestClient& mallory() {
    // Logs in on first use, so cases that never call this have no such player. The checks are
    // EXPECT because ASSERT needs a function returning void. If no inventory arrives, the baseline
    // stays empty and barrage() reports whatever items show up later.
    if (!mallory_) {
      mallory_ = std::make_unique<TestClient>(server_->port());
      EXPECT_TRUE(mallory_->login("Mallory")) << server_->log();
      auto inv = mallory_->wait_for("inventory_update", REPLY_WAIT);
      EXPECT_TRUE(inv);
      if (inv) mallory_start_items_ = item_totals(*inv);
      mallory_logged_in_ = true;
    }
    return *mallory_;
  }

  // Sends every message, then waits until the server has handled them all (its
  // pong to the last ping comes back) and checks what they left behind: no item
  // appeared or multiplied, every snapshot is finite, the sender is still served.
  void barrage(const std::vector<Map>& messages) {
    TestClient& m = mallory();
    std::string bytes;
    // All messages go out as one block of bytes, so the server finds many requests waiting at once
    // rather than one per read.
    for (const Map& msg : messages) bytes += Protocol::pack(msg);
    // Cancels whatever harvest or dig the messages may have started, so that it does not go on
    // yielding items while the checks run.
    bytes += Protocol::pack(Map{{"type", "harvest_cancel"}});
    bytes += Protocol::pack(Map{{"type", "dig_cancel"}});
    ASSERT_TRUE(m.send_raw(bytes));
    ASSERT_TRUE(m.send(Map{{"type", "ping"}}));
    // The barrage includes pings of its own: wait for the pong of the last one.
    for (std::size_t pings = 1 + count_type(messages, "ping"); pings > 0; --pings) {
      // Lists from variants() hold one ping of their own, so two pongs are awaited. Stopping at
      // the first would start the checks with most messages still unhandled.
      ASSERT_TRUE(m.wait_for("pong", REPLY_WAIT)) << server_->log();
    }
    auto inventories = m.collect("inventory_update", 1500ms);
    // No update means no change to compare. Otherwise only the last one counts, as it shows the
    // final state.
    if (!inventories.empty()) {
      for (const auto& [item, quantity] : item_totals(inventories.back())) {
        // Fewer items than at the start are fine, since valid copies may drop or use some. An item
        // absent at the start reads as 0 from the baseline, so a single new one fails.
        EXPECT_LE(quantity, mallory_start_items_[item]) << item << " appeared or multiplied";
      }
    }
    auto states = m.collect("state_update", 500ms);
    // Shows that the sender still receives the world, and guards back() below, which is undefined
    // on an empty list.
    ASSERT_FALSE(states.empty());
    for (const Value& e : *states.back().get_array("entities")) {
      EXPECT_TRUE(finite_snapshot(*e.as_map())) << "entity " << e.as_map()->get_int("id");
    }
  }

  static std::size_t count_type(const std::vector<Map>& messages, const std::string& type) {
    std::size_t n = 0;
    for (const Map& msg : messages) {
      // variants() also makes messages whose type is a number, a map or nil; as_str() gives null
      // for those and they are not counted.
      if (const Value* t = msg.find("type"); t != nullptr && t->as_str() != nullptr && *t->as_str() == type)
        ++n;
    }
    return n;
  }

  // Cases take this before and after their traffic and bound the difference, so that input from
  // outside cannot flood the log.
  std::size_t log_lines() const {
    const std::string log = server_->log();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  }

  void after_attack() {
    ASSERT_TRUE(server_->alive()) << server_->log();
    // The bystander is still served, and a newcomer can join and be heard.
    ASSERT_TRUE(bystander_->send(Map{{"type", "ping"}}));
    ASSERT_TRUE(bystander_->wait_for("pong", REPLY_WAIT)) << server_->log();
    TestClient newcomer(server_->port());
    ASSERT_TRUE(newcomer.login("Newcomer")) << server_->log();
    newcomer.send(Map{{"type", "chat"}, {"message", "still here?"}});
    ASSERT_TRUE(bystander_->wait_for("chat", REPLY_WAIT, [](const Map& m) {
      return m.get_str("message") == "still here?";
    })) << server_->log();

    // The world saves on SIGINT and reloads with the bystander's state.
    mallory_.reset();
    // From here on bystander() would dereference null, and mallory() would log in afresh, so
    // neither may be used after this point.
    bystander_.reset();
    newcomer.close();
    ASSERT_EQ(server_->stop(), 0) << server_->log();
    // Started without --new-world on the same directory, so the state checked below has to come
    // from the save.
    ASSERT_TRUE(server_->start()) << server_->log();
    TestClient again(server_->port());
    auto welcome = again.login("Bystander");
    ASSERT_TRUE(welcome) << server_->log();
    EXPECT_NEAR(welcome->get_number("spawn_x"), bystander_spawn_.first, 1e-6);
    EXPECT_NEAR(welcome->get_number("spawn_y"), bystander_spawn_.second, 1e-6);
    auto inv = again.wait_for("inventory_update", REPLY_WAIT);
    ASSERT_TRUE(inv);
    // Exactly 7: the stones were neither lost nor doubled by the save and reload.
    EXPECT_EQ(item_totals(*inv)["resource_stone"], 7);
    // The flag is set by mallory() alone. Logins made by expect_disconnected() use the same name
    // but leave it false.
    if (mallory_logged_in_) {
      TestClient back(server_->port());
      auto w = back.login("Mallory");
      ASSERT_TRUE(w) << server_->log();
      // Only finiteness is required, because valid moves in a barrage may have changed the
      // position.
      EXPECT_TRUE(std::isfinite(w->get_number("spawn_x")) && std::isfinite(w->get_number("spawn_y")));
      EXPECT_TRUE(std::isfinite(w->get_number("health")));
    }
  }

 private:
  // Members are destroyed in reverse order, so the clients go first, then the server, and the
  // directory it works in last. Keep this order.
  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<TestClient> bystander_;
  std::unique_ptr<TestClient> mallory_;
  std::map<std::string, std::int64_t> mallory_start_items_;
  bool mallory_logged_in_ = false;
  std::pair<double, double> bystander_spawn_;
};

// A connection whose first bytes are not a login map is closed without a reply.
void expect_refused(HostileInput& t, const std::string& first_bytes) {
  TestClient c(t.server().port());
  c.send_raw(first_bytes);
  EXPECT_TRUE(c.closed_by_server(REPLY_WAIT)) << t.server().log();
  // The connection is already closed here, so a short wait is enough to show that no welcome came
  // before the close.
  EXPECT_FALSE(c.wait_for("welcome", 100ms));
}

// Hostile bytes after a normal login end that connection (a decoding error).
void expect_disconnected(HostileInput& t, const std::string& bytes) {
  TestClient c(t.server().port());
  // A failed ASSERT leaves only this helper, not the calling case; the test body catches it
  // afterwards through HasFatalFailure().
  ASSERT_TRUE(c.login("Mallory"));
  c.send_raw(bytes);  // the server may close before all of it is written
  EXPECT_TRUE(c.closed_by_server(REPLY_WAIT)) << t.server().log();
}

// 0xdb starts a MessagePack string with a four-byte length. The length is truthful, 9437184 bytes,
// and the whole body follows, so it is the size that must be refused and not a cut-off frame.
std::string huge_string_frame() {
  const std::uint32_t n = 9u * 1024u * 1024u;
  std::string out = "\xdb";
  out.append(be32(n)).append(n, 'a');
  return out;
}

// 0xdf starts a map with a four-byte count. Each entry takes two bytes, so 300000 entries fit in
// 600005 bytes: small to send, but costly once each entry becomes a decoded key and value.
std::string huge_map_frame() {
  const std::uint32_t n = 300000;
  std::string out = "\xdf";
  out.append(be32(n));
  out.reserve(out.size() + n * 2);
  for (std::uint32_t i = 0; i < n; ++i) out += "\xa0\xc0";  // "" : nil
  return out;
}

// 0x91 is an array of one element, so every byte opens one more level around the final nil. A
// decoder that recurses per level would need 100000 stack frames for about 100 kB of input.
std::string deep_arrays_frame() {
  return std::string(100000, '\x91') + "\xc0";
}

// The name becomes part of the gtest name, so it must be unique and hold only letters, digits and
// underscores.
const HostileCase CASES[] = {
    {"GarbageBeforeLogin",
     [](HostileInput& t) {
       // 0xc1 is the one byte MessagePack never assigns, so decoding fails at once.
       expect_refused(t, "\xc1\xc1 definitely not msgpack");
       expect_refused(t, "GET / HTTP/1.1\r\nHost: example\r\n\r\n");  // 'G' decodes as an integer
     }},
    {"LoginNotAMap",
     [](HostileInput& t) {
       // These three decode properly, as an array, a nil and a text, so they reach the check for a
       // map instead of failing in the decoder.
       expect_refused(t, Protocol::pack(Array{"username", "Mallory"}));
       expect_refused(t, std::string("\xc0", 1));
       expect_refused(t, Protocol::pack(Value("Mallory")));
       // A map whose name is not a text is a login under the default name.
       TestClient c(t.server().port());
       c.send(Map{{"username", Array{1, 2}}});
       auto welcome = c.wait_for("welcome", REPLY_WAIT);
       ASSERT_TRUE(welcome) << t.server().log();
     }},
    {"NineMebibyteString",
     [](HostileInput& t) {
       // Sent both as the first bytes and after a login, since the limit has to hold in either
       // state of a connection.
       expect_refused(t, huge_string_frame());
       expect_disconnected(t, huge_string_frame());
     }},
    {"MapOf300000Entries",
     [](HostileInput& t) {
       expect_refused(t, huge_map_frame());
       expect_disconnected(t, huge_map_frame());
     }},
    {"LargestAllowedMap",
     [](HostileInput& t) {
       // 199,998 junk entries and a chat line: within the limits, so it is handled.
       Map big;
       big.reserve(200000);
       for (int i = 0; i < 199998; ++i) {
         std::string key = "k";
         key.append(std::to_string(i));
         big.append(std::move(key), Value(i));
       }
       // These two bring the map to 200000 entries. They come last, so the chat line is heard only
       // if the whole map was decoded.
       big.append("type", "chat");
       big.append("message", "from a big map");
       t.mallory().send(big);
       ASSERT_TRUE(t.bystander().wait_for("chat", REPLY_WAIT, [](const Map& m) {
         return m.get_str("message") == "from a big map";
       })) << t.server().log();
     }},
    {"ArraysNested100000Deep",
     [](HostileInput& t) {
       expect_refused(t, deep_arrays_frame());
       expect_disconnected(t, deep_arrays_frame());
     }},
    {"EveryFieldOfTheWrongTypeOrMissing", [](HostileInput& t) { t.barrage(variants(wrong_types())); }},
    {"NaNAndInfinitiesInEveryField", [](HostileInput& t) { t.barrage(variants(non_finite_numbers())); }},
    {"SlotsAndIdsThatDoNotExist", [](HostileInput& t) { t.barrage(variants(missing_things())); }},
    {"ChunkRequestWith10000Keys",
     [](HostileInput& t) {
       Array keys;
       // Gives 100 * 100 distinct keys, from "-50,-50" to "49,49".
       for (int x = -50; x < 50; ++x) {
         for (int y = -50; y < 50; ++y) keys.emplace_back(std::to_string(x) + "," + std::to_string(y));
       }
       TestClient& m = t.mallory();
       m.send(Map{{"type", "chunk_request"}, {"chunks", std::move(keys)}, {"layer_id", 0}});
       m.send(Map{{"type", "ping"}});
       ASSERT_TRUE(m.wait_for("pong", 60s)) << t.server().log();  // after the request was served
       std::size_t chunks = 0;
       // The chunks may be spread over several messages, so their sizes are added up. Of the 10000
       // requested, exactly 64 are to be served.
       for (const Map& data : m.collect("chunk_data", 500ms)) chunks += data.get_map("chunks")->size();
       EXPECT_EQ(chunks, 64u);
     }},
    {"UdpFromStrangersAndStolenIds",
     [](HostileInput& t) {
       TestClient& b = t.bystander();
       // The bystander's own address is bound first.
       bool welcomed = false;
       // UDP may lose a datagram, so the hello is repeated up to 20 times until a welcome arrives.
       for (int i = 0; i < 20 && !welcomed; ++i) {
         b.udp_hello();
         auto reply = b.udp().receive();
         welcomed = reply && reply->get_str("type") == "udp_welcome";
       }
       ASSERT_TRUE(welcomed) << t.server().log();
       const std::size_t lines_before = t.log_lines();
       UdpTestSocket stranger;
       const int port = b.udp_port();
       const std::int64_t id = b.player_id();
       for (int round = 0; round < 100; ++round) {
         stranger.send_raw(port, "\xc1 not msgpack");
         stranger.send_raw(port, Protocol::pack(Array{1, 2, 3}));
         stranger.send_raw(port, std::string(9000, '\x80'));
         // The first two hellos carry the real id without the bystander's token, the third the
         // real token under another id. An answer to any of them would turn up in
         // stranger.receive() below.
         stranger.send(port, Map{{"type", "udp_hello"}, {"player_id", id}, {"token", std::string(32, '0')}});
         stranger.send(port, Map{{"type", "udp_hello"}, {"player_id", id}, {"token", ""}});
         stranger.send(port, Map{{"type", "udp_hello"}, {"player_id", -5}, {"token", b.token()}});
         // Well formed and with the real id, but from a foreign address. If it were accepted, the
         // bystander would leave its spawn point and fail the position check below.
         stranger.send(port,
                       Map{{"type", "move"}, {"player_id", id}, {"vx", 300.0}, {"vy", 0.0}, {"move_seq", 9}});
         stranger.send(port, Map{{"type", "move"}, {"player_id", id}, {"vx", NaN}, {"vy", INF}});
         stranger.send(port, Map{{"type", "move"}, {"player_id", INT64_MAX_V}, {"vx", 1.0}});
         // The bystander's own socket with a malformed move moves nothing either.
         b.udp().send(port, Map{{"type", "move"}, {"player_id", id}, {"vx", NaN}, {"vy", -INF}});
         std::this_thread::sleep_for(2ms);
       }
       EXPECT_FALSE(stranger.receive()) << "a stranger got an answer";
       // The bystander stood still throughout.
       std::this_thread::sleep_for(300ms);
       auto states = b.collect("state_update", 500ms);
       ASSERT_FALSE(states.empty());
       for (const Value& e : *states.back().get_array("entities")) {
         const Map& snap = *e.as_map();
         if (snap.get_int("id") != id) continue;
         EXPECT_NEAR(snap.get_number("x"), t.bystander_spawn().first, 1e-6);
         EXPECT_NEAR(snap.get_number("y"), t.bystander_spawn().second, 1e-6);
       }
       // The rounds send 1000 datagrams, 900 of them from the stranger, so even one log line per
       // round would break this bound.
       EXPECT_LT(t.log_lines() - lines_before, 10u) << t.server().log();
     }},
    {"FiveThousandMessagesPerSecond",
     [](HostileInput& t) {
       TestClient& m = t.mallory();
       const std::size_t lines_before = t.log_lines();
       int sent = 0;
       // 50 batches of 100 with 20 ms pauses make 5000 messages in about a second, if sending
       // itself takes little time.
       for (int batch = 0; batch < 50; ++batch) {
         std::string bytes;
         // sent runs on across batches from 0 to 4999, so each of the five kinds is sent 1000
         // times.
         for (int i = 0; i < 100; ++i, ++sent) {
           switch (sent % 5) {
             case 0:
               bytes += Protocol::pack(Map{{"type", "ping"}});
               break;
             case 1:
               bytes += Protocol::pack(Map{{"type", "chat"}, {"message", "spam " + std::to_string(sent)}});
               break;
             case 2:
               bytes += Protocol::pack(Map{{"type", "inventory_move"},
                                           {"src_type", "main"},
                                           {"src_slot", 25},
                                           {"dst_type", "equip"},
                                           {"dst_slot", "pocket"}});
               break;
             case 3:
               bytes += Protocol::pack(Map{{"type", "harvest_start"}, {"resource_id", 999999}});
               break;
             default:
               bytes += Protocol::pack(Map{{"type", "craft_request"}, {"recipe_id", "nonexistent"}});
               break;
           }
         }
         ASSERT_TRUE(m.send_raw(bytes));
         std::this_thread::sleep_for(20ms);
       }
       // The bystander hears the last spam line, so every message was handled.
       ASSERT_TRUE(t.bystander().wait_for("chat", 60s, [](const Map& c) {
         // Chat lines go out when sent is 1, 6, 11 and so on, which makes 4996 the last. Changing
         // the batches or the mix changes this number.
         return c.get_str("message") == "spam 4996";
       })) << t.server().log();
       EXPECT_LT(t.log_lines() - lines_before, 20u) << t.server().log();
     }},
};

TEST_P(HostileInput, ServerHoldsAndWorldReloads) {
  GetParam().attack(*this);
  // An ASSERT inside a case or helper returns only from that function, so the failure has to be
  // checked here. Failed EXPECTs do not stop the test, and the restart is still tried.
  if (HasFatalFailure()) return;
  after_attack();
}

// Each case can be run alone, for example as
// Cases/HostileInput.ServerHoldsAndWorldReloads/LoginNotAMap.
INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace morevanth
