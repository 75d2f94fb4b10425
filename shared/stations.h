// Crafting stations: placed furniture lets a player nearby craft the recipes that
// name its station id, which is the furniture's item id without "furniture_"
// ("workbench", "smelter", "chest" ...).
#pragma once

#include <cstdint>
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

// A piece of placed furniture as the crafting panel sees it.
struct PlacedFurniture {
  double x = 0.0;
  double y = 0.0;
  std::int64_t layer = 0;
  std::string furniture_id;
};

// The station ids of the furniture within CRAFTING_STATION_RANGE of (x, y) on
// `layer`, the edge included, which is the server's own range search.
std::set<std::string> stations_near(double x, double y, std::int64_t layer,
                                    const std::vector<PlacedFurniture>& furniture);

// The alphabetically first required station that is not available, or nothing
// when every required station is available.
std::optional<std::string> first_missing_station(const std::vector<std::string>& required,
                                                 const std::set<std::string>& available);

}  // namespace morevanth
