// Moving items between a player's main slots and an open chest or smelter.
// Nothing is ever destroyed: what a slot cannot take stays where it came from.
#include <optional>
#include <string>

#include "server/entities/entity_manager.h"
#include "server/entities/furniture_entity.h"
#include "server/entities/player.h"
#include "server/rules/furniture.h"
#include "server/rules/furniture_contents.h"
#include "server/rules/inventory_actions_request.h"
#include "server/rules/rule_context.h"
#include "server/rules/smelting.h"
#include "shared/inventory.h"
#include "shared/messages.h"

namespace morevanth {
namespace {

// The position of a key is its slot number in requests: 0 input, 1 fuel, 2 output. The two
// constants below index this array, so they must change with its order.
constexpr std::string_view SMELTER_SLOT_KEYS[] = {"input", "fuel", "output"};
constexpr int SMELTER_INPUT = 0;
constexpr int SMELTER_FUEL = 1;

// A parsed request whose slot numbers are not yet range-checked, because the limits depend on the
// kind of piece and the direction. A negative to_slot asks the rule to pick the slot.
struct Transfer {
  std::string from;
  std::string to;
  std::int64_t from_slot = -1;
  std::int64_t to_slot = -1;
  int quantity = -1;  // negative: the whole stack
};

// Integer fields default to -1; a present value that is not an integer drops the request.
std::optional<std::int64_t> int_field(const Map& req, std::string_view key) {
  const Value* v = req.find(key);
  if (v == nullptr || v->is_nil()) return -1;
  return request::integer(v);
}

// One unreadable field refuses the whole request. Any negative quantity becomes -1, the mark for a
// whole stack, and a large one is clamped to fit the int.
std::optional<Transfer> read_transfer(const Map& req) {
  const std::optional<std::string> from = request::text(req.find(field::FROM_SOURCE));
  const std::optional<std::string> to = request::text(req.find(field::TO_SOURCE));
  const std::optional<std::int64_t> from_slot = int_field(req, field::FROM_SLOT);
  const std::optional<std::int64_t> to_slot = int_field(req, field::TO_SLOT);
  const std::optional<std::int64_t> quantity = int_field(req, field::QUANTITY);
  if (!from || !to || !from_slot || !to_slot || !quantity) return std::nullopt;
  return Transfer{*from, *to, *from_slot, *to_slot, *quantity < 0 ? -1 : request::clamp_to_int(*quantity)};
}

// The comparison is done in 64 bits, before callers cast to int, so a huge number cannot wrap
// round into a valid slot.
bool valid_player_slot(const Player& player, std::int64_t slot) {
  return slot >= 0 && slot < player.inventory.main_slots();
}

// The chest's 20 slots, rebuilt when the stored state holds something else.
Array& chest_slots(FurnitureEntity& chest) {
  Value* slots = chest.state.find("slots");
  if (slots == nullptr || slots->as_array() == nullptr || slots->as_array()->size() != CHEST_SLOTS) {
    // A stored array of 12 slots keeps its readable entries at the same positions and gains 8 null
    // ones; an unreadable entry becomes null.
    Array fresh(CHEST_SLOTS, Value());
    if (slots != nullptr && slots->as_array() != nullptr) {
      const Array& old = *slots->as_array();
      for (std::size_t i = 0; i < old.size() && i < fresh.size(); ++i)
        fresh[i] = content_slot_value(read_content_slot(&old[i]));
    }
    // The new array is stored only after the copy loop, because old refers to the array that this
    // call replaces.
    slots = &chest.state.set("slots", std::move(fresh));
  }
  return *slots->as_array();
}

// Handles the two directions between player and chest; another pair of source names moves nothing.
// A transfer fills a single slot, so with 95 stored and 10 sent, 4 go in and 6 stay with the
// player.
void chest_rule(FurnitureEntity& chest, Player& player, const Transfer& t) {
  Array& slots = chest_slots(chest);
  if (t.from == wire::SOURCE_PLAYER && t.to == wire::SOURCE_CHEST) {
    if (!valid_player_slot(player, t.from_slot)) return;
    const ItemStack* source = player.inventory.get_item_stack(static_cast<int>(t.from_slot));
    if (source == nullptr) return;
    std::int64_t target = t.to_slot;
    // The first pass looks for a part-filled slot of the same id, and the second takes the first
    // empty one. With slot 0 empty and 40 of the item in slot 3, the target is 3, which keeps
    // stacks together.
    if (target < 0) {
      target = -1;
      for (std::size_t i = 0; i < slots.size() && target < 0; ++i) {
        const auto s = read_content_slot(&slots[i]);
        if (s && s->item_id == source->item_id && s->quantity < CONTENT_SLOT_MAX)
          target = static_cast<std::int64_t>(i);
      }
      for (std::size_t i = 0; i < slots.size() && target < 0; ++i) {
        if (!read_content_slot(&slots[i])) target = static_cast<std::int64_t>(i);
      }
      if (target < 0) return;
    }
    // A slot named by the request reaches this point unchecked at the top end, so this guards the
    // index below.
    if (target >= CHEST_SLOTS) return;
    move_player_to_content(player.inventory, static_cast<int>(t.from_slot),
                           slots[static_cast<std::size_t>(target)], t.quantity);
  } else if (t.from == wire::SOURCE_CHEST && t.to == wire::SOURCE_PLAYER) {
    if (t.from_slot < 0 || t.from_slot >= CHEST_SLOTS) return;
    // The requested to_slot plays no part here, because add_item chooses where the items land.
    move_content_to_player(slots[static_cast<std::size_t>(t.from_slot)], player.inventory, t.quantity);
  }
}

void smelter_rule(FurnitureEntity& smelter, Player& player, const Transfer& t) {
  if (t.from == wire::SOURCE_PLAYER && t.to == wire::SOURCE_FURNACE) {
    if (!valid_player_slot(player, t.from_slot)) return;
    const ItemStack* source = player.inventory.get_item_stack(static_cast<int>(t.from_slot));
    if (source == nullptr) return;
    std::int64_t target = t.to_slot;
    if (target < 0) {
      // Fuel is tested first, so an item that is both fuel and smeltable goes to the fuel slot
      // unless the request names the input slot itself.
      if (smelting_fuel_cost(source->item_id)) {
        target = SMELTER_FUEL;
      } else if (smelting_product(source->item_id)) {
        target = SMELTER_INPUT;
      } else {
        return;
      }
    }
    // Players cannot put items into the output slot, though the branch below lets them take from
    // all three.
    if (target != SMELTER_INPUT && target != SMELTER_FUEL) return;
    const std::string_view key = SMELTER_SLOT_KEYS[target];
    // The move works on a local value that is stored only if something moved, so a refused
    // transfer does not add a key to the state.
    Value content = smelter.state.find(key) != nullptr ? *smelter.state.find(key) : Value();
    if (move_player_to_content(player.inventory, static_cast<int>(t.from_slot), content, t.quantity) > 0) {
      smelter.state.set(key, std::move(content));
    }
  } else if (t.from == wire::SOURCE_FURNACE && t.to == wire::SOURCE_PLAYER) {
    if (t.from_slot < 0 || t.from_slot > 2) return;
    const std::string_view key = SMELTER_SLOT_KEYS[t.from_slot];
    Value content = smelter.state.find(key) != nullptr ? *smelter.state.find(key) : Value();
    if (move_content_to_player(content, player.inventory, t.quantity) > 0)
      smelter.state.set(key, std::move(content));
  }
}

}  // namespace

void FurnitureRules::furniture_transfer(RuleContext& ctx, Player& player, const Map& req) {
  const std::optional<std::int64_t> id = request::integer(req.find(field::ENTITY_ID));
  const std::optional<Transfer> transfer = read_transfer(req);
  if (!id || !transfer) return;
  auto* furniture = ctx.entities.get_as<FurnitureEntity>(*id);
  // With nobody recorded as opener the optional is empty and compares unequal to the player's id,
  // so a piece must be opened before items can move.
  if (furniture == nullptr || opener_of(*id) != player.id) return;
  if (!furniture->is_chest() && !furniture->is_smelter()) return;

  if (furniture->is_chest()) {
    // A quantity of 0 skips the move but still reaches the reply below. A move the rule refuses
    // does too, so the player receives the actual state either way.
    if (transfer->quantity != 0) chest_rule(*furniture, player, *transfer);
  } else {
    if (transfer->quantity != 0) smelter_rule(*furniture, player, *transfer);
    // The new item may complete what smelting needs, so a start is tried now instead of on the
    // next tick. The clock begins at 0 because the reply below already shows the new state.
    if (try_auto_start_smelting(furniture->state)) notify_clock_[*id] = 0.0;
  }
  // Marked even if no item moved, since chest_slots may have rebuilt the stored array.
  ctx.entities.mark_entity_dirty(*id);
  ctx.events.send_to_player(player.id, furniture_state_message(*furniture));
  ctx.events.inventory_changed(player.id);
}

}  // namespace morevanth
