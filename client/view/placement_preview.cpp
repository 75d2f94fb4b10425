/*
 * Turns the selected hotbar item and the mouse position into a plan for drawing: the status that
 * colours the square and the picture laid over it. The item id picks one branch, and each branch
 * asks the rules for a verdict on the centre of the tile under the mouse. The early returns all
 * come before a kind is set, so a plan given up halfway still reads as kNone.
 */
#include "client/view/placement_preview.h"

#include "shared/collision_art.h"
#include "shared/constants.h"
#include "shared/item_registry.h"

namespace morevanth {

PreviewPlan plan_placement_preview(GameViewState& state, PlacementRules& rules, FurnitureConfigs& furniture,
                                   WorldPoint mouse) {
  PreviewPlan plan;
  const ItemStack* held = state.inventory.get_selected_hotbar_item();
  const std::string id = held != nullptr ? held->item_id : std::string();
  // Runs ahead of the returns below, so an empty hand lifts the suppression too, even while a
  // panel is open.
  if (id != "tool_scrap_drill") state.interaction.drill_preview_suppressed = false;
  if (id.empty() || state.panels.overlay_visible || state.panels.inventory_open) return plan;
  const auto tile = tile_target_at(mouse);
  if (!tile) return plan;
  plan.square_centre = tile->centre;
  plan.ghost_centre = tile->centre;
  const ItemPtr def = get_item(id);

  if (id == "tool_scrap_drill") {
    if (state.connection.layer() != 0 || state.interaction.drill_preview_suppressed) return plan;
    plan.kind = PreviewPlan::Kind::kDrill;
    plan.status = rules.drill(state, tile->centre);
    plan.square_size = rules.hole_side();
    plan.ghost = "assets/sprites/drill_hole/drill_hole_success_ladder.png";
  } else if (id == "tool_scrap_hammer") {
    plan.kind = PreviewPlan::Kind::kHammer;
    plan.status = rules.removal(state, tile->centre);
  } else if (def != nullptr && def->category == ItemCategory::BUILDING && def->tile_id) {
    const std::string_view type = building_tile_type(id);
    if (type.empty()) return plan;
    plan.kind = PreviewPlan::Kind::kBuilding;
    plan.status = rules.building(state, tile->centre, type);
    if (type == "wall") {
      // The top of a wall shows where the tile below already holds one.
      const auto below = building_tiles_at(state, tile->tx, tile->ty - 1);
      // An unloaded chunk below gives no tiles and counts as no wall there.
      plan.ghost = below && below->wall != 0 ? "assets/building/walls/brick/brick_wall_top.png"
                                             : "assets/building/walls/brick/brick_wall.png";
      plan.ghost_width = TILE_SIZE;
      plan.ghost_bottom_on_tile = true;
    } else if (def->sprite) {
      plan.ghost = *def->sprite;
      plan.ghost_width = TILE_SIZE;
    }
  } else if (def != nullptr && def->category == ItemCategory::FURNITURE) {
    plan.kind = PreviewPlan::Kind::kFurniture;
    plan.status = rules.furniture(state, tile->centre);
    const std::string_view art = furniture_art_name(id);
    // Without a config or an art name the ghost stays empty, but the square still shows the
    // status.
    if (const FurnitureConfig* config = furniture.find(id); config != nullptr && !art.empty()) {
      const std::string& facing = state.interaction.furniture_direction;
      plan.ghost =
          "assets/building/furniture/" + std::string(art) + "/" + std::string(art) + "_" + facing + ".png";
      // Only the picture shifts; the square stays on the tile that was judged.
      plan.ghost_centre.y += config->offset_y;
      plan.ghost_scale = config->scale;
    }
  }
  return plan;
}

}  // namespace morevanth
