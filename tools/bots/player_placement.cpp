/*
 * Picks a standable starting position for each bot and saves the results as players of a world
 * file. place_players builds one generator from the seed text, lets choose_spot search around each
 * centre, and only then opens the database. choose_spot asks a SurfaceProbe about tiles in growing
 * square rings and settles for the best tile it met. The seed that shaped the tested terrain is
 * also the one written to the file, and the two must stay equal or the spots would be judged on
 * different land.
 */
#include "tools/bots/player_placement.h"

#include <fmt/core.h>

#include <cmath>

#include "server/database/database.h"
#include "server/world/world_generator.h"
#include "shared/constants.h"
#include "shared/seed.h"

namespace morevanth::bots {
namespace {

// Terrain of one surface tile through the generator's chunk cache.
class SurfaceProbe {
 public:
  explicit SurfaceProbe(WorldGenerator& generator) : generator_(generator) {}

  // Dry on all four corners: the whole tile can be stood on.
  bool dry(long long tx, long long ty) {
    // The reference points into the cached chunk, so it must be used up before the next corners()
    // call, which may replace that chunk.
    const TileCorners& c = corners(tx, ty);
    return c.nw != WorldGenerator::TERRAIN_WATER && c.ne != WorldGenerator::TERRAIN_WATER &&
           c.sw != WorldGenerator::TERRAIN_WATER && c.se != WorldGenerator::TERRAIN_WATER;
  }

  // No water corner within `radius_tiles` (a square window, which only errs
  // toward refusing a spot).
  bool clear_of_water(long long tx, long long ty, int radius_tiles) {
    // Both ends are included: a radius of 2 tests 5 by 5 tiles, the centre among them.
    for (long long y = ty - radius_tiles; y <= ty + radius_tiles; ++y)
      for (long long x = tx - radius_tiles; x <= tx + radius_tiles; ++x)
        if (!dry(x, y)) return false;
    return true;
  }

 private:
  const TileCorners& corners(long long tx, long long ty) {
    // Rounding down matters left of and above the origin: with chunks of 16 tiles, tile -1 belongs
    // to chunk -1 and gets index -1 + 16 = 15, where plain division would give chunk 0 and index
    // -1.
    const long long cx = floor_div(tx, CHUNK_SIZE);
    const long long cy = floor_div(ty, CHUNK_SIZE);
    // Neighbouring tiles mostly share a chunk, so the last one is kept and the generator is asked
    // only when the scan crosses a border.
    if (!chunk_ || chunk_->chunk_x != cx || chunk_->chunk_y != cy)
      chunk_ = generator_.generate_chunk(static_cast<int>(cx), static_cast<int>(cy), 0);
    return chunk_->tile_corners[static_cast<std::size_t>(ty - cy * CHUNK_SIZE)]
                               [static_cast<std::size_t>(tx - cx * CHUNK_SIZE)];
  }

  WorldGenerator& generator_;
  std::shared_ptr<Chunk> chunk_;
};

Vec2 tile_centre(long long tx, long long ty) {
  return {(static_cast<double>(tx) + 0.5) * TILE_SIZE, (static_cast<double>(ty) + 0.5) * TILE_SIZE};
}

}  // namespace

PlacedPlayer choose_spot(WorldGenerator& generator, const std::string& username, Vec2 wanted,
                         double max_radius_px) {
  SurfaceProbe probe(generator);
  // floor, not a bare cast, because a cast rounds toward zero and would put x = -0.3 tiles into
  // tile 0 instead of -1.
  const long long tx0 = static_cast<long long>(std::floor(wanted.x / TILE_SIZE));
  const long long ty0 = static_cast<long long>(std::floor(wanted.y / TILE_SIZE));
  // A radius below one tile gives ring 0, so the tile under the wanted point is still tried.
  const int max_ring = std::max(0, static_cast<int>(max_radius_px / TILE_SIZE));
  const int hazard_tiles = static_cast<int>(std::ceil(ENVIRONMENT_WATER_RADIUS / TILE_SIZE));
  std::optional<PlacedPlayer> dry_spot;
  // Rings outward, so the first acceptable tile is (nearly) the nearest.
  for (int ring = 0; ring <= max_ring; ++ring) {
    for (long long dy = -ring; dy <= ring; ++dy) {
      for (long long dx = -ring; dx <= ring; ++dx) {
        // Only the rim of the square is new: ring 1 looks at 8 of its 9 tiles, ring 2 at 16 of 25.
        if (std::max(std::llabs(dx), std::llabs(dy)) != ring) continue;
        const long long tx = tx0 + dx;
        const long long ty = ty0 + dy;
        if (!probe.dry(tx, ty)) continue;
        if (probe.clear_of_water(tx, ty, hazard_tiles)) return {username, tile_centre(tx, ty), true};
        // The first dry tile near water is remembered while the search goes on, so a clear tile
        // farther out still wins over it.
        if (!dry_spot) dry_spot = PlacedPlayer{username, tile_centre(tx, ty), false};
      }
    }
  }
  return dry_spot ? *dry_spot : PlacedPlayer{username, wanted, false};
}

Placement place_players(const std::string& db_path, const std::string& seed_text,
                        const std::vector<std::string>& usernames, const std::vector<Vec2>& centres,
                        double max_radius_px) {
  const std::int64_t seed = seed_from_string(seed_text);
  WorldGenerator generator(seed);
  Placement result;
  // Names and centres are paired by index, and the shorter list decides how many players there
  // are.
  const std::size_t n = std::min(usernames.size(), centres.size());
  for (std::size_t i = 0; i < n; ++i)
    result.players.push_back(choose_spot(generator, usernames[i], centres[i], max_radius_px));

  try {
    Database db(db_path);
    db.connect();
    db.save_world_metadata(seed, SUNRISE_TIME, false);
    // Ids follow the order of the names, starting at 1 for the first.
    std::int64_t id = 1;
    for (const PlacedPlayer& p : result.players) {
      // Only vitals: the server hands out the starter tools at the first login.
      db.save_player(id++, p.username, 0, p.position.x, p.position.y,
                     Map{{"health", static_cast<double>(MAX_HEALTH)},
                         {"hunger", static_cast<double>(MAX_HUNGER)},
                         {"starter_tools_given", false}});
    }
    db.save_all();
    db.close();
  } catch (const DatabaseError& e) {
    // The chosen players stay in the result after a failed write, so a caller has to look at error
    // before trusting the list to be on disk.
    result.error = fmt::format("cannot write the world file {}: {}", db_path, e.what());
  }
  return result;
}

}  // namespace morevanth::bots
