// The state_delta form against the full state_update: a receiver that applies
// every delta holds exactly the list a state_update receiver is sent.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "server/replication/state_message.h"
#include "shared/protocol.h"

namespace morevanth {
namespace {

using Encoded = std::shared_ptr<const std::string>;

// The list form the state pass hands over: pointers to encodings kept elsewhere.
std::vector<const Encoded*> refs(const std::vector<Encoded>& encodings) {
  std::vector<const Encoded*> out;
  for (const Encoded& e : encodings) out.push_back(&e);
  return out;
}

Encoded snapshot(std::int64_t id, std::int64_t version, int layer = 0) {
  return std::make_shared<const std::string>(Protocol::pack(
      Map{{"id", id}, {"type", 5}, {"x", 1.5 * id}, {"health", version}, {"layer_id", layer}}));
}

Map decode(const std::string& bytes) {
  auto values = Protocol::unpack_stream(bytes);
  EXPECT_EQ(values.size(), 1u);
  const Map* m = values.empty() ? nullptr : values[0].as_map();
  return m != nullptr ? *m : Map{};
}

// The message one receiver gets for a list (ids and encodings in list order).
Map message_for(StateDeltaMemory* memory, int layer, const std::vector<std::int64_t>& ids,
                const std::vector<Encoded>& encodings, std::int64_t seq = 1) {
  std::vector<std::size_t> positions;
  StateMessageForm form;
  choose_state_entries(memory, layer, ids, refs(encodings), positions, form);
  std::vector<const std::string*> parts;
  for (std::size_t i : positions) parts.push_back(encodings[i].get());
  return decode(assemble_state_message(form, parts, 400.0, seq));
}

// What a client holds, by id, after applying a state message.
struct Receiver {
  std::map<std::int64_t, Map> held;

