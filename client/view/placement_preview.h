// What the placement preview shows on the tile under the mouse for the item
// in hand: the drill's hole, the hammer's cross, a wall or floor tile, or a
// piece of furniture, each with the square coloured by whether a click there
// would be sent. Nothing while a panel is open.
#pragma once

#include <string>

#include "client/view/furniture_config.h"
#include "client/view/placement_status.h"

namespace morevanth {

struct PreviewPlan {
  enum class Kind { kNone, kDrill, kHammer, kBuilding, kFurniture };
  Kind kind = Kind::kNone;
  PlaceStatus status = PlaceStatus::kBlocked;
  WorldPoint square_centre;  // the coloured square
  double square_size = 32.0;
  // The ghost picture (a path under the runtime root; empty: none), its centre
  // and size in world pixels (0: the picture's own size times `ghost_scale`).
  std::string ghost;
  WorldPoint ghost_centre;
  double ghost_width = 0.0;  // for a wall: 32, its height follows the picture
  double ghost_scale = 1.0;
  bool ghost_bottom_on_tile = false;  // a wall stands on the tile's bottom edge
};

// The preview for this frame. Clears the drill preview suppression on a frame
// without the drill in hand.
PreviewPlan plan_placement_preview(GameViewState& state, PlacementRules& rules, FurnitureConfigs& furniture,
                                   WorldPoint mouse);

}  // namespace morevanth
