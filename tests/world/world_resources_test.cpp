// Resource nodes from chunk proposals, and the ore of stored underground chunks.
#include <gtest/gtest.h>

#include "database/scratch_dir.h"
#include "server/database/database.h"
#include "world/fake_entity_sink.h"
#include "world/world_test_support.h"

namespace morevanth {
namespace {

using testing::FakeEntitySink;
using testing::load_chunk;
using testing::LoopQueue;
using testing::ScratchDir;

constexpr std::int64_t kSeed = 9001;

// A common form for nodes requested by the world and proposals made by a generator, so two lists
// can be compared with ==, order included.
struct Spawn {
  std::string resource_type;
  double x;
  double y;
  int variant_id;
  std::string biome_id;
  int layer_id;
  friend bool operator==(const Spawn&, const Spawn&) = default;
};

// A request without a variant becomes -1, so it still takes part in the comparison.
std::vector<Spawn> spawns_of(const FakeEntitySink& sink) {
  std::vector<Spawn> out;
  for (const ResourceNodeRequest& s : sink.added) {
    out.push_back({s.resource_type, s.x, s.y, s.variant_id.value_or(-1), s.biome_id, s.layer_id});
  }
  return out;
}

// Fills in what a proposal leaves open: the layer comes from the caller, and an empty biome
// becomes that of the world.
std::vector<Spawn> spawns_of(const std::vector<ResourceProposal>& proposals, const std::string& world_biome,
                             int layer) {
  std::vector<Spawn> out;
  for (const ResourceProposal& p : proposals) {
    out.push_back({p.resource_type, static_cast<double>(p.x), static_cast<double>(p.y), p.variant_id,
                   p.biome_id.empty() ? world_biome : p.biome_id, layer});
  }
  return out;
}

// Follows the rule the world uses for stored chunks, where iron and copper count and coal does
// not.
bool has_lasting_ore(const std::vector<ResourceProposal>& proposals) {
  for (const ResourceProposal& p : proposals) {
    if (p.resource_type == "iron_ore" || p.resource_type == "copper_ore") return true;
  }
  return false;
}

TEST(WorldResources, FreshSurfaceChunkSpawnsItsProposalsOnce) {
  // Surface proposals depend on the order of generation, so compare against a
  // generator that, like the world, generates this one chunk first.
  int cx = 0;
  std::vector<ResourceProposal> expected;
  // A new generator is made for each chunk, so nothing carries over from the chunks tried before.
  // The loop adds 1 to cx before it tests the result: a hit at chunk 4 leaves with cx = 5, and the
  // line after it steps back to 4.
  for (; cx < 50 && expected.empty(); ++cx)
    expected = WorldGenerator(kSeed).generate_chunk(cx, 0, 0)->entities;
  --cx;
  ASSERT_FALSE(expected.empty()) << "no surface chunk with resources found";

  LoopQueue loop;
  FakeEntitySink sink;
  World world(kSeed, &sink, nullptr, testing::executors_for(loop));
  auto chunk = load_chunk(world, loop, cx, 0, 0);
  ASSERT_TRUE(chunk);
  // The loaded chunk must lead to the same nodes in the same order as the lone generator proposed.
  EXPECT_EQ(spawns_of(sink), spawns_of(expected, world.generator().biome_id, 0));
  EXPECT_TRUE(chunk->entities.empty()) << "proposals are consumed";

  // Without a database the chunk is regenerated after unloading, but its nodes
  // were already spawned in this process.
  world.unload_chunks([](const ChunkKey&) { return false; });
  load_chunk(world, loop, cx, 0, 0);
  EXPECT_EQ(sink.added.size(), expected.size());
}

// Finds an underground chunk with iron or copper, remembers its nodes in expected, and leaves the
// chunk stored in the database with no nodes beside it. The tests then open it with worlds and
// sinks of their own.
class StoredUndergroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorldGenerator generator(kSeed);
    // Both loops test found, so a hit ends the whole search and key keeps the first match.
    for (int y = -8; y <= 8 && !found; ++y) {
      for (int x = -8; x <= 8 && !found; ++x) {
        const auto& proposals = generator.generate_chunk(x, y, 1)->entities;
        if (has_lasting_ore(proposals)) {
          found = true;
          key = {1, x, y};
          expected = spawns_of(proposals, generator.biome_id, 1);
        }
      }
    }
    ASSERT_TRUE(found) << "no underground chunk with ore found";
    db.connect();
    // Store the chunk as an earlier run would have.
    FakeEntitySink first_sink;
    // This world ends with SetUp, and its memory of what it has spawned ends with it. A world made
    // later on the same database therefore behaves like a new server process.
    World first(kSeed, &first_sink, &db, testing::executors_for(loop));
    load_chunk(first, loop, key.chunk_x, key.chunk_y, 1);
    EXPECT_EQ(spawns_of(first_sink), expected);
    first.save_all_chunks(false);
    db.save_all();
  }