  void apply(const Map& message) {
    const bool delta = message.get_str("type") == "state_delta";
    if (!delta || message.get_bool("full")) held.clear();
    if (delta) {
      for (const Value& id : *message.get_array("remove")) held.erase(*id.as_int());
    }
    for (const Value& v : *message.get_array(delta ? "upsert" : "entities")) {
      held[v.as_map()->get_int("id")] = *v.as_map();
    }
  }
};

std::vector<std::int64_t> ids_of(const Map& message, const char* key) {
  std::vector<std::int64_t> out;
  for (const Value& v : *message.get_array(key))
    out.push_back(v.as_map() ? v.as_map()->get_int("id") : *v.as_int());
  return out;
}

TEST(StateMessage, StateUpdateIsTheFullListInThePlainForm) {
  const std::vector<std::int64_t> ids{3, 9};
  const std::vector<Encoded> enc{snapshot(3, 1), snapshot(9, 1)};
  std::vector<std::size_t> positions;
  StateMessageForm form;
  choose_state_entries(nullptr, 0, ids, refs(enc), positions, form);
  std::vector<const std::string*> parts{enc[0].get(), enc[1].get()};
  const std::string bytes = assemble_state_message(form, parts, 412.5, 77);
  // Byte for byte what packing the whole message map gives.
  const Map expected{{"type", "state_update"},
                     {"entities", Array{decode(*enc[0]), decode(*enc[1])}},
                     {"game_time", 412.5},
                     {"state_seq", 77}};
  EXPECT_EQ(bytes, Protocol::pack(expected));
}

TEST(StateMessage, DeltaCarriesOnlyChangesAndSaysWhenItIsWhole) {
  StateDeltaMemory memory;
  const std::vector<std::int64_t> ids{1, 2, 3};
  std::vector<Encoded> enc{snapshot(1, 1), snapshot(2, 1), snapshot(3, 1)};

  Map first = message_for(&memory, 0, ids, enc);
  EXPECT_EQ(first.get_str("type"), "state_delta");
  EXPECT_TRUE(first.get_bool("full"));
  EXPECT_EQ(ids_of(first, "upsert"), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_TRUE(first.get_array("remove")->empty());
  EXPECT_FALSE(first.contains("entities"));
  EXPECT_EQ(first.get_number("game_time"), 400.0);
  EXPECT_EQ(first.get_int("state_seq"), 1);

  // Same bytes in new objects are not changes; other bytes are.
  enc[0] = snapshot(1, 1);
  enc[1] = snapshot(2, 2);
  Map second = message_for(&memory, 0, ids, enc);
  EXPECT_FALSE(second.contains("full"));
  EXPECT_EQ(ids_of(second, "upsert"), (std::vector<std::int64_t>{2}));
  EXPECT_TRUE(second.get_array("remove")->empty());

  // Nothing changed: an empty delta (it still carries the clock).
  Map idle = message_for(&memory, 0, ids, enc);
  EXPECT_TRUE(idle.get_array("upsert")->empty());
  EXPECT_TRUE(idle.get_array("remove")->empty());

  // 3 leaves, 4 arrives; a removed id that comes back is new again.
  Map third = message_for(&memory, 0, {1, 2, 4}, {enc[0], enc[1], snapshot(4, 1)});
  EXPECT_EQ(ids_of(third, "upsert"), (std::vector<std::int64_t>{4}));
  EXPECT_EQ(ids_of(third, "remove"), (std::vector<std::int64_t>{3}));
  Map back = message_for(&memory, 0, {1, 2, 3, 4}, {enc[0], enc[1], enc[2], snapshot(4, 1)});
  EXPECT_EQ(ids_of(back, "upsert"), (std::vector<std::int64_t>{3}));

  // Another layer: the whole new list, and the old layer's ids removed for a
  // client that does not look at `full`.
  Map below = message_for(&memory, 1, {2, 7}, {enc[1], snapshot(7, 1, 1)});
  EXPECT_TRUE(below.get_bool("full"));
  EXPECT_EQ(ids_of(below, "upsert"), (std::vector<std::int64_t>{2, 7}));
  EXPECT_EQ(ids_of(below, "remove"), (std::vector<std::int64_t>{1, 3, 4}));
  EXPECT_EQ(memory.size(), 2u);
}

TEST(StateMessage, AnIdListedTwiceIsHeldOnce) {
  StateDeltaMemory memory;
  StateDeltaChange change;
  const std::vector<Encoded> listed{snapshot(5, 1), snapshot(5, 2), snapshot(6, 1)};
  memory.diff(0, {5, 5, 6}, refs(listed), change);
  EXPECT_EQ(change.upserts, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(memory.size(), 2u);
  EXPECT_THROW(memory.diff(0, {1}, {}, change), std::invalid_argument);
}

// A scripted session: entities appear, change, leave the view and the world,
// the receiver changes layer, and reconnects (a new connection starts with an
// empty memory). After every message, the delta receiver holds exactly what
// the state_update receiver holds, snapshot for snapshot. Lists come in a new
// order each time, or in id order (then most lists repeat the last one's ids
// and the memory compares them in place).
TEST(StateMessage, DeltaReceiverAlwaysHoldsTheFullListProperty) {
  for (const bool shuffled : {true, false})
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
      std::mt19937_64 rng(seed);
      auto chance = [&rng](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
      struct Thing {
        int layer = 0;
        std::int64_t version = 0;
        bool visible = true;
        Encoded bytes;
      };
      std::map<std::int64_t, Thing> world;
      std::int64_t next_id = 1;
      auto spawn = [&](int layer) {
        Thing t{layer, 1, true, nullptr};
        t.bytes = snapshot(next_id, 1, layer);
        world[next_id++] = t;
      };
      for (int i = 0; i < 12; ++i) spawn(static_cast<int>(i % 3 == 0));
      int layer = 0;
      auto memory = std::make_unique<StateDeltaMemory>();
      Receiver full_receiver, delta_receiver;
      for (int step = 0; step < 300; ++step) {
        // In id order, half the steps keep the view as it was: some snapshots
        // change, some are made again with the same bytes.
        const bool quiet = !shuffled && chance(0.5);
        for (auto it = world.begin(); quiet && it != world.end(); ++it) {
          Thing& t = it->second;
          if (chance(0.1))
            t.bytes = snapshot(it->first, ++t.version, t.layer);
          else if (chance(0.3))
            t.bytes = snapshot(it->first, t.version, t.layer);
        }
        // Otherwise the world moves on.
        for (auto it = world.begin(); !quiet && it != world.end();) {
          Thing& t = it->second;
          if (chance(0.02)) {
            it = world.erase(it);  // gone from the world
            continue;
          }
          if (chance(0.15)) t.bytes = snapshot(it->first, ++t.version, t.layer);
          if (chance(0.05)) t.visible = !t.visible;  // walks out of (or into) range
          ++it;
        }
        if (!quiet && chance(0.3)) spawn(chance(0.3) ? 1 : 0);
        if (!quiet && chance(0.03)) layer = 1 - layer;
        if (!quiet && chance(0.02)) {
          memory = std::make_unique<StateDeltaMemory>();  // reconnect
          delta_receiver = Receiver{};
        }
        if (chance(0.3)) continue;  // no message this step (nothing telling changed)
        std::vector<std::int64_t> ids;
        std::vector<Encoded> enc;
        for (const auto& [id, t] : world) {
          if (t.layer == layer && t.visible) {
            ids.push_back(id);
            enc.push_back(t.bytes);
          }
        }
        if (shuffled) std::shuffle(ids.begin(), ids.end(), rng);  // list order is not the id order
        enc.clear();
        for (std::int64_t id : ids) enc.push_back(world[id].bytes);
        // What the memory holds, asked by position in the new list, is what
        // it holds by id, whether the id sat there in the last list or not.
        for (std::size_t i = 0; i < ids.size(); ++i) {
          const std::int64_t other = ids[ids.size() - 1 - i];
          ASSERT_EQ(memory->held_at(i, ids[i]), memory->held(ids[i])) << "seed " << seed << " step " << step;
          ASSERT_EQ(memory->held_at(i, other), memory->held(other)) << "seed " << seed << " step " << step;
        }
        ASSERT_EQ(memory->held_at(ids.size(), next_id), nullptr);
        full_receiver.apply(message_for(nullptr, layer, ids, enc, step));
        delta_receiver.apply(message_for(memory.get(), layer, ids, enc, step));
        ASSERT_EQ(delta_receiver.held, full_receiver.held)
            << "seed " << seed << " step " << step << (shuffled ? " shuffled" : " in order");
        ASSERT_EQ(full_receiver.held.size(), ids.size());
      }
    }
}

}  // namespace
}  // namespace morevanth
