// Placed furniture: chests, smelters and anything else built from a furniture
// item. Its kind-specific contents live in `state`, a plain map so that it can
// be stored and merged field by field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/entities/entity.h"

namespace morevanth {

inline constexpr int CHEST_SLOTS = 20;
inline constexpr double SMELTER_SMELT_TIME = 10.0;

// The state a fresh piece of furniture of this kind starts with.
Map initial_furniture_state(std::string_view furniture_id);

class FurnitureEntity : public Entity {
 public:
  FurnitureEntity(double x, double y, std::string furniture_id, std::string direction = "S", int layer_id = 0,
                  std::optional<std::int64_t> owner_player_id = std::nullopt);

  std::string furniture_id;
  std::string direction;
  std::optional<std::int64_t> owner_player_id;
  Map state;

  bool is_smelter() const { return furniture_id == "furniture_smelter"; }
  bool is_chest() const { return furniture_id == "furniture_chest"; }

 protected:
  void add_kind_fields(Map& out) const override;
  bool caches_map_form() const override { return true; }
  // `smelting` is read from `state`, which the smelting rules change in place.
  bool refresh_cached_fields(Map& cached) const override;
};

}  // namespace morevanth
