/*
 * Runs a smelter purely by reading and writing its state map. The smelting flag divides the work:
 * try_auto_start_smelting acts only while it is false, smelt_tick only while it is true. Fuel is
 * paid for in advance, one piece at a time, whereas the input item stays in its slot until its
 * smelting time is complete. Running out of fuel therefore costs the progress made but not the
 * ore.
 */
#include "server/rules/smelting.h"

#include <array>
#include <utility>

#include "server/entities/furniture_entity.h"
#include "server/rules/furniture_contents.h"

namespace morevanth {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> SMELTING_RECIPES = {{
    {"resource_metal", "ingot_iron"},
    {"resource_copper", "ingot_copper"},
}};
constexpr std::array<std::pair<std::string_view, int>, 2> SMELTING_FUEL_COST = {{
    {"resource_wood", 5},
    {"resource_coal", 3},
}};
constexpr int DEFAULT_FUEL_COST = 5;

constexpr std::string_view INPUT = "input";
constexpr std::string_view FUEL = "fuel";
constexpr std::string_view OUTPUT = "output";
constexpr std::string_view SMELTING = "smelting";
constexpr std::string_view PROGRESS = "smelt_progress";
constexpr std::string_view TOTAL = "smelt_total";
constexpr std::string_view FUEL_REMAINING = "fuel_remaining";
constexpr std::string_view FUEL_BURN_TIME = "fuel_burn_time";

std::optional<ContentSlot> slot(const Map& state, std::string_view key) {
  return read_content_slot(state.find(key));
}

// Takes one item from a content slot (null at 0); answers the id taken.
std::optional<std::string> take_one(Map& state, std::string_view key) {
  // The slot is read into a separate value, so the lowered quantity has to be written back with
  // set to take effect.
  std::optional<ContentSlot> s = slot(state, key);
  if (!s) return std::nullopt;
  std::string id = s->item_id;
  --s->quantity;
  state.set(key, content_slot_value(s));
  return id;
}

bool output_accepts(const std::optional<ContentSlot>& output, std::string_view product) {
  // An empty output takes any product; an occupied one takes only the same item, and only while
  // there is room for one more.
  return !output || (output->item_id == product && output->quantity < CONTENT_SLOT_MAX);
}

// Leaves the progress value alone; smelt_tick resets that itself on both of its paths that stop.
void stop(Map& state) {
  state.set(SMELTING, false);
  state.set(FUEL_REMAINING, 0.0);
  state.set(FUEL_BURN_TIME, 0.0);
}

}  // namespace

std::optional<std::string_view> smelting_product(std::string_view input_id) {
  for (const auto& [ore, product] : SMELTING_RECIPES) {
    if (ore == input_id) return product;
  }
  return std::nullopt;
}

std::optional<int> smelting_fuel_cost(std::string_view fuel_id) {
  for (const auto& [fuel, cost] : SMELTING_FUEL_COST) {
    if (fuel == fuel_id) return cost;
  }
  return std::nullopt;
}

double fuel_burn_seconds(std::string_view fuel_id) {
  // The cost divides the smelting time, so a piece of coal burns for a third of it and a piece of
  // wood for a fifth. The fallback serves refuelling in smelt_tick, which does not check the fuel
  // table, while a start is refused for an unlisted fuel.
  return SMELTER_SMELT_TIME / smelting_fuel_cost(fuel_id).value_or(DEFAULT_FUEL_COST);
}

bool try_auto_start_smelting(Map& state) {
  if (state.get_bool(SMELTING, false)) return false;
  const std::optional<ContentSlot> input = slot(state, INPUT);
  const std::optional<ContentSlot> fuel = slot(state, FUEL);
  if (!input || !fuel) return false;
  const std::optional<std::string_view> product = smelting_product(input->item_id);
  if (!product || !smelting_fuel_cost(fuel->item_id)) return false;
  if (!output_accepts(slot(state, OUTPUT), *product)) return false;
  const double burn = fuel_burn_seconds(fuel->item_id);
  // The checks are all finished before this first write, so a refused start leaves the state
  // untouched.
  take_one(state, FUEL);
  state.set(SMELTING, true);
  state.set(PROGRESS, 0.0);
  state.set(TOTAL, SMELTER_SMELT_TIME);
  // Remaining and total burn time start equal; afterwards only the remaining time counts down, so
  // the pair gives the share of the piece still left.
  state.set(FUEL_REMAINING, burn);
  state.set(FUEL_BURN_TIME, burn);
  return true;
}

SmeltStep smelt_tick(Map& state, double dt) {
  if (!state.get_bool(SMELTING, false)) return {};
  bool refuelled = false;
  double fuel_remaining = state.get_number(FUEL_REMAINING, 0.0) - dt;
  state.set(FUEL_REMAINING, fuel_remaining);
  // Fuel is settled before progress, so a tick that lights a new piece still counts toward the
  // item. The new piece starts with its full burn time: with 1 s left and dt = 1.5, the missing
  // 0.5 s is not charged to it. At most one piece is lit per tick.
  if (fuel_remaining <= 0.0) {
    if (const std::optional<ContentSlot> fuel = slot(state, FUEL)) {
      const double burn = fuel_burn_seconds(fuel->item_id);
      take_one(state, FUEL);
      state.set(FUEL_REMAINING, burn);
      state.set(FUEL_BURN_TIME, burn);
      refuelled = true;
    } else {
      // Out of fuel: the item in progress is lost.
      stop(state);
      state.set(PROGRESS, 0.0);
      return {true, true, false};
    }
  }

  const double progress = state.get_number(PROGRESS, 0.0) + dt;
  if (progress < SMELTER_SMELT_TIME) {
    state.set(PROGRESS, progress);
    // A new fuel piece is worth storing because an item has left the slot, but it does not count
    // as a change to show at once.
    return {false, refuelled, true};
  }
  // Time beyond the full smelting time is dropped, so the next item starts from zero.
  state.set(PROGRESS, 0.0);
  if (const std::optional<std::string> taken = take_one(state, INPUT)) {
    if (const std::optional<std::string_view> product = smelting_product(*taken)) {
      std::optional<ContentSlot> output = slot(state, OUTPUT);
      if (!output) {
        state.set(OUTPUT, content_slot_value(ContentSlot{std::string(*product), 1}));
      } else if (output->item_id == *product && output->quantity < CONTENT_SLOT_MAX) {
        ++output->quantity;
        state.set(OUTPUT, content_slot_value(output));
      }
    }
  }
  // Input and output are read again because both may just have changed: the last ore may be gone,
  // or the output may have reached its limit.
  const std::optional<ContentSlot> input = slot(state, INPUT);
  const std::optional<std::string_view> next = input ? smelting_product(input->item_id) : std::nullopt;
  if (!next || !output_accepts(slot(state, OUTPUT), *next)) {
    // Stopping also clears the burn time left on the current piece. When smelting goes on instead,
    // that piece keeps burning into the next item.
    stop(state);
    return {true, true, false};
  }
  return {true, true, true};
}

}  // namespace morevanth
