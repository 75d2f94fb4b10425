// Harvesting resource nodes: a player starts a cycle on one node, the step
// advances the player's progress at a speed set by the tool, and a full bar
// deals one hit. The hit that brings the node's health to 0 yields its drops
// into the inventory, the rest onto the ground beside the node.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "shared/value.h"

namespace morevanth {

struct RuleContext;
class Player;
class ResourceNode;

// Called for every item id that harvesting actually added to an inventory, so
// the discovery rules can record it and tell the player.
using DiscoveryHook = std::function<void(RuleContext&, Player&, std::string_view item_id)>;

// Accepts `harvest_start` (resource_id, optional facing_direction and
// tool_item_id); a refused request changes nothing but the facing.
void handle_harvest_start(RuleContext& ctx, Player& player, const Map& message);
// Accepts `harvest_cancel`: the cycle's progress is lost, the node shows idle.
void handle_harvest_cancel(RuleContext& ctx, Player& player);

// Progress multiplier of the player's current tool on the node: 1, or
// max(1, 1 + 3 × mining_speed) when the tool is the node's required tool and
// the player carries it in the main slots.
double harvest_speed_factor(const Player& player, const ResourceNode& node);

// One simulation step of every harvesting player.
void update_harvesting(RuleContext& ctx, double dt, const DiscoveryHook& discover = {});

// The stored facing when `value` is one of the eight direction names.
bool is_direction_name(std::string_view value);

}  // namespace morevanth

namespace morevanth {

// Creates a dropped item entity of `quantity` (at least 1) at (x, y); on the
// surface, when entities are persisted, its row joins the open batch at once.
// Answers the new entity's id.
std::int64_t spawn_dropped_item(RuleContext& ctx, std::string_view item_id, std::int64_t quantity, double x,
                                double y, int layer, bool store_on_surface);

}  // namespace morevanth
