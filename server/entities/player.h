// A connected player's character: position, vitals, harvesting state and the
// fields other rules attach (movement sequence, starter tools, digging).
#pragma once

#include <optional>
#include <string>

#include "server/entities/entity.h"
#include "shared/inventory.h"

namespace morevanth {

class Player : public Entity {
 public:
  Player(double x, double y, std::string username);

  std::string username;
  double health;
  double max_health;
  double hunger;
  double thirst;
  double max_thirst;
  double radiation = 0.0;
  double cold = 0.0;
  bool is_dead = false;
  std::int64_t deaths = 0;
  double total_playtime_seconds = 0.0;
  double play_start_time = 0.0;  // wall-clock seconds; 0 = not counting
  std::optional<std::int64_t> harvesting_target;
  double harvest_progress = 0.0;  // 0 to 1
  std::string facing_direction = "south";
  Inventory inventory{PLAYER_MAIN_SLOTS};

  // Attached by the rules that use them.
  std::optional<std::string> harvesting_tool_id;
  std::optional<std::int64_t> digging_hole_id;
  bool starter_tools_given = false;
  std::optional<std::int64_t> last_move_seq;
  std::optional<double> last_move_time;

  // Moves by velocity and lets hunger and thirst run down; an empty stomach or
  // an empty bottle each cost 1 health per second.
  void update(double dt) override;

  // The snapshot plus the inventory's map form (snapshots sent to clients
  // never carry it).
  Map to_dict_with_inventory() const;

 protected:
  void add_kind_fields(Map& out) const override;
};

}  // namespace morevanth
