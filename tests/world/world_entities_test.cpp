// The world with the real entity registry and database: nodes of generated
// chunks are stored, and stored ore keeps an underground chunk from re-seeding.
#include <gtest/gtest.h>

#include "database/scratch_dir.h"
#include "server/database/database.h"
#include "server/entities/database_entity_store.h"
#include "server/entities/entity_manager.h"
#include "server/entities/resource_node.h"
#include "server/world/entity_manager_sink.h"
#include "world/world_test_support.h"

namespace morevanth {
namespace {

using testing::load_chunk;
using testing::LoopQueue;
using testing::ScratchDir;

constexpr std::int64_t kSeed = 9001;

// The radius is far larger than the few chunks used here, so the query around the origin returns
// the nodes wherever the chosen chunk lies.
std::vector<ResourceNode*> nodes_of(const EntityManager& manager) {
  std::vector<ResourceNode*> out;
  for (Entity* e : manager.get_entities_near(0, 0, 1.0e7, ENTITY_TYPES::RESOURCE)) {
    out.push_back(dynamic_cast<ResourceNode*>(e));
  }
  return out;
}

TEST(WorldWithEntities, UndergroundOreIsStoredAndNotDuplicatedOnReload) {
  // An underground chunk whose generator proposes ore.
  ChunkKey key{1, 0, 0};
  {
    WorldGenerator generator(kSeed);
    bool found = false;
    for (int x = 0; x < 30 && !found; ++x) {
      for (const ResourceProposal& p : generator.generate_chunk(x, 3, 1)->entities) {
        // Coal does not count, because coal alone would not keep a stored chunk from being seeded
        // again.
        if (p.resource_type == "iron_ore" || p.resource_type == "copper_ore") found = true;
      }
      if (found) key = {1, x, 3};
    }
    ASSERT_TRUE(found);
  }

  ScratchDir dir;
  Database db(dir.file("world.db"));
  db.connect();
  // The store outlives both managers, which stand for two runs of the server on one database file.
  DatabaseEntityStore store(db);
  LoopQueue loop;
  std::size_t spawned = 0;
  {
    // The world uses the sink and the sink uses the manager, so they are declared in this order
    // and destroyed in the opposite one.
    EntityManager manager(&store);
    EntityManagerSink sink(manager);
    World world(kSeed, &sink, &db, testing::executors_for(loop));
    ASSERT_TRUE(load_chunk(world, loop, key.chunk_x, key.chunk_y, 1));
    const auto nodes = nodes_of(manager);
    spawned = nodes.size();
    ASSERT_GT(spawned, 0u);
    for (const ResourceNode* n : nodes) {
      EXPECT_EQ(n->layer_id, 1);
      ASSERT_TRUE(n->biome_id.has_value());
      EXPECT_EQ(*n->biome_id, world.generator().biome_id + "_underground");
    }
    // Terrain and nodes are saved by separate calls and both are needed: without the row the next
    // run would generate the chunk, and without the nodes it would seed the ore again.
    world.save_all_chunks(false);
    EXPECT_EQ(manager.save_all_entities(false), static_cast<int>(spawned));
    db.save_all();
  }
  // Next process start: the stored ore stands, so the chunk gets nothing new.
  EntityManager manager(&store);
  // The entities must be loaded before the chunk. The world decides about new ore by looking at
  // the nodes that stand, so an empty manager would get a second set.
  EXPECT_EQ(manager.load_entities_from_db(EntityLoadContext{kSeed, "", {}}), static_cast<int>(spawned));
  EntityManagerSink sink(manager);
  World world(kSeed, &sink, &db, testing::executors_for(loop));
  ASSERT_TRUE(load_chunk(world, loop, key.chunk_x, key.chunk_y, 1));
  EXPECT_EQ(world.chunks_generated(), 0);
  EXPECT_EQ(nodes_of(manager).size(), spawned);
}

}  // namespace
}  // namespace morevanth
