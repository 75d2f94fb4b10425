// Spread load runs start from saved players: each must be stored on dry ground
// within its area, and the server must find it there at login.
#include "tools/bots/player_placement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "server/database/database.h"
#include "server/world/world_generator.h"
#include "shared/constants.h"
#include "shared/seed.h"
#include "support/server_process.h"

namespace morevanth {
namespace {

// Generates the chunk anew from the seed, so the answer does not depend on what the placement code
// stored or reported.
bool tile_dry(WorldGenerator& generator, double x, double y) {
  // Floor rather than truncation: x = -1 lies in tile -1, while a plain cast would put it in tile
  // 0.
  const long long tx = static_cast<long long>(std::floor(x / TILE_SIZE));
  const long long ty = static_cast<long long>(std::floor(y / TILE_SIZE));
  const long long cx = floor_div(tx, CHUNK_SIZE);
  const long long cy = floor_div(ty, CHUNK_SIZE);
  auto chunk = generator.generate_chunk(static_cast<int>(cx), static_cast<int>(cy), 0);
  // Subtracting the chunk's first tile gives an index from 0 to CHUNK_SIZE - 1, also for negative
  // tiles: tile -1 is in chunk -1, at index CHUNK_SIZE - 1. The row comes first, then the column.
  const TileCorners& c = chunk->tile_corners[ty - cy * CHUNK_SIZE][tx - cx * CHUNK_SIZE];
  // One water corner is enough to make the tile count as wet, so shore tiles fail.
  return c.nw != WorldGenerator::TERRAIN_WATER && c.ne != WorldGenerator::TERRAIN_WATER &&
         c.sw != WorldGenerator::TERRAIN_WATER && c.se != WorldGenerator::TERRAIN_WATER;
}

TEST(PlayerPlacement, SavedPlayersStandOnDryGroundInTheirAreas) {
  testing::TempDir dir;
  const std::string db_path = (dir.path() / "world.db").string();
  const std::vector<std::string> names = {"p0", "p1", "p2", "p3"};
  // Matched to the names by index. The negative coordinates also exercise the rounding in
  // tile_dry.
  const std::vector<bots::Vec2> centres = {{0, 0}, {4000, 0}, {0, -4000}, {-4000, 4000}};
  const double radius = 300.0;
  const auto placement = bots::place_players(db_path, "load", names, centres, radius);
  ASSERT_EQ(placement.error, "");
  const auto& placed = placement.players;
  ASSERT_EQ(placed.size(), names.size());

  WorldGenerator generator(seed_from_string("load"));
  Database db(db_path);
  db.connect();
  // The dryness check means something only if the stored world has the same seed as the generator
  // above.
  ASSERT_EQ(db.load_world_metadata()->seed, seed_from_string("load"));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto stored = db.load_player(names[i]);
    ASSERT_TRUE(stored) << names[i];
    EXPECT_DOUBLE_EQ(stored->x, placed[i].position.x);
    EXPECT_DOUBLE_EQ(stored->y, placed[i].position.y);
    // Allows one tile beyond the radius, so a player of the second area may stand up to 300 +
    // TILE_SIZE from (4000, 0).
    EXPECT_LE(std::hypot(stored->x - centres[i].x, stored->y - centres[i].y), radius + TILE_SIZE) << names[i];
    EXPECT_TRUE(tile_dry(generator, stored->x, stored->y)) << names[i];
  }
  db.close();
}

TEST(PlayerPlacement, UnwritableWorldFileIsAnErrorNamingThePath) {
  testing::TempDir dir;
  // The parent directory does not exist, so the database file can't be created there.
  const std::string missing_dir = (dir.path() / "no-such-dir" / "world.db").string();
  const auto placement = bots::place_players(missing_dir, "load", {"p0"}, {{0, 0}}, 100.0);
  EXPECT_NE(placement.error.find(missing_dir), std::string::npos) << placement.error;
  EXPECT_NE(placement.error.find("unable to open"), std::string::npos) << placement.error;
}

}  // namespace
}  // namespace morevanth
