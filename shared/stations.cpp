/*
 * Works out which crafting stations a player can use and which required one is missing.
 * stations_near filters furniture by layer and distance, then hands the ids to
 * stations_provided_by, which maps them one by one through station_id_for_furniture. The resulting
 * set is what first_missing_station expects as its available argument.
 */
#include "shared/stations.h"

#include "shared/item_registry.h"

namespace morevanth {

std::optional<std::string> station_id_for_furniture(std::string_view furniture_item_id) {
  if (!furniture_item_id.starts_with(FURNITURE_ID_PREFIX)) return std::nullopt;
  const ItemPtr def = get_item(furniture_item_id);
  // The prefix alone is not enough: the id must also be registered, and in the furniture category.
  if (!def || def->category != ItemCategory::FURNITURE) return std::nullopt;
  furniture_item_id.remove_prefix(FURNITURE_ID_PREFIX.size());
  if (furniture_item_id.empty()) return std::nullopt;
  return std::string(furniture_item_id);
}

std::set<std::string> stations_provided_by(const std::vector<std::string>& furniture_item_ids) {
  std::set<std::string> stations;
  for (const std::string& id : furniture_item_ids) {
    if (std::optional<std::string> station = station_id_for_furniture(id))
      stations.insert(std::move(*station));
  }
  return stations;
}

std::set<std::string> stations_near(double x, double y, std::int64_t layer,
                                    const std::vector<PlacedFurniture>& furniture) {
  constexpr double R2 = CRAFTING_STATION_RANGE * CRAFTING_STATION_RANGE;
  std::vector<std::string> ids;
  for (const PlacedFurniture& f : furniture) {
    if (f.layer != layer) continue;
    const double dx = f.x - x;
    const double dy = f.y - y;
    // Comparing squares avoids a root: offsets of 120 and 160 give 40000, exactly R2, and still
    // count.
    if (dx * dx + dy * dy <= R2) ids.push_back(f.furniture_id);
  }
  return stations_provided_by(ids);
}

std::optional<std::string> first_missing_station(const std::vector<std::string>& required,
                                                 const std::set<std::string>& available) {
  std::optional<std::string> first;
  for (const std::string& station : required) {
    if (available.count(station) != 0) continue;
    // Keeps the smallest name, not the first listed: with "workbench" and "smelter" both missing,
    // the answer is "smelter".
    if (!first || station < *first) first = station;
  }
  return first;
}

}  // namespace morevanth
