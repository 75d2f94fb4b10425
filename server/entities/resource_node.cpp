/*
 * Applies damage and harvest progress to a resource node and keeps its map form current. A harvest
 * runs from start_harvest through repeated update_harvest calls until one answers true, unless
 * cancel_harvest stops it; get_drops is a separate call. The shown_ members remember what was last
 * written, so that a refresh touches only changed fields.
 */
#include "server/entities/resource_node.h"

#include <utility>

#include "shared/constants.h"

namespace morevanth {

ResourceNode::ResourceNode(double x_px, double y_px, std::string type, std::optional<int> variant,
                           std::optional<std::string> biome)
    : Entity(ENTITY_TYPES::RESOURCE, x_px, y_px),
      resource_type(std::move(type)),
      variant_id(variant),
      biome_id(std::move(biome)) {
  // Looked up by the member, since the parameter type has been moved from.
  const ResourceProperties& props = resource_properties(resource_type);
  max_health = props.health;
  health = props.health;
  drops = props.drops;
  required_tool = std::string(props.required_tool);
  harvest_time = props.harvest_time;
}

// Answers true whenever health ends at 0, so another hit on a depleted node answers true again.
bool ResourceNode::take_damage(double amount) {
  health -= amount;
  mark_dirty();
  if (health <= 0.0) {
    health = 0.0;
    return true;
  }
  return false;
}

void ResourceNode::start_harvest(std::int64_t harvester) {
  being_harvested = true;
  harvest_progress = 0.0;
  harvester_id = harvester;
  mark_dirty();
}

// With a harvest_time of 3 and steps of 0.5, the sixth call answers true. The harvester and
// progress stay set after that; start_harvest overwrites them and cancel_harvest clears them.
bool ResourceNode::update_harvest(double dt) {
  if (!being_harvested) return false;
  harvest_progress += dt;
  if (harvest_progress >= harvest_time) {
    being_harvested = false;
    mark_dirty();
    return true;
  }
  return false;
}

void ResourceNode::cancel_harvest() {
  being_harvested = false;
  harvest_progress = 0.0;
  harvester_id.reset();
  mark_dirty();
}

DropList ResourceNode::get_drops(BiomeLoot& loot, std::mt19937& rng) const {
  const LootTable* table = biome_id ? loot.find_table(*biome_id, resource_type) : nullptr;
  return roll_drops(table, drops, rng);
}

double ResourceNode::progress_fraction() const {
  // Avoids dividing by zero. The last step can overshoot, so 2.1 of 2 gives 1.05.
  return harvest_time == 0.0 ? 0.0 : harvest_progress / harvest_time;
}

void ResourceNode::add_kind_fields(Map& out) const {
  out.set("resource_type", resource_type);
  out.set("health", health);
  out.set("max_health", max_health);
  out.set("being_harvested", being_harvested);
  out.set("harvest_progress", progress_fraction());
  out.set("harvest_time", harvest_time);
  out.set("harvester_id", harvester_id ? Value(*harvester_id) : Value());
  if (variant_id) out.set("variant_id", *variant_id);
  // Raw progress is remembered, not the fraction written above, because refresh_cached_fields
  // compares raw values.
  shown_health_ = health;
  shown_being_harvested_ = being_harvested;
  shown_progress_ = harvest_progress;
  shown_harvester_ = harvester_id;
}

// Covers just the four fields remembered in shown_ members. Each must be updated along with the
// cached map, or the same change would be reported again on the next call. A new field that
// changes in place needs handling both here and in add_kind_fields.
bool ResourceNode::refresh_cached_fields(Map& cached) const {
  bool changed = false;
  if (health != shown_health_) {
    cached.set("health", health);
    shown_health_ = health;
    changed = true;
  }
  if (being_harvested != shown_being_harvested_) {
    cached.set("being_harvested", being_harvested);
    shown_being_harvested_ = being_harvested;
    changed = true;
  }
  if (harvest_progress != shown_progress_) {
    cached.set("harvest_progress", progress_fraction());
    shown_progress_ = harvest_progress;
    changed = true;
  }
  if (harvester_id != shown_harvester_) {
    cached.set("harvester_id", harvester_id ? Value(*harvester_id) : Value());
    shown_harvester_ = harvester_id;
    changed = true;
  }
  return changed;
}

}  // namespace morevanth
