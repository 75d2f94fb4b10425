/*
 * Builds each player's snapshot at most once per pass and shares it among receivers. refresh()
 * starts a pass by recording positions and slots; list_for() then picks the entries for one
 * receiver, and own_of() and public_of() fill a slot's maps on first use. The pass number stored
 * in a slot tells whether its map is current, so refresh() must come first.
 */
#include "server/replication/player_snapshots.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server/entities/entity_manager.h"
#include "server/entities/player.h"

namespace morevanth {

namespace {

// Fields only the player itself is sent.
bool own_only(std::string_view key) {
  return key == "harvesting_target" || key == "harvest_progress";
}

}  // namespace

void PlayerSnapshots::refresh(const EntityManager& entities, double now_seconds) {
  ++pass_;
  refreshed_at_ = now_seconds;
  placed_.clear();
  for (const auto& [id, player] : entities.players()) {
    Slot& slot = slots_[id];
    // placed_ keeps the slot's address, so slots_ must not move its elements when later ids are
    // inserted. The erase below removes only slots that this pass did not touch.
    placed_.push_back(Placed{id, player->x, player->y, player->layer_id, &slot});
    slot.pass = pass_;
    slot.player = player;
  }
  std::erase_if(slots_, [this](const auto& item) { return item.second.pass != pass_; });
}

const Map& PlayerSnapshots::own_of(Slot& slot) {
  Map& own = slot.snap.own;
  if (slot.own_pass == pass_) return own;
  slot.own_pass = pass_;
  const Player& player = *slot.player;
  player.write_fields(own);
  if (player.last_move_seq) {
    own.set("move_ack", *player.last_move_seq);
    if (player.last_move_time) {
      // A refresh at 12.50 s after a move at 12.25 s gives 250 ms; a move time later than the
      // refresh gives 0.
      own.set("move_age_ms",
              static_cast<std::int64_t>(std::max(0.0, (refreshed_at_ - *player.last_move_time) * 1000.0)));
    } else {
      own.erase("move_age_ms");
    }
  } else {
    // The map is reused between passes, so values left from an earlier one have to be removed.
    own.erase("move_ack");
    own.erase("move_age_ms");
  }
  return own;
}

const Map& PlayerSnapshots::public_of(std::int64_t player_id) {
  return public_of(slots_.at(player_id));
}

const Map& PlayerSnapshots::public_of(Slot& slot) {
  Map& pub = slot.snap.pub;
  if (slot.public_pass != pass_) {
    slot.public_pass = pass_;
    for (const auto& [key, value] : own_of(slot).entries()) {
      // Stopping here relies on own_of() placing the move fields behind those of write_fields(); a
      // public field added after them would be lost.
      if (key == "move_ack") break;  // the move fields come last
      if (!own_only(key)) pub.set(key, value);
    }
  }
  return pub;
}

void PlayerSnapshots::list_for(const EntityManager& /*entities*/, const Player& r, double radius,
                               std::vector<const Map*>& out) {
  const double radius_sq = radius * radius;
  bool own = false;
  for (const Placed& p : placed_) {
    // The receiver's own entry goes in whatever its layer or distance. For others the edge counts
    // as inside: with radius 50, offsets of 30 and 40 give 2500, which passes.
    if (p.id == r.id) {
      out.push_back(&own_of(*p.slot));
      own = true;
    } else if (p.layer == r.layer_id) {
      const double dx = p.x - r.x;
      const double dy = p.y - r.y;
      if (dx * dx + dy * dy <= radius_sq) out.push_back(&public_of(*p.slot));
    }
  }
  if (!own) throw std::out_of_range("no snapshot of player " + std::to_string(r.id));
}

}  // namespace morevanth