  bool found = false;
  ChunkKey key;
  std::vector<Spawn> expected;
  ScratchDir dir;
  Database db{dir.file("world.db")};
  LoopQueue loop;
};

TEST_F(StoredUndergroundTest, LostOreComesBackOncePerProcess) {
  FakeEntitySink sink;  // every node of the chunk was mined
  World world(kSeed, &sink, &db, testing::executors_for(loop));
  auto chunk = load_chunk(world, loop, key.chunk_x, key.chunk_y, 1);
  ASSERT_TRUE(chunk);
  // The terrain comes from the row, so the ore seen in the sink was seeded onto a stored chunk and
  // is no by-product of generating it.
  EXPECT_EQ(world.chunks_generated(), 0);
  EXPECT_EQ(spawns_of(sink), expected);
  EXPECT_FALSE(world.is_dirty(key)) << "re-seeding changes no terrain";

  // The sink keeps the standing nodes in nodes and the log of requests in added. Clearing just the
  // first makes the chunk look mined out while the log can still show whether more was requested.
  sink.nodes.clear();  // mined again
  world.unload_chunks([](const ChunkKey&) { return false; });
  load_chunk(world, loop, key.chunk_x, key.chunk_y, 1);
  EXPECT_EQ(sink.added.size(), expected.size()) << "only once per process start";
}

TEST_F(StoredUndergroundTest, StandingNodesDecideWhetherOreIsReseeded) {
  // A chunk is 16 tiles of 32 units wide, hence 512, and its origin is the corner with the
  // smallest coordinates.
  const double x0 = key.chunk_x * 512.0;
  const double y0 = key.chunk_y * 512.0;
  struct Case {
    const char* name;
    const char* type;
    double x;
    double y;
    int layer;
    bool reseeded;
  };
  // The left and bottom edges belong to the chunk and the right edge does not: a node at x0 blocks
  // seeding, one at x0 + 512 belongs to the neighbour. Nodes of another layer are ignored even at
  // matching coordinates.
  const Case cases[] = {
      {"iron inside", "iron_ore", x0 + 240, y0 + 16, 1, false},
      {"copper on the left-bottom corner", "copper_ore", x0, y0, 1, false},
      {"iron just past the right edge", "iron_ore", x0 + 512, y0 + 256, 1, true},
      {"iron just below the bottom edge", "iron_ore", x0 + 256, y0 - 0.5, 1, true},
      {"only coal inside", "coal_ore", x0 + 100, y0 + 100, 1, true},
      {"iron inside on the surface", "iron_ore", x0 + 100, y0 + 100, 0, true},
  };
  // A chunk is re-seeded once per world, so sharing a world between cases would hide the later
  // results.
  for (const Case& c : cases) {
    FakeEntitySink sink;
    sink.place(c.type, c.x, c.y, c.layer);
    World world(kSeed, &sink, &db, testing::executors_for(loop));
    ASSERT_TRUE(load_chunk(world, loop, key.chunk_x, key.chunk_y, 1)) << c.name;
    if (c.reseeded) {
      EXPECT_EQ(spawns_of(sink), expected) << c.name;
    } else {
      EXPECT_TRUE(sink.added.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace morevanth
