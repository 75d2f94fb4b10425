// Saved players for a spread-out load run: writes each bot's record into a new
// world file at a standable spot of its area, so the bots start where they are
// to walk instead of crossing the world from the spawn first.
#pragma once

#include <string>
#include <vector>

#include "tools/bots/bot.h"

namespace morevanth {
class WorldGenerator;
}

namespace morevanth::bots {

struct PlacedPlayer {
  std::string username;
  Vec2 position;
  bool clear_of_water = false;  // no toxic water within the hazard radius
};

// The nearest walkable tile centre to `wanted` within `max_radius_px`, taking
// one clear of water when there is one; `wanted` itself when nothing walks.
PlacedPlayer choose_spot(WorldGenerator& generator, const std::string& username, Vec2 wanted,
                         double max_radius_px);

struct Placement {
  std::vector<PlacedPlayer> players;
  std::string error;  // empty when the world file was written
};

// Creates (or reuses) the world file at `db_path` with the world seed of
// `seed_text` and one saved player per name at its spot. A file that cannot be
// opened or written gives `error` (naming the path and the reason), not a throw.
Placement place_players(const std::string& db_path, const std::string& seed_text,
                        const std::vector<std::string>& usernames, const std::vector<Vec2>& centres,
                        double max_radius_px);

}  // namespace morevanth::bots
