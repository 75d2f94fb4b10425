// What the move correction keeps between steps. Each moving player's step
// looks for obstacles (resource nodes, furniture, holes) around its path; the
// entity grid's cells there hold dozens of entities, most of which never move,
// so the candidates are kept per player (see NearbyEntities) and the grid is
// walked again only when the player crosses into other cells or an entity
// enters or leaves them. The buffers of one move are reused by the next.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/entities/nearby_entities.h"

namespace morevanth {

class Entity;

class MoveNearby {
 public:
  // The player's kept candidates (made empty the first time).
  NearbyEntities& around(std::int64_t player_id) { return kept_[player_id]; }
  // Drops what is kept for a player who left.
  void forget(std::int64_t player_id) { kept_.erase(player_id); }
  std::size_t size() const { return kept_.size(); }

  // Scratch space of one move.
  std::vector<Entity*> near;
  std::vector<std::int32_t> tiles;
  std::vector<std::int32_t> corners;

 private:
  std::unordered_map<std::int64_t, NearbyEntities> kept_;
};

}  // namespace morevanth
