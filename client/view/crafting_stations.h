// The crafting stations within the local player's reach, from the furniture the
// client mirrors: the same range search the server makes before it crafts, so
// the crafting tab offers exactly the recipes the server will accept.
#pragma once

#include <set>
#include <string>

#include "client/view/game_view_state.h"

namespace morevanth {

std::set<std::string> stations_in_reach(const GameViewState& state);

}  // namespace morevanth
