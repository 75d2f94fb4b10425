/*
 * Checks how furniture items turn into crafting stations and how a recipe's required stations are
 * compared with those present.
 */
#include "shared/stations.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

// The prefix alone is not enough: an unknown furniture id and the bare prefix both give no
// station.
TEST(Stations, FurnitureProvidesItsIdWithoutThePrefix) {
  struct Case {
    const char* item_id;
    std::optional<std::string> station;
  };
  const Case cases[] = {
      {"furniture_workbench", "workbench"}, {"furniture_smelter", "smelter"},
      {"furniture_chest", "chest"},         {"furniture_battery", "battery"},
      {"resource_wood", std::nullopt},      {"furniture_unknown", std::nullopt},
      {"furniture_", std::nullopt},         {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(station_id_for_furniture(c.item_id), c.station) << c.item_id;
}

// Repeated furniture counts once, and items that are not furniture are skipped.
TEST(Stations, SetOfPlacedFurniture) {
  EXPECT_EQ(stations_provided_by(
                {"furniture_smelter", "furniture_workbench", "furniture_smelter", "tool_scrap_axe"}),
            (std::set<std::string>{"smelter", "workbench"}));
  EXPECT_TRUE(stations_provided_by({}).empty());
}

// The order of the required list does not matter: "smelter" is reported although "workbench" comes
// first. Surplus stations are ignored.
TEST(Stations, FirstMissingStationIsAlphabetical) {
  EXPECT_EQ(first_missing_station({"workbench", "smelter"}, {}), "smelter");
  EXPECT_EQ(first_missing_station({"workbench", "smelter"}, {"smelter"}), "workbench");
  EXPECT_FALSE(
      first_missing_station({"workbench", "smelter"}, {"smelter", "workbench", "chest"}).has_value());
  EXPECT_FALSE(first_missing_station({}, {}).has_value());
}

}  // namespace
}  // namespace morevanth
