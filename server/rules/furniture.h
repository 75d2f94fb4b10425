// Placed furniture: placing and picking up with the hammer, opening chests and
// smelters (one opener at a time), moving items between a player and a chest or
// smelter, and running every smelter on the simulation tick. The server keeps
// one FurnitureRules for its lifetime; it owns the table of who has what open.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "shared/value.h"

namespace morevanth {

class FurnitureEntity;
class Player;
struct RuleContext;

inline constexpr double FURNITURE_OPEN_RANGE = 100.0;
// Another piece closer than this to a tile centre occupies the tile.
inline constexpr double FURNITURE_OCCUPIED_RADIUS = 0.4 * 32;
// A resource node closer than this to a tile centre blocks placing there.
inline constexpr double FURNITURE_RESOURCE_CLEARANCE = 0.8 * 32;
// Largest direction text a placement may store.
inline constexpr std::size_t FURNITURE_DIRECTION_MAX_LENGTH = 16;
// How often the opener of a smelting smelter hears its progress.
inline constexpr double SMELTER_NOTIFY_INTERVAL = 0.25;

// {type: furniture_state, entity_id, furniture_id, state}.
Map furniture_state_message(const FurnitureEntity& furniture);

class FurnitureRules {
 public:
  void place_furniture(RuleContext& ctx, Player& player, const Map& request);
  void remove_furniture(RuleContext& ctx, Player& player, const Map& request);
  void furniture_open(RuleContext& ctx, Player& player, const Map& request);
  void furniture_close(RuleContext& ctx, Player& player, const Map& request);
  void furniture_transfer(RuleContext& ctx, Player& player, const Map& request);

  // One simulation step for every smelter in the world. Errors are reported on
  // the console and the step goes on.
  void update_smelting(RuleContext& ctx, double dt);

  // Forgets everything a player has open (at disconnect).
  void close_all_for_player(std::int64_t player_id);
  std::optional<std::int64_t> opener_of(std::int64_t furniture_id) const;

 private:
  void notify_opener(RuleContext& ctx, const FurnitureEntity& furniture);
  void smelter_step(RuleContext& ctx, FurnitureEntity& smelter, double dt);

  std::unordered_map<std::int64_t, std::int64_t> openers_;  // furniture id -> player id
  std::unordered_map<std::int64_t, double> notify_clock_;   // smelter id -> seconds since the last notice
};

}  // namespace morevanth
