// The players' snapshots for replication. Every pass needs each connected
// player's snapshot twice over (what the player itself is sent, and what the
// others see); the maps are kept from pass to pass and refreshed in place, so a
// pass costs no allocation for them.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "shared/value.h"

namespace morevanth {

class EntityManager;
class Player;

struct PlayerSnapshot {
  Map own;  // the player's fields, and its last acknowledged move
  Map pub;  // the fields others are sent (no harvesting target or progress)
};

class PlayerSnapshots {
 public:
  // Brings every registered player's snapshot up to date; `now_seconds` is the
  // steady clock the move ages are measured on. Departed players are dropped.
  void refresh(const EntityManager& entities, double now_seconds);

  const PlayerSnapshot& at(std::int64_t player_id) const { return slots_.at(player_id).snap; }

  // The receiver's own snapshot and every other player on its layer within
  // `radius` of it, in registry order.
  void list_for(const EntityManager& entities, const Player& receiver, double radius,
                std::vector<const Map*>& out) const;

 private:
  struct Slot {
    PlayerSnapshot snap;
    std::uint64_t pass = 0;
  };
  std::unordered_map<std::int64_t, Slot> slots_;
  std::uint64_t pass_ = 0;
};

}  // namespace morevanth
