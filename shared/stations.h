// Crafting stations: placed furniture lets a player nearby craft the recipes that
// name its station id, which is the furniture's item id without "furniture_"
// ("workbench", "smelter", "chest" ...).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morevanth {

// A player is at a station when the furniture lies within this many pixels of the
// player's position on the same layer.
inline constexpr double CRAFTING_STATION_RANGE = 200.0;
inline constexpr std::string_view FURNITURE_ID_PREFIX = "furniture_";

// The station id that a furniture item provides, or nothing for an id that is not
// a registered furniture item.
std::optional<std::string> station_id_for_furniture(std::string_view furniture_item_id);

// The station ids that a set of placed furniture item ids provides (sorted,
// without repeats; non-furniture ids provide nothing).
std::set<std::string> stations_provided_by(const std::vector<std::string>& furniture_item_ids);

// The alphabetically first required station that is not available, or nothing
// when every required station is available.
std::optional<std::string> first_missing_station(const std::vector<std::string>& required,
                                                 const std::set<std::string>& available);

}  // namespace morevanth
