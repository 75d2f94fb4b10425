// `inventory_update`: the new inventory, and what gaining items completes (a
// harvest or a pickup) with its loot pop-ups.
#include <algorithm>

#include "client/view/game_view.h"
#include "client/view/wire_checks.h"
#include "shared/console.h"

namespace morevanth {
namespace {

// A pickup request older than this is dropped, so a gain that comes much later is not shown as its
// result.
constexpr double kPendingPickupExpiryS = 1.0;
// Within this time of a target's last completion effect, a second one for the same target is
// skipped.
constexpr double kCompletionFxDedupeS = 1.0;
constexpr std::size_t kPopupLines = 3;

}  // namespace

// Swaps in the new inventory, then compares total quantities to decide whether a harvest or pickup
// has just paid out. The harvest test reads the two harvesting targets that apply_state_entities
// and apply_local_player_snapshot keep.
void GameView::apply_inventory_update(const Map& m) {
  const Map* data = m.get_map("inventory");
  auto& world = state_.world;
  // A repeat of the last map returns before the harvest and pickup checks, so a pending pickup
  // stays pending.
  if (data == nullptr || (world.last_inventory_data && *world.last_inventory_data == *data)) return;
  // Built before anything is stored: an inventory that cannot be read changes nothing.
  std::string error;
  std::optional<Inventory> built = inventory_from_map(*data, &error);
  if (!built) {
    if (log_network_errors_) console_print("⚠️ Ignoring an unreadable inventory: {}", error);
    return;
  }
  // The old map is taken out before it is overwritten, because the gains further down are measured
  // against it.
  const std::optional<Map> previous = std::move(world.last_inventory_data);
  world.last_inventory_data = *data;
  // The whole inventory object is replaced, so the player's hotbar selection has to be carried
  // over by hand.
  built->set_selected_hotbar_slot_unchecked(state_.inventory.selected_hotbar_slot());
  state_.inventory = std::move(*built);
  effects_->set_inventory(state_.inventory);

  const double t = now();
  auto& fb = state_.feedback;
  if (fb.pending_pickup_entity_id && t - fb.pending_pickup_requested_at > kPendingPickupExpiryS) {
    fb.pending_pickup_entity_id.reset();
  }
  const std::int64_t total = inventory_total_quantity(state_.inventory);
  // Comparing totals means that moving or splitting stacks is no gain.
  const bool gained = total > world.last_inventory_total_qty;

  bool harvest_done = false;
  // The target was set in the snapshot before and is gone in the latest one: the harvest has
  // ended, and the larger total shows that it yielded something.
  if (world.prev_harvesting_target && !world.last_harvesting_target && gained &&
      t >= fb.suppress_resource_removal_fx_until) {
    harvest_done = true;
    const std::int64_t target = *world.prev_harvesting_target;
    const auto seen = world.resource_last_seen.find(target);
    const bool local_record = fb.last_local_harvest && fb.last_local_harvest->target_id == target;
    if (local_record) {
      const double x = seen != world.resource_last_seen.end() ? seen->second.x : state_.player.x;
      const double y = seen != world.resource_last_seen.end() ? seen->second.y : state_.player.y;
      effects_->play_harvest_complete_sound(fb.last_local_harvest->resource_type, x, y, false);
    }
    const auto fired = fb.harvest_complete_triggered_at.find(target);
    const bool recent =
        fired != fb.harvest_complete_triggered_at.end() && t - fired->second < kCompletionFxDedupeS;
    if (!recent && seen != world.resource_last_seen.end()) {
      const ResourceLastSeen& r = seen->second;
      fb.harvest_complete_fx.push_back({target, r.x, r.y, r.resource_type, r.variant_id, t});
      fb.harvest_complete_triggered_at[target] = t;
    }
    // One completion per harvest: the next update must not find it again.
    world.prev_harvesting_target.reset();
  }
  const bool pickup_done = fb.pending_pickup_entity_id.has_value() && gained;

  if (harvest_done || pickup_done) {
    effects_->play_local_action("picking_up", false);
    fb.pending_pickup_entity_id.reset();
    // With no earlier inventory, every item held counts as a gain.
    const auto before = previous ? inventory_totals_by_item_id(*previous)
                                 : std::vector<std::pair<std::string, std::int64_t>>{};
    std::vector<std::pair<std::string, std::int64_t>> gains;  // in first-occurrence order of the new map
    for (const auto& [id, qty] : inventory_totals_by_item_id(*data)) {
      auto it = std::find_if(before.begin(), before.end(), [&](const auto& e) { return e.first == id; });
      const std::int64_t diff = qty - (it != before.end() ? it->second : 0);
      if (diff > 0) gains.emplace_back(id, diff);
    }
    if (!gains.empty() && gained) {
      // Largest gains come first, ties keep their order. Gains of 5, 2, 9 and 1 give lines for 9,
      // 5 and 2, then a line without an item for the remaining 1.
      std::stable_sort(gains.begin(), gains.end(),
                       [](const auto& a, const auto& b) { return a.second > b.second; });
      for (std::size_t i = 0; i < std::min(kPopupLines, gains.size()); ++i) {
        fb.loot_popups.push_back({gains[i].first, gains[i].second, t});
      }
      if (gains.size() > kPopupLines) {
        std::int64_t rest = 0;
        for (std::size_t i = kPopupLines; i < gains.size(); ++i) rest += gains[i].second;
        fb.loot_popups.push_back({std::nullopt, rest, t});
      }
    }
  }
  world.last_inventory_total_qty = total;
}

}  // namespace morevanth
