// A rule-level test world: an entity registry, a world on a fake loop (chunks
// are generated on demand, no database), recorded rule events and probes whose
// water and resource spots the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/entities/entity_manager.h"
#include "server/entities/item_entity.h"
#include "server/entities/player.h"
#include "server/rules/inventory_actions_probes.h"
#include "server/rules/rule_context.h"
#include "server/world/chunk_key.h"
#include "server/world/world.h"
#include "shared/messages.h"
#include "world/loop_queue.h"

namespace morevanth::rules2 {

class RecordingEvents : public RuleEvents {
 public:
  struct Sent {
    std::int64_t player_id;
    Map message;
  };

  void inventory_changed(std::int64_t player_id) override { inventory_changes.push_back(player_id); }
  void send_to_player(std::int64_t player_id, Map message) override {
    sent.push_back(Sent{player_id, std::move(message)});
  }
  void private_line(std::int64_t player_id, std::string_view, std::string_view key, Map,
                    std::string_view) override {
    lines.emplace_back(player_id, std::string(key));
  }
  void chunk_changed(const ChunkKey& key) override { chunks.push_back(key); }
  void save_player(Player& player) override { saved_players.push_back(player.id); }
  double now_seconds() const override { return 1000.0; }

  // Messages of one type, in the order they were sent.
  std::vector<Sent> of_type(std::string_view type) const {
    std::vector<Sent> out;
    for (const Sent& s : sent) {
      if (s.message.get_str(field::TYPE) == type) out.push_back(s);
    }
    return out;
  }
  void clear() {
    inventory_changes.clear();
    sent.clear();
    lines.clear();
    chunks.clear();
    saved_players.clear();
  }

  std::vector<std::int64_t> inventory_changes;
  std::vector<Sent> sent;
  std::vector<std::pair<std::int64_t, std::string>> lines;
  std::vector<ChunkKey> chunks;
  std::vector<std::int64_t> saved_players;
};

// Circles of "water" (no drops) and of resource shapes, per layer.
struct TestGround {
  struct Circle {
    double x, y, r;
    int layer;
  };
  std::vector<Circle> water;
  std::vector<Circle> resources;

  static bool inside(const std::vector<Circle>& set, double x, double y, int layer) {
    for (const Circle& c : set) {
      if (c.layer == layer && std::hypot(x - c.x, y - c.y) <= c.r) return true;
    }
    return false;
  }

  WorldProbes probes() const {
    WorldProbes p;
    p.drop_location_valid = [this](double x, double y, int layer) { return !inside(water, x, y, layer); };
    p.point_hits_resource = [this](double x, double y, int layer) { return inside(resources, x, y, layer); };
    return p;
  }
};

class RulesTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kSeed = 4242;

  testing::LoopQueue loop;
  World world{kSeed, nullptr, nullptr, WorldExecutors{loop.poster(), {}}};
  EntityManager entities;
  RecordingEvents events;
  RuleContext ctx{entities, world, nullptr, nullptr, events};
  TestGround ground;

  Player& add_player(double x, double y, std::string name = "alice", int layer = 0) {
    auto p = std::make_unique<Player>(x, y, std::move(name));
    p->layer_id = layer;
    p->inventory.clear();
    const std::int64_t id = entities.add_entity(std::move(p));
    return *entities.get_as<Player>(id);
  }

  ItemEntity& add_item(double x, double y, std::string id, std::int64_t quantity, int layer = 0) {
    auto item = std::make_unique<ItemEntity>(x, y, std::move(id), quantity);
    item->layer_id = layer;
    const std::int64_t eid = entities.add_entity(std::move(item));
    return *entities.get_as<ItemEntity>(eid);
  }

  // The dropped items lying in the world.
  std::vector<const ItemEntity*> items_on_ground() const {
    std::vector<const ItemEntity*> out;
    entities.for_each_entity([&](const Entity& e) {
      if (const auto* item = dynamic_cast<const ItemEntity*>(&e)) out.push_back(item);
    });
    return out;
  }

  // Runs the fake loop until the chunk is loaded (generated on a worker).
  void load_chunk(int cx, int cy, int layer = 0) {
    bool done = false;
    world.get_chunk_async(cx, cy, layer, [&](std::shared_ptr<Chunk>, std::exception_ptr) { done = true; });
    ASSERT_TRUE(loop.run_until([&] { return done; }));
  }
};

// Fills every main slot from `first` on with full stacks of stone.
inline void fill_with_stone(Inventory& inv, int first = 0) {
  for (int s = first; s < inv.main_slots(); ++s) inv.set_item_stack(s, ItemStack("resource_stone", 99));
}

}  // namespace morevanth::rules2
