/*
 * Gives furniture a starting state chosen by its id and puts its id and direction into the map
 * form, plus the smelting flag for a smelter. The remaining state, such as chest slots, is left
 * out there.
 */
#include "server/entities/furniture_entity.h"

#include <utility>

#include "shared/constants.h"

namespace morevanth {

Map initial_furniture_state(std::string_view furniture_id) {
  if (furniture_id == "furniture_chest") {
    return Map{{"slots", Array(CHEST_SLOTS, Value())}};
  }
  if (furniture_id == "furniture_smelter") {
    return Map{{"fuel", Value()},       {"input", Value()},      {"output", Value()},
               {"smelting", false},     {"smelt_progress", 0.0}, {"smelt_total", SMELTER_SMELT_TIME},
               {"fuel_remaining", 0.0}, {"fuel_burn_time", 0.0}};
  }
  return Map{};
}

// The state is built from the member furniture_id because the parameter id has been moved from by
// then. This relies on furniture_id being declared before state.
FurnitureEntity::FurnitureEntity(double x_px, double y_px, std::string id, std::string dir, int layer,
                                 std::optional<std::int64_t> owner)
    : Entity(ENTITY_TYPES::FURNITURE, x_px, y_px, layer),
      furniture_id(std::move(id)),
      direction(std::move(dir)),
      owner_player_id(owner),
      state(initial_furniture_state(furniture_id)) {}

void FurnitureEntity::add_kind_fields(Map& out) const {
  out.set("furniture_id", furniture_id);
  out.set("direction", direction);
  if (is_smelter()) out.set("smelting", state.get_bool("smelting", false));
}

// Patches the cached map in place and answers true only when the flag was missing or different.
bool FurnitureEntity::refresh_cached_fields(Map& cached) const {
  if (!is_smelter()) return false;
  const bool smelting = state.get_bool("smelting", false);
  if (const Value* shown = cached.find("smelting"); shown == nullptr || shown->as_bool() != smelting) {
    cached.set("smelting", smelting);
    return true;
  }
  return false;
}

}  // namespace morevanth
