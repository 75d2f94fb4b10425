// A small world for the gameplay rule tests: hand-made chunks, an entity
// registry with an in-memory store, test collision shapes and recorded events.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/collision/collision_manager.h"
#include "server/entities/entity_manager.h"
#include "server/entities/entity_store.h"
#include "server/entities/player.h"
#include "server/rules/rule_context.h"
#include "server/world/chunk_key.h"
#include "server/world/world.h"
#include "world/loop_queue.h"

namespace morevanth::rules_test {

struct PrivateLine {
  std::int64_t player_id;
  std::string level;
  std::string key;
};

class RecordingEvents : public RuleEvents {
 public:
  void inventory_changed(std::int64_t player_id) override { inventories.push_back(player_id); }
  void send_to_player(std::int64_t player_id, Map message) override {
    sent.emplace_back(player_id, std::move(message));
  }
  void private_line(std::int64_t player_id, std::string_view level, std::string_view key, Map /*params*/,
                    std::string_view /*text*/) override {
    lines.push_back({player_id, std::string(level), std::string(key)});
  }
  void chunk_changed(const ChunkKey& key) override { chunks.push_back(key); }
  void save_player(Player& player) override { saved_players.push_back(player.id); }
  double now_seconds() const override { return now; }

  std::vector<std::int64_t> inventories;
  std::vector<std::pair<std::int64_t, Map>> sent;
  std::vector<PrivateLine> lines;
  std::vector<ChunkKey> chunks;
  std::vector<std::int64_t> saved_players;
  double now = 1000.0;
};

// Remembers which rows were written, so tests can tell "stored at once" apart.
class RecordingStore : public EntityStore {
 public:
  void save_entity(std::int64_t id, int, const std::string&, double, double, const Map&) override {
    saved.push_back(id);
  }
  void delete_entity(std::int64_t id) override { deleted.push_back(id); }
  std::vector<Map> load_entities() override { return {}; }
  bool was_saved(std::int64_t id) const;

  std::vector<std::int64_t> saved;
  std::vector<std::int64_t> deleted;
};

// Terrain codes used by the hand-made chunks.
inline constexpr int LAND = 1;
inline constexpr int WATER = 0;
inline constexpr int HIGH = 2;
inline constexpr int FLOOR = 0;
inline constexpr int ROCK = 1;

// First seed whose world has the given biome.
std::int64_t seed_for_biome(const std::string& biome);

class RulesFixture : public ::testing::Test {
 protected:
  explicit RulesFixture(std::int64_t seed = 1);

  // Loads the chunk (generating it) and overwrites its terrain with `code`
  // everywhere (corners too) and no buildings.
  Chunk& make_chunk(int cx, int cy, int layer, int code);
  // Surface land (or underground floor) over the chunks [-r, r]² of a layer.
  void make_area(int layer, int radius_chunks = 1, int code = -1);
  // Sets one tile's code; on the surface also its four corners.
  void set_tile(long long tx, long long ty, int layer, int code);
  void set_wall(long long tx, long long ty, int layer, int value);

  Player& add_player(double x, double y, int layer = 0, const std::string& name = "tester");

  RecordingStore store;
  testing::LoopQueue loop;
  EntityManager entities{&store};
  World world;
  CollisionManager collision;
  RecordingEvents events;
  RuleContext ctx;
};

}  // namespace morevanth::rules_test
