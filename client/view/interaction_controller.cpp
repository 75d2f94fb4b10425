/*
 * Runs the per-frame interaction steps and the interact, consume, rotate and cancel actions on the
 * view's state. update lets the harvest and a locked drill act first, then sends pings and pickups
 * while the inventory is closed, and last refreshes what is hovered and near. interact later reads
 * the furniture id that update stored, so update has to run for a chest to be found. Requests go
 * through view.requests(), which may be null, so it is tested before use.
 */
#include "client/view/interaction_controller.h"

#include <cmath>
#include <exception>

#include "client/view/game_view.h"
#include "shared/console.h"
#include "shared/item_registry.h"

namespace morevanth {

InteractionController::InteractionController(InteractionHooks hooks, std::filesystem::path furniture_dir)
    : hooks_(std::move(hooks)), furniture_configs_(std::move(furniture_dir)) {}

// Only canned food is refused: at hunger 100 of 100 it is turned down, at 99.5 it passes, and
// other items pass at 100 too.
bool consumable_allowed(std::string_view item_id, double hunger, double max_hunger) {
  return !(item_id == "consumable_scrap_canned_food" && hunger >= max_hunger);
}

void InteractionController::update(GameView& view, double dt, WorldPoint mouse, double now) {
  // A NaN dt would turn ping_timer_ into NaN, whose comparison below stays false, and no ping
  // would go out again.
  if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
  auto& s = view.state();
  harvest_.update(view, dt, mouse, now, hooks_);
  if (drill_.locked()) {
    // An exception costs this frame's supervision only; pings, pickup and hover below still run.
    try {
      drill_.supervise(view, now, hooks_);
    } catch (const std::exception& e) {
      console_print(std::string("⚠️ Drill supervision skipped: ") + e.what());
    }
  }
  if (!s.panels.inventory_open) {
    ping_timer_ += dt;
    if (ping_timer_ >= PING_INTERVAL_S) {
      // Set to zero instead of reduced by the interval, so one long frame leads to one ping, not
      // several.
      ping_timer_ = 0.0;
      if (view.requests() != nullptr) view.requests()->send_ping();
    }
    auto_pickup(view, now);
  }
  refresh_hover(view, mouse, now);
  s.interaction.nearby_ladder_hole_id = nearby_ladder_hole(s);
  s.interaction.nearby_furniture_id = nearby_interactable_furniture(s);
}

void InteractionController::auto_pickup(GameView& view, double now) {
  ViewRequests* requests = view.requests();
  auto& s = view.state();
  if (requests == nullptr || !requests->connected() || s.world.item_entities.empty()) return;
  if (now - last_pickup_at_ < PICKUP_INTERVAL_S) return;
  // Taken before the search, so the 0.2 s pause also limits how often the item table is scanned
  // when nothing is in reach.
  last_pickup_at_ = now;
  const auto target = auto_pickup_target(s);
  if (!target) return;
  requests->send_pickup_item(*target);
  s.feedback.pending_pickup_entity_id = target;
  s.feedback.pending_pickup_requested_at = now;
}

void InteractionController::refresh_hover(GameView& view, WorldPoint mouse, double now) {
  // Between refreshes the hover ids and harvest_cursor_ keep their last values, until the first
  // call at least 0.1 s later.
  if (now - last_hover_at_ < HOVER_INTERVAL_S) return;
  last_hover_at_ = now;
  auto& s = view.state();
  s.interaction.hover_resource_id = hover_resource_at(s, mouse);
  s.interaction.hover_furniture_id = hover_furniture_at(s, mouse);
  s.interaction.harvest_target_in_reach = harvest_target_at(s, mouse).has_value();
  harvest_cursor_ = s.interaction.harvest_target_in_reach && !s.panels.overlay_visible && !s.player.is_dead;
}

bool InteractionController::interact(GameView& view) {
  ViewRequests* requests = view.requests();
  if (requests == nullptr || !requests->connected()) return false;
  auto& s = view.state();
  // Only an open hole with a ladder: a filled one is no way down and must not
  // hide the chest beside it.
  if (const auto ladder = nearby_ladder_hole(s)) {
    requests->send_hole_use(*ladder);
    return true;
  }
  if (const auto furniture = s.interaction.nearby_furniture_id) return open_furniture(view, *furniture);
  return false;
}

// Opens the panel locally without waiting for the server. Fails without changing anything when the
// entity has gone since its id was stored or has no panel mode.
bool InteractionController::open_furniture(GameView& view, std::int64_t entity_id) {
  auto& s = view.state();
  const auto it = s.world.furniture_entities.find(entity_id);
  if (it == s.world.furniture_entities.end()) return false;
  const std::string_view mode = furniture_panel_mode(it->second->get_str("furniture_id"));
  if (mode.empty()) return false;
  s.panels.inventory_mode = std::string(mode);
  s.panels.active_furniture_id = entity_id;
  s.panels.overlay_visible = true;
  s.panels.inventory_open = true;
  s.panels.overlay_tab = "inventory";
  s.panels.minimap_expanded = false;
  if (view.requests() != nullptr) view.requests()->send_furniture_open(entity_id);
  return true;
}

bool InteractionController::consume_hovered(GameView& view) {
  auto& s = view.state();
  ViewRequests* requests = view.requests();
  const auto& hovered = s.panels.hovered_slot;
  // Only the player's main slots can be used from the panel: a chest or an
  // equipment slot index would name a different item on the server.
  if (requests == nullptr || !hovered || hovered->source != "main") return false;
  const auto slot = hovered->slot.as_int();
  // The range is checked before the cast to int, which could otherwise cut a large number down to
  // a valid-looking slot.
  if (!slot || *slot < 0 || *slot >= s.inventory.main_slots()) return false;
  const ItemStack* stack = s.inventory.get_item_stack(static_cast<int>(*slot));
  if (stack == nullptr) return false;
  const ItemPtr def = get_item(stack->item_id);
  if (def == nullptr || def->category != ItemCategory::CONSUMABLE) return false;
  if (!consumable_allowed(stack->item_id, s.player.hunger, s.player.max_hunger)) return false;
  requests->send_use_item(static_cast<int>(*slot));
  return true;
}

bool InteractionController::rotate_furniture(GameView& view) {
  auto& s = view.state();
  const ItemStack* held = s.inventory.get_selected_hotbar_item();
  const ItemPtr def = held != nullptr ? get_item(held->item_id) : nullptr;
  if (def == nullptr || def->category != ItemCategory::FURNITURE) return false;
  // held is not null here, since def is only looked up for a held item.
  const FurnitureConfig* config = furniture_configs_.find(held->item_id);
  if (config == nullptr || config->directions.empty()) return false;
  s.interaction.furniture_direction =
      next_furniture_direction(config->directions, s.interaction.furniture_direction);
  return true;
}

bool InteractionController::cancel_drill(GameView& view) {
  if (!drill_.locked()) return false;
  drill_.cancel(view, "esc", true, hooks_);
  return true;
}

}  // namespace morevanth
