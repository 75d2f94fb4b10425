/*
 * Builds a real server world without network or storage, sets its terrain to known tiles and runs
 * the server's own collision rules on a player in it. Terrain setters write straight into chunks
 * and entities go through the entity manager; walk and standable judge positions through one rule
 * context over both. chunk_payloads and entity_snapshots turn the same state into what a client
 * receives. make_land has to run first, because the tile setters need a loaded chunk and
 * chunk_payloads lists the chunks make_land recorded.
 */
#include "client_core/movement_server_world.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "server/collision/collision_manager.h"
#include "server/entities/entity_manager.h"
#include "server/entities/entity_store.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/hole.h"
#include "server/entities/player.h"
#include "server/entities/resource_node.h"
#include "server/game/chunk_payload.h"
#include "server/rules/movement.h"
#include "server/rules/rule_context.h"
#include "server/world/world.h"
#include "server/world/world_generator.h"
#include "shared/constants.h"
#include "world/loop_queue.h"

namespace morevanth::testing {
namespace {

class NoStore : public EntityStore {
 public:
  void save_entity(std::int64_t, int, const std::string&, double, double, const Map&) override {}
  void delete_entity(std::int64_t) override {}
  std::vector<Map> load_entities() override { return {}; }
};

// The clock stands at 0, so a rule that asks these events for the time sees none pass between
// ticks.
class NoEvents : public RuleEvents {
 public:
  void inventory_changed(std::int64_t) override {}
  void send_to_player(std::int64_t, Map) override {}
  void private_line(std::int64_t, std::string_view, std::string_view, Map, std::string_view) override {}
  void chunk_changed(const ChunkKey&) override {}
  void save_player(Player&) override {}
  double now_seconds() const override { return 0.0; }
};

// Tries seeds 1 to 499 in order and takes the first whose generator reports the biome. With no
// match it answers 1, whatever biome that seed has; biome_id() tells what the world got.
std::int64_t seed_with_biome(const std::string& biome) {
  for (std::int64_t seed = 1; seed < 500; ++seed) {
    if (WorldGenerator(seed).biome_id == biome) return seed;
  }
  return 1;
}

}  // namespace

// Members are built in declaration order and later ones take earlier ones: entities the store,
// world the loop's poster, ctx nearly all of them. Reordering would hand out objects not yet
// constructed.
struct ServerWorld::Impl {
  LoopQueue loop;
  NoStore store;
  EntityManager entities{&store};
  World world{seed_with_biome("toxic_wasteland"), nullptr, nullptr, WorldExecutors{loop.poster(), {}}};
  CollisionManager collision;
  NoEvents events;
  RuleContext ctx{entities, world, &collision, nullptr, events, true};
  std::vector<std::shared_ptr<Chunk>> chunks;
  // Null until the first walk; afterwards entities owns the player and this only points at it.
  Player* walker = nullptr;

