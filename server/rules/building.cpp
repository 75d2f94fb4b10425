/*
 * Places and removes wall and floor tiles at a player's request. A request is parsed and checked
 * against the player at once, then the tile's chunk is asked for, and the change is made in a
 * callback that may run on a later turn. The callback therefore repeats the player checks before
 * it writes the tile and reports the changed chunk. It holds a pointer to the RuleContext, which
 * must outlive any pending chunk request.
 */
#include "server/rules/building.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "server/entities/entity_manager.h"
#include "server/entities/player.h"
#include "server/rules/inventory_actions_request.h"
#include "server/rules/rule_context.h"
#include "server/world/world.h"
#include "shared/constants.h"
#include "shared/item_registry.h"
#include "shared/messages.h"

namespace morevanth {
namespace {

// AUTO is for removal only: it takes the wall if there is one, otherwise the floor.
enum class Layer { WALL, FLOOR, AUTO };

struct TileRequest {
  TileTarget tile;
  Layer layer = Layer::AUTO;
  std::string item_id;
};

std::optional<TileRequest> read_tile_request(const Map& req, bool removing) {
  const std::optional<double> x = request::real(req.find(field::WORLD_X), 0.0);
  const std::optional<double> y = request::real(req.find(field::WORLD_Y), 0.0);
  // A removal that names no kind means AUTO; a placement gets an empty text instead, which matches
  // no layer and is refused below.
  const std::optional<std::string> kind =
      request::text(req.find(field::TILE_TYPE), removing ? std::string(wire::TILE_AUTO) : std::string());
  const std::optional<std::string> item = request::text(req.find(field::ITEM_ID));
  if (!x || !y || !kind || !item) return std::nullopt;
  // Far outside any reachable tile; also keeps the tile index inside int.
  if (std::fabs(*x) > 1e10 || std::fabs(*y) > 1e10) return std::nullopt;
  TileRequest out;
  out.tile = tile_target_at(*x, *y);
  out.item_id = *item;
  if (*kind == wire::TILE_WALL) {
    out.layer = Layer::WALL;
  } else if (*kind == wire::TILE_FLOOR) {
    out.layer = Layer::FLOOR;
  } else if (removing && *kind == wire::TILE_AUTO) {
    out.layer = Layer::AUTO;
  } else {
    return std::nullopt;
  }
  return out;
}

// Division rounds down so that negative tiles land in the right chunk: with a chunk size of 16,
// tile -1 belongs to chunk -1, not chunk 0.
ChunkKey chunk_of(const TileTarget& tile, int layer_id) {
  return ChunkKey{layer_id, static_cast<int>(floor_div(tile.tile_x, CHUNK_SIZE)),
                  static_cast<int>(floor_div(tile.tile_y, CHUNK_SIZE))};
}

// The result lies in 0 to CHUNK_SIZE - 1 for negative tiles too: with a chunk size of 16, tile -1
// gives -1 + 16 = 15.
int local_of(int tile) {
  return static_cast<int>(tile - floor_div(tile, CHUNK_SIZE) * CHUNK_SIZE);
}

int layer_value(const std::vector<TileRow>& grid, int lx, int ly) {
  // A grid without the full number of rows reads as empty instead of being indexed.
  if (grid.size() != static_cast<std::size_t>(CHUNK_SIZE)) return 0;
  return grid[static_cast<std::size_t>(ly)][static_cast<std::size_t>(lx)];
}

// The item that places the tile, or null when the request cannot place anything.
ItemPtr placeable_item(const Player& player, const TileRequest& r) {
  const ItemPtr def = get_item(r.item_id);
  // The tile_id test matters later: finish_place dereferences it without asking again.
  if (!def || !def->tile_id || !player.inventory.has_item(r.item_id, 1)) return nullptr;
  const double distance = distance_to_feet(player, r.tile.centre_x, r.tile.centre_y);
  // Only walls have a minimum distance, which keeps them off the player's own feet; a floor may go
  // right underneath.
  if (r.layer == Layer::WALL && distance < BUILD_PLACE_MIN_DISTANCE_SERVER) return nullptr;
  // Written as a negation so that a NaN distance is refused as well.
  if (!(distance <= BUILD_PLACE_RANGE_SERVER)) return nullptr;
  return def;
}

// The hammer has to be carried but is not used up, and there is no minimum distance as there is
// for placing walls.
bool may_remove(const Player& player, const TileRequest& r) {
  if (r.item_id != BUILD_HAMMER_ID || !get_item(r.item_id) || !player.inventory.has_item(r.item_id, 1)) {
    return false;
  }
  return distance_to_feet(player, r.tile.centre_x, r.tile.centre_y) <= BUILD_PLACE_RANGE_SERVER;
}

void finish_place(RuleContext& ctx, const WorldProbes& probes, Player& player, const TileRequest& r,
                  const ChunkKey& key, const Chunk& chunk) {
  // Checked again because the player may have walked off or spent the item while the chunk was on
  // its way.
  const ItemPtr def = placeable_item(player, r);
  if (!def) return;
  const int lx = local_of(r.tile.tile_x);
  const int ly = local_of(r.tile.tile_y);
  const bool wall = r.layer == Layer::WALL;
  // Only the layer being built must be empty, so a wall can go onto a tile that already has a
  // floor.
  if (layer_value(wall ? chunk.wall_tiles : chunk.floor_tiles, lx, ly) != 0) return;
  if (tile_hits_resource(probes, r.tile, player.layer_id)) return;
  const bool written = wall ? ctx.world.set_wall_tile(key, lx, ly, *def->tile_id)
                            : ctx.world.set_floor_tile(key, lx, ly, *def->tile_id);
  if (!written) return;
  // The item is taken only after the write succeeded; a refused write costs the player nothing.
  player.inventory.remove_item(r.item_id, 1);
  ctx.events.inventory_changed(player.id);
  ctx.events.chunk_changed(key);
}

void finish_remove(RuleContext& ctx, Player& player, const TileRequest& r, const ChunkKey& key,
                   const Chunk& chunk) {
  if (!may_remove(player, r)) return;
  const int lx = local_of(r.tile.tile_x);
  const int ly = local_of(r.tile.tile_y);
  const bool has_wall = layer_value(chunk.wall_tiles, lx, ly) != 0;
  const bool has_floor = layer_value(chunk.floor_tiles, lx, ly) != 0;
  bool cleared = false;
  // One request clears at most one layer. With AUTO on a tile that has both, the first request
  // takes the wall and the next one the floor.
  if ((r.layer == Layer::WALL || r.layer == Layer::AUTO) && has_wall) {
    cleared = ctx.world.set_wall_tile(key, lx, ly, 0);
  } else if ((r.layer == Layer::FLOOR || r.layer == Layer::AUTO) && has_floor) {
    cleared = ctx.world.set_floor_tile(key, lx, ly, 0);
  }
  if (cleared) ctx.events.chunk_changed(key);
}

// Runs `finish` with the chunk once it is available, looking the player up
// again: a chunk that has to be generated first arrives on a later turn of the loop.
template <typename Finish>
void with_chunk(RuleContext& ctx, const Player& player, const ChunkKey& key, Finish finish) {
  // The id is kept, not the reference, because the player may be gone by the time the chunk
  // arrives.
  const std::int64_t player_id = player.id;
  RuleContext* context = &ctx;
  ctx.world.get_chunk_async(
      key.chunk_x, key.chunk_y, key.layer_id,
      [context, player_id, key, finish](std::shared_ptr<Chunk> chunk, std::exception_ptr error) {
        if (!chunk || error) return;
        Player* p = context->entities.get_as<Player>(player_id);
        // A player who died or changed layer in the meantime loses the request: the key still
        // names the old layer.
        if (p == nullptr || p->is_dead || p->layer_id != key.layer_id) return;
        finish(*p, *chunk);
      });
}

}  // namespace

TileTarget tile_target_at(double world_x, double world_y) {
  TileTarget t;
  // Floor, not a plain cast, which would pull -0.2 to tile 0. With tiles of 32, x = -5 gives tile
  // -1 and centre -32 + 16 = -16.
  t.tile_x = static_cast<int>(std::floor(world_x / TILE_SIZE));
  t.tile_y = static_cast<int>(std::floor(world_y / TILE_SIZE));
  t.centre_x = t.tile_x * static_cast<double>(TILE_SIZE) + TILE_SIZE / 2.0;
  t.centre_y = t.tile_y * static_cast<double>(TILE_SIZE) + TILE_SIZE / 2.0;
  return t;
}

double distance_to_feet(const Player& player, double x, double y) {
  return std::hypot(x - player.x, y - (player.y - PLAYER_FEET_OFFSET_Y));
}

bool tile_hits_resource(const WorldProbes& probes, const TileTarget& tile, int layer_id) {
  // Without a probe nothing counts as blocking.
  if (!probes.point_hits_resource) return false;
  constexpr double d = BUILD_RESOURCE_SAMPLE_OFFSET;
  // The factor is the cosine of 45 degrees, so the diagonal samples lie as far from the centre as
  // the straight ones: an offset of 10 gives about 7.07 on each axis.
  constexpr double diag = BUILD_RESOURCE_SAMPLE_OFFSET * 0.70710678;
  const double offsets[9][2] = {{0, 0},       {d, 0},        {-d, 0},       {0, d},        {0, -d},
                                {diag, diag}, {diag, -diag}, {-diag, diag}, {-diag, -diag}};
  for (const auto& o : offsets) {
    if (probes.point_hits_resource(tile.centre_x + o[0], tile.centre_y + o[1], layer_id)) return true;
  }
  return false;
}

void place_tile(RuleContext& ctx, const WorldProbes& probes, Player& player, const Map& req) {
  std::optional<TileRequest> r = read_tile_request(req, false);
  // Checking here first spares a chunk request, and perhaps its generation, for a placement that
  // would be refused anyway.
  if (!r || !placeable_item(player, *r)) return;
  const ChunkKey key = chunk_of(r->tile, player.layer_id);
  RuleContext* context = &ctx;
  // The probes, request and key are captured by value, since the callback can run after this
  // function has returned.
  with_chunk(ctx, player, key, [context, probes, r = *r, key](Player& p, const Chunk& chunk) {
    finish_place(*context, probes, p, r, key, chunk);
  });
}

void remove_tile(RuleContext& ctx, Player& player, const Map& req) {
  std::optional<TileRequest> r = read_tile_request(req, true);
  if (!r || !may_remove(player, *r)) return;
  const ChunkKey key = chunk_of(r->tile, player.layer_id);
  RuleContext* context = &ctx;
  with_chunk(ctx, player, key, [context, r = *r, key](Player& p, const Chunk& chunk) {
    finish_remove(*context, p, r, key, chunk);
  });
}

}  // namespace morevanth
