// The left button on the world, by the item in the selected hotbar slot: the
// hammer removes, building tiles and furniture are placed, consumables used,
// the drill digs; anything else (or an empty hand) harvests while held.
#include <cmath>

#include "client/view/game_view.h"
#include "client/view/interaction_controller.h"
#include "shared/constants.h"
#include "shared/geometry.h"
#include "shared/item_registry.h"

namespace morevanth {

namespace {

constexpr std::string_view HAMMER = "tool_scrap_hammer";
constexpr std::string_view DRILL = "tool_scrap_drill";

// A stack with an empty item id counts as an empty hand, so callers need only test for null.
const ItemStack* selected_stack(const GameViewState& s) {
  const ItemStack* held = s.inventory.get_selected_hotbar_item();
  return held != nullptr && !held->item_id.empty() ? held : nullptr;
}

}  // namespace

// Tells whether a drag should act on the tile under the mouse, and records the tile and time only
// when it answers true. A tile refused for coming too soon is therefore tried again on a later
// move within it.
bool InteractionController::drag_step(Drag& drag, WorldPoint mouse, double now) {
  const auto tile = tile_target_at(mouse);
  if (!tile) return false;
  const std::pair<std::int64_t, std::int64_t> key{tile->tx, tile->ty};
  if (drag.last_tile == key) return false;
  // A negative last_at means no step has been taken yet, so the interval does not apply.
  if (drag.last_at >= 0.0 && now - drag.last_at < DRAG_INTERVAL_S) return false;
  drag.last_tile = key;
  drag.last_at = now;
  return true;
}

// Returns false only when the player is dead or the drill is locked. Otherwise the press counts as
// handled, even if the chosen action finds nothing to do and sends no request.
bool InteractionController::left_press(GameView& view, WorldPoint mouse, double now) {
  auto& s = view.state();
  if (s.player.is_dead || drill_.locked()) return false;
  const ItemStack* held = selected_stack(s);
  const ItemPtr def = held != nullptr ? get_item(held->item_id) : nullptr;
  // A drag starts on the pressed tile: moving on within it adds nothing.
  const auto start_drag = [&](Drag& drag) {
    // The -1.0 lets the drag_step below pass the interval test and record the pressed tile. Its
    // result is ignored because the caller performs the first action itself.
    drag = Drag{true, std::nullopt, -1.0};
    drag_step(drag, mouse, now);
  };
  // The order decides: the hammer is matched by id before any category, the drill only after the
  // categories. A building item without a tile id falls through to the later branches and ends in
  // harvesting.
  if (held != nullptr && held->item_id == HAMMER) {
    start_drag(remove_drag_);
    remove_at(view, mouse);
  } else if (def != nullptr && def->category == ItemCategory::FURNITURE) {
    place_furniture_at(view, mouse);
  } else if (def != nullptr && def->category == ItemCategory::BUILDING && def->tile_id) {
    start_drag(build_drag_);
    place_building_at(view, mouse);
  } else if (def != nullptr && def->category == ItemCategory::CONSUMABLE) {
    use_selected_consumable(view);
  } else if (held != nullptr && held->item_id == DRILL) {
    drill_click(view, mouse, now);
  } else {
    harvest_.start_holding(view);
  }
  return true;
}

// Releases harvesting and both drags whichever item started the press, so a slot change while the
// button is held leaves no drag running.
void InteractionController::left_release(GameView& view) {
  harvest_.release(view);
  build_drag_.active = false;
  remove_drag_.active = false;
}

// Building rereads the selected slot at each step, so switching items mid-drag changes what is
// placed or stops the placing.
void InteractionController::mouse_moved(GameView& view, WorldPoint mouse, double now) {
  if (build_drag_.active && drag_step(build_drag_, mouse, now)) place_building_at(view, mouse);
  if (remove_drag_.active && drag_step(remove_drag_, mouse, now)) remove_at(view, mouse);
}

void InteractionController::remove_at(GameView& view, WorldPoint mouse) {
  ViewRequests* requests = view.requests();
  const auto tile = tile_target_at(mouse);
  if (requests == nullptr || !tile) return;
  const auto& s = view.state();
  const WorldPoint feet = local_feet_point(s);
  const WorldPoint c = tile->centre;
  // Squared distances are compared, from the player's feet to the tile centre rather than to the
  // mouse, so every point of a tile is equally in reach.
  if (distance_squared_fast(feet.x, feet.y, c.x, c.y) > BUILD_PLACE_RANGE_CLIENT * BUILD_PLACE_RANGE_CLIENT)
    return;
  constexpr double half_tile = TILE_SIZE / 2.0;
  // Furniture is looked for first, so a piece standing on a floor goes before the floor. A missing
  // coordinate reads as NaN, which fails both comparisons and skips the entity.
  for (const auto& [id, e] : s.world.furniture_entities) {
    if (std::fabs(e->get_number("x", NAN) - c.x) < half_tile &&
        std::fabs(e->get_number("y", NAN) - c.y) < half_tile) {
      requests->send_remove_furniture(c.x, c.y);
      return;
    }
  }
  // A wall is named ahead of a floor on the same tile, so repeated hits take the wall first. When
  // neither is known locally, "auto" is sent.
  std::string type = "auto";
  if (const auto tiles = building_tiles_at(s, tile->tx, tile->ty)) {
    if (tiles->wall != 0) {
      type = "wall";
    } else if (tiles->floor != 0) {
      type = "floor";
    }
  }
  requests->send_remove_tile(c.x, c.y, type, std::string(HAMMER));
}

void InteractionController::place_building_at(GameView& view, WorldPoint mouse) {
  ViewRequests* requests = view.requests();
  const ItemStack* held = selected_stack(view.state());
  const ItemPtr def = held != nullptr ? get_item(held->item_id) : nullptr;
  // Checked again although left_press has done so, because drag steps arrive here without looking
  // at the item.
  if (requests == nullptr || def == nullptr || def->category != ItemCategory::BUILDING || !def->tile_id)
    return;
  const std::string_view type = building_tile_type(held->item_id);
  const auto tile = tile_target_at(mouse);
  if (type.empty() || !tile) return;
  if (placement_.building(view.state(), tile->centre, type) != PlaceStatus::kValid) return;
  requests->send_place_tile(tile->centre.x, tile->centre.y, std::string(type), held->item_id);
}

void InteractionController::place_furniture_at(GameView& view, WorldPoint mouse) {
  ViewRequests* requests = view.requests();
  const ItemStack* held = selected_stack(view.state());
  const auto tile = tile_target_at(mouse);
  if (requests == nullptr || held == nullptr || !tile) return;
  // Any status other than valid ends the attempt quietly, with no request sent.
  if (placement_.furniture(view.state(), tile->centre) != PlaceStatus::kValid) return;
  requests->send_place_furniture(tile->centre.x, tile->centre.y, held->item_id,
                                 view.state().interaction.furniture_direction);
}

void InteractionController::use_selected_consumable(GameView& view) {
  auto& s = view.state();
  ViewRequests* requests = view.requests();
  const ItemStack* held = selected_stack(s);
  if (requests == nullptr || held == nullptr || get_item(held->item_id) == nullptr) return;
  if (!consumable_allowed(held->item_id, s.player.hunger, s.player.max_hunger)) return;
  // The slot number is sent rather than the item id. The drinking action plays at once, without
  // waiting for an answer.
  requests->send_use_item(s.inventory.selected_hotbar_slot());
  if (hooks_.effects != nullptr) hooks_.effects->play_local_action("drinking", false);
}

void InteractionController::drill_click(GameView& view, WorldPoint mouse, double now) {
  auto& s = view.state();
  ViewRequests* requests = view.requests();
  if (requests == nullptr) return;
  if (s.interaction.drill_preview_suppressed) {
    // The first click after a placement only brings the preview back.
    s.interaction.drill_preview_suppressed = false;
    return;
  }
  // An existing hole under the mouse wins over placing: the drill locks onto it and no placement
  // request is made here.
  if (const auto hole = dig_hole_target_at(s, mouse)) {
    drill_.lock_on_hole(view, *hole, now);
    return;
  }
  const auto tile = tile_target_at(mouse);
  if (!tile || placement_.drill(s, tile->centre) != PlaceStatus::kValid) return;
  // The request goes out before the lock is taken on the same tile centre; while the drill stays
  // locked, left_press refuses further presses.
  requests->send_dig_place(tile->centre.x, tile->centre.y);
  drill_.lock_on_placement(view, tile->centre, now);
}

}  // namespace morevanth