  // Floor division keeps negative tiles right: tile -1 is chunk -1, local index CHUNK_SIZE - 1,
  // where truncation would give chunk 0, index -1. The chunk must already be loaded, and the
  // reference relies on another owner once the local shared_ptr is gone.
  Chunk& chunk_of(long long tx, long long ty, int layer, long long& lx, long long& ly) {
    auto chunk = world.get_chunk(static_cast<int>(floor_div(tx, CHUNK_SIZE)),
                                 static_cast<int>(floor_div(ty, CHUNK_SIZE)), layer);
    lx = tx - floor_div(tx, CHUNK_SIZE) * CHUNK_SIZE;
    ly = ty - floor_div(ty, CHUNK_SIZE) * CHUNK_SIZE;
    return *chunk;
  }
};

ServerWorld::ServerWorld() : impl_(std::make_unique<Impl>()) {
  const std::filesystem::path assets = std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets";
  impl_->collision.load_all_biomes(assets / "biomes");
  impl_->collision.load_building_assets(assets / "building");
}

// Defaulted here because unique_ptr can delete Impl only where its type is complete.
ServerWorld::~ServerWorld() = default;

std::string ServerWorld::biome_id() const {
  return impl_->world.generator().biome_id;
}

void ServerWorld::make_land(int layer, int radius) {
  for (int cy = -radius; cy <= radius; ++cy) {
    for (int cx = -radius; cx <= radius; ++cx) {
      std::shared_ptr<Chunk> chunk = impl_->world.get_chunk(cx, cy, layer);
      if (!chunk) {
        bool done = false;
        // The callback writes to locals of this iteration, so the loop is run until it has fired.
        impl_->world.get_chunk_async(cx, cy, layer, [&](std::shared_ptr<Chunk> c, std::exception_ptr) {
          chunk = std::move(c);
          done = true;
        });
        EXPECT_TRUE(impl_->loop.run_until([&] { return done; }));
      }
      ASSERT_TRUE(chunk != nullptr);
      const int code = layer == 0 ? 1 : 0;  // land, or underground floor
      chunk->tiles.assign(CHUNK_SIZE, TileRow{});
      chunk->tile_corners.assign(CHUNK_SIZE, CornerRow{});
      for (auto& row : chunk->tiles) row.fill(code);
      for (auto& row : chunk->tile_corners) row.fill(TileCorners{code, code, code, code});
      chunk->wall_tiles.clear();
      chunk->floor_tiles.clear();
      impl_->chunks.push_back(chunk);
    }
  }
}

void ServerWorld::set_water(long long tx, long long ty) {
  long long lx = 0, ly = 0;
  Chunk& c = impl_->chunk_of(tx, ty, 0, lx, ly);
  c.tiles[ly][lx] = 0;
  c.tile_corners[ly][lx] = TileCorners{0, 0, 0, 0};
}

void ServerWorld::set_rock(long long tx, long long ty) {
  long long lx = 0, ly = 0;
  Chunk& c = impl_->chunk_of(tx, ty, 1, lx, ly);
  c.tiles[ly][lx] = 1;
  c.tile_corners[ly][lx] = TileCorners{1, 1, 1, 1};
}

void ServerWorld::set_wall(long long tx, long long ty) {
  long long lx = 0, ly = 0;
  Chunk& c = impl_->chunk_of(tx, ty, 0, lx, ly);
  // The grid is made on a chunk's first wall; doing it again would erase the walls set before.
  if (c.wall_tiles.empty()) c.wall_tiles.assign(CHUNK_SIZE, TileRow{});
  c.wall_tiles[ly][lx] = 1;
}

void ServerWorld::add_resource(const std::string& type, int variant, double x, double y) {
  impl_->entities.add_entity(std::make_unique<ResourceNode>(x, y, type, variant));
}

void ServerWorld::add_furniture(const std::string& furniture_id, const std::string& direction, double x,
                                double y) {
  impl_->entities.add_entity(std::make_unique<FurnitureEntity>(x, y, furniture_id, direction));
}

void ServerWorld::add_hole(double x, double y, std::optional<bool> trough) {
  // The test is whether an outcome exists, not its value: trough = false also gives the last frame
  // and 1.0.
  impl_->entities.add_entity(std::make_unique<Hole>(x, y, trough ? Hole::MAX_FRAME : Hole::MIN_FRAME, trough,
                                                    Value(trough ? 1.0 : 0.3)));
}

Map ServerWorld::chunk_payloads(int layer) const {
  Map out;
  for (const auto& chunk : impl_->chunks) {
    if (chunk->layer_id != layer) continue;
    out.set(std::to_string(chunk->chunk_x) + "," + std::to_string(chunk->chunk_y), chunk_payload(*chunk));
  }
  return out;
}

Array ServerWorld::entity_snapshots(int layer) const {
  Array out;
  for (Entity* e : impl_->entities.get_entities_near(0.0, 0.0, 5000.0, std::nullopt, layer)) {
    // The walker stays among the entities after a walk and would otherwise show up in the
    // snapshots.
    if (e->entity_type != ENTITY_TYPES::PLAYER) out.push_back(e->to_dict());
  }
  return out;
}

std::pair<double, double> ServerWorld::walk(double x, double y, double vx, double vy, double seconds,
                                            int layer, double tick) {
  if (impl_->walker == nullptr) {
    auto p = std::make_unique<Player>(x, y, "walker");
    impl_->walker = p.get();
    impl_->entities.add_entity(std::move(p));
  }
  Player& w = *impl_->walker;
  w.layer_id = layer;
  w.x = x;
  w.y = y;
  w.vx = vx;
  w.vy = vy;
  // Rounded, not truncated: 0.2 s at 1/60 s is 12 ticks, even if the quotient lands just below 12.
  const int ticks = static_cast<int>(std::lround(seconds / tick));
  for (int i = 0; i < ticks; ++i) {
    // Steps use the arguments rather than w.vx and w.vy, so the course holds even if a correction
    // changes the walker's velocity.
    w.x += vx * tick;
    w.y += vy * tick;
    check_player_collision_after_move(impl_->ctx, w, tick);
  }
  return {w.x, w.y};
}

bool ServerWorld::standable(double x, double y, int layer) const {
  return _is_layer_switch_spot_walkable(impl_->ctx, x, y, layer);
}

}  // namespace morevanth::testing
