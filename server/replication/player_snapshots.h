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
  // A snapshot is written when it is first asked for after the refresh (a
  // spread crowd's passes ask for few of them each step), from the player as
  // it stands then: ask within the step that refreshed, before the registry
  // can drop anyone.
  void refresh(const EntityManager& entities, double now_seconds);
  // The same, once per simulation step: the passes of one step share it.
  void refresh_for_step(const EntityManager& entities, double now_seconds, std::uint64_t step) {
    if (step == refreshed_step_ && step != 0) return;
    refresh(entities, now_seconds);
    refreshed_step_ = step;
  }

  // A player's snapshots; out_of_range for a player not registered at the
  // last refresh. The public one is brought up to date when first asked for
  // after a refresh (players far from everyone are never asked for it).
  const Map& own_of(std::int64_t player_id) { return own_of(slots_.at(player_id)); }
  const Map& public_of(std::int64_t player_id);

  // The receiver's own snapshot and every other player on its layer within
  // `radius` of it, in registry order (as they stood at the last refresh; the
  // receiver as it stands).
  void list_for(const EntityManager& entities, const Player& receiver, double radius,
                std::vector<const Map*>& out);

 private:
  struct Slot {
    PlayerSnapshot snap;
    const Player* player = nullptr;  // as registered at the last refresh
    std::uint64_t pass = 0;
    std::uint64_t own_pass = 0;     // the refresh the own snapshot follows
    std::uint64_t public_pass = 0;  // the refresh the public snapshot follows
  };
  // Where each player stood at the refresh, in registry order: a list is
  // drawn by walking this array rather than the registry and its players.
  struct Placed {
    std::int64_t id = 0;
    double x = 0.0;
    double y = 0.0;
    int layer = 0;
    Slot* slot = nullptr;
  };
  const Map& own_of(Slot& slot);
  const Map& public_of(Slot& slot);

  std::unordered_map<std::int64_t, Slot> slots_;
  std::vector<Placed> placed_;
  std::uint64_t pass_ = 0;
  double refreshed_at_ = 0.0;  // the steady clock of the last refresh, in seconds
  std::uint64_t refreshed_step_ = 0;
};

}  // namespace morevanth
