// What the mouse points at and what lies within the local player's reach:
// the harvest target (its ground point within reach of the feet and of the
// mouse, the mouse on a visible pixel), hovered resources and furniture, the
// unfinished hole a drill click aims at, the ladder and the chest or smelter
// the interact key uses, and the dropped item picked up next. Pure queries
// over the mirrored world and the resource art table; the client's ranges are
// shorter than the server's so that what it asks for is normally granted.
#pragma once

#include <cstdint>
#include <optional>

#include "client/view/game_view_state.h"

namespace morevanth {

struct WorldPoint {
  double x = 0.0;
  double y = 0.0;
};

// Client reach, in world pixels.
inline constexpr double LADDER_ACTIVATION_RADIUS = 30.0;
inline constexpr double FURNITURE_ACTIVATION_RADIUS = 80.0;
// The mouse must be this close to a hole on both axes to aim the drill at it.
inline constexpr double DRILL_AIM_HALF_WIDTH = 32.0;
// A pixel whose alpha is above this counts as part of the picture.
inline constexpr std::uint8_t VISIBLE_ALPHA_THRESHOLD = 10;

// The local player's feet: the character's centre moved down by the feet offset.
WorldPoint local_feet_point(const GameViewState& state);

// Whether the world point lies on a visible pixel of a picture whose centre is
// at (centre_x, centre_y). Outside the picture it does not.
bool picture_pixel_hit(const ResourceArtInfo& art, double centre_x, double centre_y, WorldPoint point);

// Where a resource meets the ground, in world pixels: its recorded horizon
// point, else the middle of the picture's bottom edge.
WorldPoint resource_ground_point(const ResourceArtInfo& art, double centre_x, double centre_y);

// The resource a held button harvests: ground point within 80 px of the feet
// and of the mouse, mouse on a visible pixel; the nearest ground point to the
// mouse wins (the lower id on a tie).
std::optional<std::int64_t> harvest_target_at(const GameViewState& state, WorldPoint mouse);

// The resource whose visible pixels lie under the mouse, nearest centre first;
// no range limit.
std::optional<std::int64_t> hover_resource_at(const GameViewState& state, WorldPoint mouse);

// The furniture whose picture rectangle holds the mouse, nearest centre first.
std::optional<std::int64_t> hover_furniture_at(const GameViewState& state, WorldPoint mouse);

// The unfinished hole a drill click aims at: within 100 px of the feet and
// 32 px of the mouse on both axes, nearest to the mouse.
std::optional<std::int64_t> dig_hole_target_at(const GameViewState& state, WorldPoint mouse);

// The nearest finished hole with a ladder on the current layer within reach of the feet.
std::optional<std::int64_t> nearby_ladder_hole(const GameViewState& state,
                                               double radius = LADDER_ACTIVATION_RADIUS);

// The nearest chest or smelter on the current layer within reach of the feet.
std::optional<std::int64_t> nearby_interactable_furniture(const GameViewState& state,
                                                          double radius = FURNITURE_ACTIVATION_RADIUS);

// The dropped item picked up next: the nearest to the character's centre
// within 40 px, or 60 px for an item lying more above or below than beside.
std::optional<std::int64_t> auto_pickup_target(const GameViewState& state);

// A hole is decided once its `trough` is true (open, with a ladder) or false (filled).
bool hole_finished(const Map& hole);

// The panel mode a furniture piece opens in ("chest" or "furnace"); empty for
// furniture without a panel.
std::string_view furniture_panel_mode(std::string_view furniture_id);

}  // namespace morevanth
