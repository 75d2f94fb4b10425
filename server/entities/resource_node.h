// A harvestable node: tree, rock, scrap pile, ore or crystal. Properties come
// from RESOURCE_TYPES; an unknown type behaves as a scrap pile but keeps its
// own name.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "server/entities/biome_loot.h"
#include "server/entities/entity.h"
#include "server/entities/resource_types.h"

namespace morevanth {

class ResourceNode : public Entity {
 public:
  ResourceNode(double x, double y, std::string resource_type, std::optional<int> variant_id = std::nullopt,
               std::optional<std::string> biome_id = std::nullopt);

  // The fields a snapshot refreshes, and (below) what the cached snapshot
  // shows of them, come first: right after the entity's own, so that the
  // check every state pass makes reads a few neighbouring cache lines.
  double health;
  bool being_harvested = false;
  double harvest_progress = 0.0;  // seconds of progress in the current cycle
  std::optional<std::int64_t> harvester_id;

 private:
  mutable double shown_health_ = 0.0;
  mutable bool shown_being_harvested_ = false;
  mutable double shown_progress_ = 0.0;
  mutable std::optional<std::int64_t> shown_harvester_;

 public:
  std::string resource_type;
  std::optional<int> variant_id;        // 1 to 10: sprite and collision shape
  std::optional<std::string> biome_id;  // selects the loot file
  double max_health;
  std::span<const DropRange> drops;  // built-in drops of the kind
  std::string required_tool;
  double harvest_time;  // seconds per harvest cycle

  // Subtracts `amount`; answers true when that destroyed the node (health is
  // then exactly 0).
  bool take_damage(double amount);
  void start_harvest(std::int64_t harvester);
  // Advances an ongoing harvest; answers true when the cycle just completed.
  bool update_harvest(double dt);
  void cancel_harvest();
  // Rolls the biome's loot table for this type, falling back to the built-in drops.
  DropList get_drops(BiomeLoot& loot, std::mt19937& rng) const;

 protected:
  void add_kind_fields(Map& out) const override;
  bool caches_map_form() const override { return true; }
  // The harvesting rule mirrors its progress onto the node every tick without
  // a revision bump; those fields (and health, for safety) are refreshed on
  // every snapshot.
  bool refresh_cached_fields(Map& cached) const override;

 private:
  double progress_fraction() const;
};

}  // namespace morevanth
