// The interaction rules of the window, headless: each frame the held harvest,
// the drill lock's supervision, the ping, automatic pickup, what the mouse
// hovers and what lies within reach; on input the left click by the item in
// the selected hotbar slot (hammer, building tiles, furniture, consumables,
// drill, else harvesting), its drags and release, the interact key (ladder,
// then chest or smelter; with the overlay open, eating or using the hovered
// item) and turning the next furniture piece. The window's interaction
// component feeds it the mouse's world point and the events; tests drive it
// with a hand-set clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "client/view/drill_lock.h"
#include "client/view/furniture_config.h"
#include "client/view/harvest_control.h"
#include "client/view/local_facing.h"
#include "client/view/placement_status.h"

namespace morevanth {

class GameView;

class InteractionController {
 public:
  static constexpr double PING_INTERVAL_S = 2.0;
  static constexpr double PICKUP_INTERVAL_S = 0.2;
  static constexpr double HOVER_INTERVAL_S = 0.1;
  static constexpr double DRAG_INTERVAL_S = 0.07;

  // `furniture_dir` holds the furniture art folders (their configurations
  // give the facings R turns through); empty: none are read.
  explicit InteractionController(InteractionHooks hooks = {}, std::filesystem::path furniture_dir = {});

  // Resource outlines for the placement checks (the movement's own; may be null).
  void set_shapes(const MovementShapes* shapes) { placement_.set_shapes(shapes); }
  PlacementRules& placement() { return placement_; }
  FurnitureConfigs& furniture_configs() { return furniture_configs_; }
  DrillLock& drill() { return drill_; }
  InteractionHooks& hooks() { return hooks_; }

  // The frame's interaction steps. `mouse` is the mouse's world point, `now`
  // monotonic seconds.
  void update(GameView& view, double dt, WorldPoint mouse, double now);

  // A left press on the world (no panel took it); true when it acted.
  bool left_press(GameView& view, WorldPoint mouse, double now);
  // Every left release, whoever consumed it.
  void left_release(GameView& view);
  // The mouse moved over the world: drags go on.
  void mouse_moved(GameView& view, WorldPoint mouse, double now);
  // The interact key with no panel open: a ladder in reach, else the chest or
  // smelter in reach. True when it acted.
  bool interact(GameView& view);
  // The interact key with the overlay open: eats or uses the hovered main slot
  // when it holds a consumable. True when a request went out.
  bool consume_hovered(GameView& view);
  // R: the next facing of the selected furniture item, when one is selected.
  bool rotate_furniture(GameView& view);
  // Escape while drilling; true when a drill was cancelled.
  bool cancel_drill(GameView& view);

  // Whether the pickaxe cursor should show: a harvest target under the mouse.
  bool harvest_cursor() const { return harvest_cursor_; }

 private:
  // world_clicks.cpp
  void remove_at(GameView& view, WorldPoint mouse);
  void place_building_at(GameView& view, WorldPoint mouse);
  void place_furniture_at(GameView& view, WorldPoint mouse);
  void use_selected_consumable(GameView& view);
  void drill_click(GameView& view, WorldPoint mouse, double now);
  // Drags place or remove at most once per DRAG_INTERVAL_S, never twice on one tile.
  struct Drag {
    bool active = false;
    std::optional<std::pair<std::int64_t, std::int64_t>> last_tile;
    double last_at = -1.0;
  };
  bool drag_step(Drag& drag, WorldPoint mouse, double now);

  void auto_pickup(GameView& view, double now);
  void refresh_hover(GameView& view, WorldPoint mouse, double now);
  bool open_furniture(GameView& view, std::int64_t entity_id);

  InteractionHooks hooks_;
  FurnitureConfigs furniture_configs_;
  PlacementRules placement_;
  HarvestControl harvest_;
  DrillLock drill_;
  Drag build_drag_, remove_drag_;
  double ping_timer_ = 0.0;
  double last_pickup_at_ = -1e9;
  double last_hover_at_ = -1e9;
  bool harvest_cursor_ = false;
};

// Whether a local player at `hunger` of `max_hunger` may use the item now:
// canned food is refused on a full stomach.
bool consumable_allowed(std::string_view item_id, double hunger, double max_hunger);

}  // namespace morevanth
