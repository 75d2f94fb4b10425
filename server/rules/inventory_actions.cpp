/*
 * Carries out a player's inventory requests: using an item, picking one up, moving a stack and
 * dropping one. Each handler reads and checks its fields first and returns without a reply when
 * something does not hold. Moving and dropping turn the slot fields into a StackLocation, which
 * lets them treat main and equipment slots alike. After a change the player is told through an
 * inventory event or message. On layer 0, pickups that leave a remainder and drops are also saved
 * at once when a database is present.
 */
#include "server/rules/inventory_actions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "server/entities/entity_manager.h"
#include "server/entities/item_entity.h"
#include "server/entities/player.h"
#include "server/rules/discovery.h"
#include "server/rules/inventory_actions_request.h"
#include "server/rules/rule_context.h"
#include "shared/constants.h"
#include "shared/inventory.h"
#include "shared/messages.h"

namespace morevanth {
namespace {

constexpr std::string_view CANNED_FOOD = "consumable_scrap_canned_food";
constexpr int FOOD_ROLL_MIN = 10;
constexpr int FOOD_ROLL_MAX = 30;
// Applied to each axis on its own, so a drop without a facing lands at most about 28.3 from the
// player.
constexpr double DROP_SCATTER = 20.0;

}  // namespace

// The kind decides how the slot is read: a whole number below main_slots for a main slot, a name
// for an equipment slot. The name for NONE is refused, since NONE only fills the unused field of a
// main location.
std::optional<StackLocation> read_stack_location(const Value* kind, const Value* slot, int main_slots) {
  const std::optional<std::string> kind_text = request::text(kind);
  if (!kind_text) return std::nullopt;
  if (*kind_text == wire::SLOT_MAIN) {
    const std::optional<std::int64_t> index = request::whole_number(slot);
    if (!index || *index < 0 || *index >= main_slots) return std::nullopt;
    return StackLocation{false, static_cast<int>(*index), EquipmentSlot::NONE};
  }
  if (*kind_text == wire::SLOT_EQUIP) {
    const std::string* name = slot != nullptr ? slot->as_str() : nullptr;
    if (name == nullptr) return std::nullopt;
    const std::optional<EquipmentSlot> equip = equipment_slot_from_name(*name);
    if (!equip || *equip == EquipmentSlot::NONE) return std::nullopt;
    return StackLocation{true, 0, *equip};
  }
  return std::nullopt;
}

Map inventory_update_message(const Player& player) {
  return Map{{field::TYPE, msg::INVENTORY_UPDATE}, {field::INVENTORY, inventory_to_map(player.inventory)}};
}

void use_item(RuleContext& ctx, Player& player, const Map& req) {
  const std::optional<std::int64_t> slot = request::integer(req.find(field::SLOT));
  // Checked in 64 bits before the cast, so an oversized number cannot turn into a valid index.
  if (!slot || *slot < 0 || *slot >= player.inventory.main_slots()) return;
  const int index = static_cast<int>(*slot);
  const ItemStack* stack = player.inventory.get_item_stack(index);
  if (stack == nullptr) return;
  const ItemPtr def = stack->definition();
  if (!def || def->category != ItemCategory::CONSUMABLE) return;
  // Other consumables have no effect yet and are not used up.
  if (stack->item_id != CANNED_FOOD) return;
  // Refused before the roll, so a player who is already full keeps the food.
  if (!std::isfinite(player.hunger) || player.hunger >= MAX_HUNGER) return;

  std::uniform_int_distribution<int> roll(FOOD_ROLL_MIN, FOOD_ROLL_MAX);
  const int r = roll(ctx.entities.rng());
  // Worked out before hunger changes, because the message reports the real gain. With 12 missing
  // and a roll of 25, restored is 12 and hunger stops at the maximum.
  const double restored = std::min<double>(r, MAX_HUNGER - player.hunger);
  player.hunger = std::min<double>(MAX_HUNGER, player.hunger + r);
  player.inventory.remove_item_at(index, 1);

  ctx.events.send_to_player(player.id, inventory_update_message(player));
  // nearbyint in the default rounding mode sends halves to the even neighbour.
  const auto amount = static_cast<std::int64_t>(std::nearbyint(restored));
  ctx.events.send_to_player(
      player.id,
      Map{{field::TYPE, msg::CONSUME_EFFECT}, {field::VITAL, wire::VITAL_FOOD}, {field::AMOUNT, amount}});
}

void pickup_item(RuleContext& ctx, Discoveries& discoveries, Player& player, const Map& req) {
  const std::optional<std::int64_t> id = request::integer(req.find(field::ENTITY_ID));
  if (!id || *id == 0) return;
  auto* item = ctx.entities.get_as<ItemEntity>(*id);
  if (item == nullptr || item->layer_id != player.layer_id) return;

  // Measured from the position, not the feet: items north or south of the
  // character are easier to reach because its sprite is tall.
  const double dx = item->x - player.x;
  const double dy = item->y - player.y;
  // The bonus needs a strictly larger vertical offset: dx 10 and dy 30 gets it, while 30 and 30
  // does not.
  const double allowed =
      std::fabs(dy) > std::fabs(dx) ? PICKUP_RANGE_SERVER + PICKUP_VERTICAL_BONUS : PICKUP_RANGE_SERVER;
  if (!(std::hypot(dx, dy) <= allowed)) return;
  if (item->item_id.empty()) return;

  const std::string item_id = item->item_id;
  // An entity holding less than 1 still counts as one item, and a 64-bit quantity is cut to what
  // add_item can take.
  const int quantity = request::clamp_to_int(std::max<std::int64_t>(1, item->quantity()));
  const int rest = player.inventory.add_item(item_id, quantity);
  // Nothing fitted, so the item stays on the ground and no event is sent.
  if (rest >= quantity) return;

  ctx.events.inventory_changed(player.id);
  maybe_discover_and_notify(ctx, discoveries, player, item_id);
  if (rest <= 0) {
    ctx.entities.remove_entity(*id);
    return;
  }
  // With 10 on the ground and room for 6, the entity stays where it is and now holds the remaining
  // 4.
  item->set_quantity(rest);
  ctx.entities.mark_entity_dirty(*id);
  // The remainder is saved right away, so the stored entity does not keep its old quantity.
  if (ctx.database != nullptr && player.layer_id == 0) ctx.entities.save_entity(*id);
}

void inventory_move(RuleContext& ctx, Player& player, const Map& req) {
  const std::optional<StackLocation> src = read_stack_location(
      req.find(field::SRC_TYPE), req.find(field::SRC_SLOT), player.inventory.main_slots());
  if (!src) return;
  const std::optional<StackLocation> dst = read_stack_location(
      req.find(field::DST_TYPE), req.find(field::DST_SLOT), player.inventory.main_slots());
  if (!dst) return;
  // The move is worked out as a separate inventory and swapped in only when it succeeds, so a
  // refused move cannot leave the player's stacks half changed.
  std::optional<Inventory> moved = inventory_after_move(player.inventory, *src, *dst);
  if (!moved) return;
  player.inventory = std::move(*moved);
  ctx.events.inventory_changed(player.id);
}

// The whole stack is dropped; the request has no say in the quantity.
void drop_item(RuleContext& ctx, const WorldProbes& probes, Player& player, const Map& req) {
  const std::optional<StackLocation> src = read_stack_location(
      req.find(field::SRC_TYPE), req.find(field::SRC_SLOT), player.inventory.main_slots());
  if (!src) return;
  const ItemStack* stack = stack_at(player.inventory, *src);
  if (stack == nullptr || stack->item_id.empty()) return;

  // Unreadable facing components count as 0 (the item then lands near the feet).
  const double fx = request::real(req.find(field::FACING_DX), 0.0).value_or(0.0);
  const double fy = request::real(req.find(field::FACING_DY), 0.0).value_or(0.0);
  const double length = std::hypot(fx, fy);
  double x = player.x;
  double y = player.y;
  // Only the direction of the facing counts: 3 and 4 become 0.6 and 0.8, whatever the length sent.
  // A near-zero or non-finite length cannot be divided by, so the item scatters around the player
  // instead.
  if (std::isfinite(length) && length > 1e-6) {
    const double nx = fx / length;
    const double ny = fy / length;
    const double distance = std::fabs(ny) >= DROP_VERTICAL_COMPONENT_THRESHOLD
                                ? DROP_DISTANCE + DROP_VERTICAL_BONUS
                                : DROP_DISTANCE;
    x += nx * distance;
    y += ny * distance;
  } else {
    std::uniform_real_distribution<double> scatter(-DROP_SCATTER, DROP_SCATTER);
    x += scatter(ctx.entities.rng());
    y += scatter(ctx.entities.rng());
  }
  // A probe that is not set refuses the drop. The check comes before the stack is taken, so a
  // blocked spot costs the player nothing.
  if (!probes.drop_location_valid || !probes.drop_location_valid(x, y, player.layer_id)) return;

  // Copied first, because stack points into the slot that is emptied next.
  const std::string item_id = stack->item_id;
  const int quantity = std::max(1, stack->quantity);
  set_stack_at(player.inventory, *src, std::nullopt);
  auto dropped = std::make_unique<ItemEntity>(x, y, item_id, quantity);
  dropped->layer_id = player.layer_id;
  const std::int64_t dropped_id = ctx.entities.add_entity(std::move(dropped));
  ctx.events.inventory_changed(player.id);
  // The item and the player are saved together, so the stored inventory does not still hold a
  // stack that is also stored on the ground.
  if (ctx.database != nullptr && player.layer_id == 0) {
    ctx.entities.save_entity(dropped_id);
    ctx.events.save_player(player);
  }
}

}  // namespace morevanth
