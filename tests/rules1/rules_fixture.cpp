/*
 * Builds small worlds for rule tests, with terrain written tile by tile over the generated ground.
 * The constructor fixes the biome through the seed and ties entities, world, collision and events
 * into one rule context. Chunks have to be loaded first, through make_chunk or make_area, because
 * set_tile and set_wall edit only loaded ones. Those edits go straight into the shared chunk and
 * are not announced to the world.
 */
#include "rules1/rules_fixture.h"

#include <algorithm>

#include "server/world/world_generator.h"
#include "shared/constants.h"

namespace morevanth::rules_test {

namespace {
const std::string kData = std::string(MOREVANTH_TEST_DATA_DIR) + "/rules1";
}

bool RecordingStore::was_saved(std::int64_t id) const {
  return std::find(saved.begin(), saved.end(), id) != saved.end();
}

// Tries seeds 1 to 199 in order. If none fits, it records a failure and still returns 1, so the
// fixture can be built and a biome assertion in SetUp can end the test.
std::int64_t seed_for_biome(const std::string& biome) {
  for (std::int64_t seed = 1; seed < 200; ++seed) {
    if (WorldGenerator(seed).biome_id == biome) return seed;
  }
  ADD_FAILURE() << "no seed below 200 gives " << biome;
  return 1;
}

// Members are built in header order: `loop` has to precede `world`, which takes its poster, and
// `ctx` comes last because it refers to the others.
RulesFixture::RulesFixture(std::int64_t seed)
    : world(seed, nullptr, nullptr, WorldExecutors{loop.poster(), {}}), ctx{entities, world,  &collision,
                                                                            nullptr,  events, true} {
  const std::string biome = world.generator().biome_id;
  collision.load_tileset(biome, "rocks", kData + "/biome/rocks/rocks.tsx");
  // The shared wall and furniture fixtures of the collision tests.
  collision.load_building_assets(std::string(MOREVANTH_TEST_DATA_DIR) + "/collision/building");
}

Chunk& RulesFixture::make_chunk(int cx, int cy, int layer, int code) {
  std::shared_ptr<Chunk> chunk = world.get_chunk(cx, cy, layer);
  if (!chunk) {
    // The callback writes to these locals by reference, so the loop must run until it has fired
    // before the method goes on.
    bool done = false;
    world.get_chunk_async(cx, cy, layer, [&](std::shared_ptr<Chunk> c, std::exception_ptr) {
      chunk = std::move(c);
      done = true;
    });
    EXPECT_TRUE(loop.run_until([&] { return done; }));
  }
  EXPECT_TRUE(chunk != nullptr);
  chunk->tiles.assign(CHUNK_SIZE, TileRow{});
  chunk->tile_corners.assign(CHUNK_SIZE, CornerRow{});
  for (auto& row : chunk->tiles) row.fill(code);
  for (auto& row : chunk->tile_corners) row.fill(TileCorners{code, code, code, code});
  chunk->wall_tiles.clear();
  chunk->floor_tiles.clear();
  return *chunk;
}

void RulesFixture::make_area(int layer, int radius_chunks, int code) {
  const int fill = code >= 0 ? code : (layer == 0 ? LAND : FLOOR);
  for (int cy = -radius_chunks; cy <= radius_chunks; ++cy) {
    for (int cx = -radius_chunks; cx <= radius_chunks; ++cx) make_chunk(cx, cy, layer, fill);
  }
}

void RulesFixture::set_tile(long long tx, long long ty, int layer, int code) {
  auto chunk = world.get_chunk(static_cast<int>(floor_div(tx, CHUNK_SIZE)),
                               static_cast<int>(floor_div(ty, CHUNK_SIZE)), layer);
  ASSERT_TRUE(chunk != nullptr);
  // floor_div rounds down: with 16 tiles to a chunk, tx = -3 is chunk -1, column 13, where plain
  // division would give chunk 0 and a negative column.
  const long long lx = tx - floor_div(tx, CHUNK_SIZE) * CHUNK_SIZE;
  const long long ly = ty - floor_div(ty, CHUNK_SIZE) * CHUNK_SIZE;
  chunk->tiles[ly][lx] = code;
  chunk->tile_corners[ly][lx] = TileCorners{code, code, code, code};
}

void RulesFixture::set_wall(long long tx, long long ty, int layer, int value) {
  auto chunk = world.get_chunk(static_cast<int>(floor_div(tx, CHUNK_SIZE)),
                               static_cast<int>(floor_div(ty, CHUNK_SIZE)), layer);
  ASSERT_TRUE(chunk != nullptr);
  if (chunk->wall_tiles.empty()) chunk->wall_tiles.assign(CHUNK_SIZE, TileRow{});
  const long long lx = tx - floor_div(tx, CHUNK_SIZE) * CHUNK_SIZE;
  const long long ly = ty - floor_div(ty, CHUNK_SIZE) * CHUNK_SIZE;
  chunk->wall_tiles[ly][lx] = value;
}

Player& RulesFixture::add_player(double x, double y, int layer, const std::string& name) {
  auto player = std::make_unique<Player>(x, y, name);
  player->layer_id = layer;
  // Taken before the move, which leaves `player` null; the registry owns the object afterwards.
  Player& ref = *player;
  entities.add_entity(std::move(player));
  return ref;
}

}  // namespace morevanth::rules_test
