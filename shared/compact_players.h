// The compact form of player snapshots in `players_update`, for connections
// that announced `compact_players`. Same message, same keys; a field holding
// its usual value (standing still, on the surface, full health, facing south)
// is left out, and non-integral numbers travel as 32-bit floats, which keep a
// world position to well under a hundredth of a pixel. Integral numbers travel
// as integers.
//
// The server packs with pack_compact_player (players_update, and the players
// among a state_delta's upserts when both features are on); the client's
// transport restores them so everything past it sees the full form.
#pragma once

#include <cstdint>
#include <string>

#include "shared/value.h"

namespace morevanth {

// Appends the compact MessagePack form of one player snapshot.
void pack_compact_player(std::string& out, const Map& snapshot);

// Puts back the fields a compact snapshot left out, and gives the number
// fields their floating kind again. `own` is the receiver's own snapshot, the
// only one with harvesting fields. A full snapshot comes out unchanged.
void restore_compact_player(Map& snapshot, bool own);

// restore_compact_player for every map in the message's `players` list; the
// snapshot whose `id` is own_player_id is the receiver's own.
void restore_compact_players_update(Map& message, std::int64_t own_player_id);
// The same for the player snapshots (`type` 0 or absent) among a state_delta's
// `upsert`; other kinds travel in the full form and are left alone.
void restore_compact_state_delta(Map& message, std::int64_t own_player_id);

}  // namespace morevanth
