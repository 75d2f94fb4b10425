/*
 * Runs harvesting from the start request to the drops. handle_harvest_start ties a player to a
 * node, and update_harvesting then raises that player's progress each step until a full bar deals
 * one hit. The hit ends the cycle, so another one needs a new start request. The player's progress
 * runs from 0 to 1 and is the leading value; the node gets a copy scaled by its harvest time. When
 * a hit destroys the node, finish_node gives out its drops and removes it.
 */
#include "server/rules/harvesting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/config/diagnostics.h"
#include "server/entities/entity_manager.h"
#include "server/entities/item_entity.h"
#include "server/entities/player.h"
#include "server/entities/resource_node.h"
#include "server/rules/rule_context.h"
#include "shared/console.h"
#include "shared/constants.h"
#include "shared/item_registry.h"
#include "shared/item_types.h"
#include "shared/messages.h"

namespace morevanth {

namespace {

constexpr double LOOT_SCATTER_PX = 12.0;
constexpr std::array<std::string_view, 8> DIRECTION_NAMES = {"east", "north-east", "north", "north-west",
                                                             "west", "south-west", "south", "south-east"};

// The chosen tool is left alone here; update_harvesting resets it separately once a hit lands.
void clear_harvest(Player& player) {
  player.harvesting_target.reset();
  player.harvest_progress = 0.0;
}

// Puts one rolled drop into the inventory; answers what did not fit.
std::int64_t give_drop(RuleContext& ctx, Player& player, const std::string& item_id, std::int64_t quantity,
                       const DiscoveryHook& discover, bool& changed) {
  std::int64_t rest = quantity;
  // add_item takes an int, so a 64-bit quantity goes in by chunks, and an ordinary drop needs one
  // pass. With 10 offered and room for 7, the rest becomes 3 and the loop stops, because a chunk
  // that did not fit whole means there is no more room.
  while (rest > 0) {
    const int chunk = static_cast<int>(std::min<std::int64_t>(rest, std::numeric_limits<int>::max()));
    const int left = player.inventory.add_item(item_id, chunk);
    const int added = chunk - left;
    rest -= added;
    if (added <= 0) break;
    if (!changed) changed = true;
    // Called only after at least one item went in, so a drop that lands entirely on the ground is
    // not reported as discovered.
    if (discover) discover(ctx, player, item_id);
    if (left > 0) break;
  }
  return rest;
}

void finish_node(RuleContext& ctx, Player& player, ResourceNode& node, const DiscoveryHook& discover) {
  const DropList drops = node.get_drops(ctx.entities.loot(), ctx.entities.rng());
  std::uniform_real_distribution<double> scatter(-LOOT_SCATTER_PX, LOOT_SCATTER_PX);
  bool changed = false;
  for (const auto& [item_id, quantity] : drops) {
    if (quantity <= 0) continue;
    const std::int64_t rest = give_drop(ctx, player, item_id, quantity, discover, changed);
    if (rest <= 0) continue;
    const double ox = scatter(ctx.entities.rng());
    const double oy = scatter(ctx.entities.rng());
    spawn_dropped_item(ctx, item_id, rest, node.x + ox, node.y + oy, player.layer_id, true);
  }
  // The node goes last because the scatter positions above are measured from it.
  ctx.entities.remove_entity(node.id);
  // One event covers all the drops together, and none is sent if everything fell to the ground.
  if (changed) ctx.events.inventory_changed(player.id);
}

}  // namespace

bool is_direction_name(std::string_view value) {
  return std::find(DIRECTION_NAMES.begin(), DIRECTION_NAMES.end(), value) != DIRECTION_NAMES.end();
}

std::int64_t spawn_dropped_item(RuleContext& ctx, std::string_view item_id, std::int64_t quantity, double x,
                                double y, int layer, bool store_on_surface) {
  auto item = std::make_unique<ItemEntity>(x, y, std::string(item_id), std::max<std::int64_t>(1, quantity));
  item->layer_id = layer;
  const std::int64_t id = ctx.entities.add_entity(std::move(item));
  if (store_on_surface && layer == 0 && ctx.entities.has_store()) ctx.entities.save_entity(id);
  return id;
}

void handle_harvest_start(RuleContext& ctx, Player& player, const Map& message) {
  const Value* id_value = message.find(field::RESOURCE_ID);
  const std::optional<std::int64_t> resource_id = id_value ? id_value->as_int() : std::nullopt;
  // An id of 0 is treated like a missing one.
  if (!resource_id || *resource_id == 0) return;
  if (const Value* facing = message.find(field::FACING_DIRECTION)) {
    if (const std::string* text = facing->as_str(); text != nullptr && is_direction_name(*text)) {
      player.facing_direction = *text;
    }
  }
  auto* node = ctx.entities.get_as<ResourceNode>(*resource_id);
  if (node == nullptr) return;
  const double distance = std::hypot(node->x - player.x, node->y - player.y);
  // The negated <= also refuses a NaN distance.
  if (!(distance <= HARVEST_RANGE_SERVER)) {
    if (diagnostic_enabled(DiagnosticCategory::Harvest)) {
      console_print("   {} too far from resource {} ({:.1f} px)", player.username, node->id, distance);
    }
    return;
  }
  std::optional<std::string> tool;
  if (const Value* tool_value = message.find(field::TOOL_ITEM_ID)) {
    if (const std::string* text = tool_value->as_str()) tool = *text;
  }
  if (tool && *tool == item_type_id(ItemType::TOOL_DRILL)) return;
  // Stored before the same-node check below, so repeating the request on the current node can
  // switch tools without losing progress.
  player.harvesting_tool_id = tool;
  if (player.harvesting_target == node->id) return;
  if (player.harvesting_target) {
    // Switching nodes: the old one must not keep showing this player's cycle.
    auto* old = ctx.entities.get_as<ResourceNode>(*player.harvesting_target);
    // The id check leaves the old node alone if another player has since become its shown
    // harvester.
    if (old != nullptr && old->harvester_id == player.id) old->cancel_harvest();
  }
  player.harvesting_target = node->id;
  player.harvest_progress = 0.0;
  node->start_harvest(player.id);
}

void handle_harvest_cancel(RuleContext& ctx, Player& player) {
  if (player.harvesting_target) {
    if (auto* node = ctx.entities.get_as<ResourceNode>(*player.harvesting_target)) node->cancel_harvest();
  }
  clear_harvest(player);
}

// Naming the right tool is not enough: it must also be in the inventory when the step runs, so
// losing it in mid-cycle drops the factor to 1.
double harvest_speed_factor(const Player& player, const ResourceNode& node) {
  if (node.required_tool.empty() || !player.harvesting_tool_id ||
      *player.harvesting_tool_id != node.required_tool) {
    return 1.0;
  }
  if (player.inventory.count_item(node.required_tool) < 1) return 1.0;
  double mining_speed = 1.0;
  if (const ItemPtr item = get_item(node.required_tool); item && item->stats)
    mining_speed = item->stats->mining_speed;
  // A mining_speed of 1, also used when the item has no stats, gives a factor of 4. The outer max
  // keeps a negative speed from making the tool slower than none.
  return std::max(1.0, 1.0 + 3.0 * mining_speed);
}

void update_harvesting(RuleContext& ctx, double dt, const DiscoveryHook& discover) {
  // Copy the ids first: a destroyed node removes entities while we iterate.
  std::vector<Player*> harvesting;
  for (const auto& [id, player] : ctx.entities.players()) {
    if (player->harvesting_target) harvesting.push_back(player);
  }
  for (Player* player : harvesting) {
    auto* node = ctx.entities.get_as<ResourceNode>(*player->harvesting_target);
    // Two players can share a node. If the first one's hit removes it, the second finds nothing
    // here and has the cycle cleared.
    if (node == nullptr) {
      clear_harvest(*player);
      continue;
    }
    const double factor = harvest_speed_factor(*player, *node);
    // With a harvest time of 2, a factor of 4 and a dt of 0.1, each step adds 0.2 and the bar
    // fills in five. A node without a positive harvest time avoids the division and fills at 0.5
    // per second times the factor.
    const double increment = node->harvest_time > 0.0 ? dt / node->harvest_time * factor : dt * 0.5 * factor;
    player->harvest_progress = std::min(1.0, player->harvest_progress + increment);
    // Written again on each step, so with several players on one node it shows the one handled
    // last.
    node->being_harvested = true;
    node->harvester_id = player->id;
    node->harvest_progress = player->harvest_progress * node->harvest_time;
    if (player->harvest_progress < 1.0) continue;

    const bool destroyed = node->take_damage(HARVEST_DAMAGE);
    ctx.entities.mark_entity_dirty(node->id);
    // Cleared before finish_node, so the player no longer targets a node that is about to be
    // removed.
    clear_harvest(*player);
    player->harvesting_tool_id.reset();
    if (destroyed) {
      finish_node(ctx, *player, *node, discover);
    } else {
      node->cancel_harvest();
    }
  }
}

}  // namespace morevanth
