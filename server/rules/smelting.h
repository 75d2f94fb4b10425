// The smelter's state machine, over the state map stored with the entity (so a
// smelter resumes after a restart): idle until input, fuel and output room
// allow a start, then one product every SMELTER_SMELT_TIME seconds while fuel
// pieces keep burning.
#pragma once

#include <optional>
#include <string_view>

#include "shared/value.h"

namespace morevanth {

// Ore -> product.
std::optional<std::string_view> smelting_product(std::string_view input_id);
// Fuel pieces burned per smelted item, or nothing for an id that is no fuel.
std::optional<int> smelting_fuel_cost(std::string_view fuel_id);
// Seconds one piece of the fuel burns (a cost missing from the table counts as 5).
double fuel_burn_seconds(std::string_view fuel_id);

// Starts smelting when the smelter is idle and everything allows it: takes one
// fuel piece and resets the timers. True when it started.
bool try_auto_start_smelting(Map& state);

struct SmeltStep {
  bool changed = false;  // started, produced or stopped: show the opener at once
  bool stored = false;   // the state changed in a way worth storing (includes a new fuel piece)
  bool active = false;   // still smelting after the step
};
// One tick of dt seconds for a smelter that is smelting (idle ones only try to start).
SmeltStep smelt_tick(Map& state, double dt);

}  // namespace morevanth
