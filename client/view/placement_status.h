// Whether a click with a drill, a building tile, the hammer or a piece of
// furniture would be allowed at a tile, as the client judges it: "valid",
// "too_far" or "blocked". A click is sent only when its status is valid, and
// the previews colour the tile by it; the server judges again with its own,
// wider limits. Distances run from the local player's feet to the centre of
// the target tile.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "client/view/game_view_state.h"
#include "client/view/interaction_targets.h"
#include "client/view/movement_shapes.h"

namespace morevanth {

enum class PlaceStatus { kValid, kTooFar, kBlocked };
std::string_view place_status_name(PlaceStatus status);

// The tile under a world point and that tile's centre.
// Named apart from the server's tile target: test programs link both
// libraries, and two types of one name would share template code such as
// std::optional's copy, built for only one of the two layouts.
struct PlacementTile {
  std::int64_t tx = 0;
  std::int64_t ty = 0;
  WorldPoint centre;
};
// Nothing for a point too far out to be a tile.
std::optional<PlacementTile> tile_target_at(WorldPoint point);

// The tile type a building item places: "wall" when its id holds "wall"
// (any case), else "floor" when it holds "floor", else empty.
std::string_view building_tile_type(std::string_view item_id);

// The wall and floor values of a loaded chunk's tile on the current layer;
// nothing when that chunk is not loaded.
struct BuildingTiles {
  std::int32_t wall = 0;
  std::int32_t floor = 0;
};
std::optional<BuildingTiles> building_tiles_at(const GameViewState& state, std::int64_t tx, std::int64_t ty);

class PlacementRules {
 public:
  // The finished hole picture is 64 x 64; the drill keeps holes that far apart.
  static constexpr double DEFAULT_HOLE_SIDE = 64.0;

  // `shapes` gives the resource outlines (may be null: nothing collides).
  explicit PlacementRules(const MovementShapes* shapes = nullptr, double hole_side = DEFAULT_HOLE_SIDE)
      : shapes_(shapes), hole_side_(hole_side) {}
  void set_shapes(const MovementShapes* shapes) { shapes_ = shapes; }
  // The smaller side of the finished hole picture; 0 or less: no picture (drilling is blocked).
  void set_hole_side(double side) { hole_side_ = side; }
  double hole_side() const { return hole_side_; }

  PlaceStatus drill(const GameViewState& state, WorldPoint target);
  PlaceStatus building(const GameViewState& state, WorldPoint target, std::string_view tile_type) const;
  PlaceStatus removal(const GameViewState& state, WorldPoint target) const;
  PlaceStatus furniture(const GameViewState& state, WorldPoint target) const;

 private:
  struct Box {
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;  // around the picture centre, y up
  };
  bool point_hits_resource(const GameViewState& state, double x, double y) const;
  bool drill_square_overlaps_resource(const GameViewState& state, WorldPoint target, double half);
  const Box& opaque_box(const ResourceArtInfo& art);

  const MovementShapes* shapes_;
  double hole_side_;
  std::unordered_map<const ResourceArtInfo*, Box> boxes_;
  std::uint64_t boxes_revision_ = 0;
};

}  // namespace morevanth
