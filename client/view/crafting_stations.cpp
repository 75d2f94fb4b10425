/*
 * Copies the mirrored furniture into plain records and leaves the range test around the player to
 * stations_near().
 */
#include "client/view/crafting_stations.h"

#include <vector>

#include "shared/messages.h"
#include "shared/stations.h"

namespace morevanth {

std::set<std::string> stations_in_reach(const GameViewState& state) {
  const std::int64_t layer = state.connection.layer();
  std::vector<PlacedFurniture> placed;
  placed.reserve(state.world.furniture_entities.size());
  for (const auto& [id, entity] : state.world.furniture_entities) {
    // An entry may be null and is then skipped.
    if (!entity) continue;
    PlacedFurniture f;
    f.x = entity->get_number("x", 0.0);
    f.y = entity->get_number("y", 0.0);
    // Furniture without a layer_id counts as being on the player's current layer.
    f.layer = entity->get_int("layer_id", layer);
    f.furniture_id = entity->get_str(field::FURNITURE_ID);
    placed.push_back(std::move(f));
  }
  return stations_near(state.player.x, state.player.y, layer, placed);
}

}  // namespace morevanth
