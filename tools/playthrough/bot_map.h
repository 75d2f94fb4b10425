// What a bot knows of the world, built only from what the server sends: the
// terrain and wall layers of the chunks it received, the entities of its latest
// state updates, and tiles it found blocked by walking into them. Plans walks as
// tile paths for the feet point.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shared/value.h"

namespace morevanth::bot {

struct Tile {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend auto operator<=>(const Tile&, const Tile&) = default;
};

// A replicated entity as last seen.
struct SeenEntity {
  std::int64_t id = 0;
  int type = 0;
  double x = 0.0;
  double y = 0.0;
  int layer_id = 0;
  Map snapshot;
};

// Integer division rounding towards minus infinity (tile to chunk).
std::int64_t floor_div(std::int64_t a, std::int64_t b);
Tile tile_of(double x, double y);
// The centre of a tile in world pixels.
std::pair<double, double> tile_centre(const Tile& t);

class BotMap {
 public:
  // A chunk_data message: stores each chunk payload of its layer.
  void apply_chunk_data(const Map& message);
  // The non-player entities of a state_update seen by a player at (x, y) on `layer`:
  // entities of that layer near the player that the update no longer lists are gone.
  void apply_state_entities(const Array& entities, double x, double y, int layer);

  bool has_chunk(int layer, std::int64_t cx, std::int64_t cy) const;
  // Whether the feet may stand on the tile's centre as far as the bot knows
  // (unknown terrain counts as blocked).
  bool standable(int layer, const Tile& t) const;
  // Terrain only: surface tiles need four land corners, underground tiles floor.
  bool terrain_open(int layer, const Tile& t) const;
  int wall_at(int layer, const Tile& t) const;

  // A tile the bot could not enter although the map let it.
  void mark_blocked(int layer, const Tile& t) { learned_blocked_.insert({layer, t.x, t.y}); }

  // Shortest 8-connected tile path for the feet (without the start tile) from
  // `from` to the nearest tile accepted by `goal`, within `max_nodes` expansions.
  std::optional<std::vector<Tile>> plan(int layer, const Tile& from,
                                        const std::function<bool(const Tile&)>& goal,
                                        int max_nodes = 40000) const;

  const std::map<std::int64_t, SeenEntity>& entities() const { return entities_; }
  const SeenEntity* entity(std::int64_t id) const;
  // Resource nodes of a type on a layer, nearest to (x, y) first.
  std::vector<const SeenEntity*> resources(const std::string& resource_type, int layer, double x,
                                           double y) const;

 private:
  struct StoredChunk {
    std::vector<std::vector<int>> tiles;
    std::vector<std::vector<std::vector<int>>> corners;
    std::vector<std::vector<int>> walls;
  };
  const StoredChunk* chunk_for(int layer, const Tile& t, int& lx, int& ly) const;
  // Recomputes the tiles that entity shapes may cover.
  void refresh_entity_blocks();

  std::map<std::tuple<int, std::int64_t, std::int64_t>, StoredChunk> chunks_;
  std::map<std::int64_t, SeenEntity> entities_;
  std::set<std::tuple<int, std::int64_t, std::int64_t>> learned_blocked_;
  std::set<std::tuple<int, std::int64_t, std::int64_t>> entity_blocked_;
};

}  // namespace morevanth::bot
