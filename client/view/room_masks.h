// Which tiles lie inside enclosed rooms, worked out on the CPU from the floor
// and wall layers of the loaded chunks around the view. Four one-byte-per-tile
// grids come out (255 set, 0 clear), texel (i, j) standing for tile
// (min_x + i, min_y + j), row j = 0 first:
//   room        the room the player stands in, plus the lowest wall tiles
//               around it except its south wall (confines the flashlight);
//   wall        the room tiles directly north of a south wall;
//   dark_floor  enclosed floor tiles not standing directly on a wall (the
//               "roof" darkness);
//   dark_wall   the lowest wall tile above a room's top row, whose face looks
//               into the room.
// The drawing uploads them as textures; snow and the debug view read these
// copies, so nothing is ever read back from the GPU.
#pragma once

#include <cstdint>
#include <vector>

namespace morevanth {

struct GameViewState;

inline constexpr int ROOM_MASK_MAX_TILES = 160;  // per axis
inline constexpr int ROOM_MASK_MARGIN_TILES = 16;
inline constexpr double ROOM_MASK_MIN_INTERVAL_S = 0.1;

struct TileBounds {
  std::int64_t min_x = 0;
  std::int64_t min_y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  bool contains(std::int64_t tx, std::int64_t ty) const {
    return tx >= min_x && ty >= min_y && tx < min_x + width && ty < min_y + height;
  }
  // True when every side of this rectangle lies within `outer`.
  bool inside(const TileBounds& outer) const;
  friend bool operator==(const TileBounds&, const TileBounds&) = default;
};

// A world rectangle in pixels (y up).
struct WorldRect {
  double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
};

// The view widened by 16 tiles on every side; an axis longer than 160 tiles is
// cut to 160 tiles starting 80 tiles before the player's tile.
TileBounds room_mask_bounds(const WorldRect& view, std::int64_t player_tx, std::int64_t player_ty);

// Floor and wall presence over the bounds plus one tile of margin on every
// side (the rules look one tile below and above). Outside that, nothing.
class BuildingGrid {
 public:
  explicit BuildingGrid(const TileBounds& bounds);

  void set(std::int64_t tx, std::int64_t ty, bool floor, bool wall);
  bool floor(std::int64_t tx, std::int64_t ty) const { return at(tx, ty, kFloor); }
  bool wall(std::int64_t tx, std::int64_t ty) const { return at(tx, ty, kWall); }
  const TileBounds& bounds() const { return bounds_; }

 private:
  static constexpr std::uint8_t kFloor = 1;
  static constexpr std::uint8_t kWall = 2;
  bool at(std::int64_t tx, std::int64_t ty, std::uint8_t bit) const;

  TileBounds bounds_;
  TileBounds padded_;
  std::vector<std::uint8_t> cells_;
};

struct RoomMasks {
  TileBounds bounds;
  // width * height bytes each, or empty when that mask is absent.
  std::vector<std::uint8_t> room;
  std::vector<std::uint8_t> wall;
  std::vector<std::uint8_t> dark_floor;
  std::vector<std::uint8_t> dark_wall;

  bool any() const { return !room.empty() || !wall.empty() || !dark_floor.empty() || !dark_wall.empty(); }
  bool has_darkness() const { return !dark_floor.empty() || !dark_wall.empty(); }
  // The byte of `mask` at a world tile; 0 outside the bounds or when absent.
  std::uint8_t at(const std::vector<std::uint8_t>& mask, std::int64_t tx, std::int64_t ty) const;
  // True where a room's roof hides the sky: a dark floor tile, a dark wall tile
  // or the tile directly above one (the wall's face rises into it).
  bool under_roof(std::int64_t tx, std::int64_t ty) const;
};

// How far a wall's face rises into the tile above it, in px.
inline constexpr int WALL_FACE_BAND_PX = 18;

// A world rectangle in px: lower-left corner and size.
struct DarkRect {
  float x = 0.0F;
  float y = 0.0F;
  float w = 0.0F;
  float h = 0.0F;
};

// What the rooms' darkness covers, as few rectangles: the dark floor and dark
// wall tiles whole, and the first WALL_FACE_BAND_PX of an uncovered tile above
// a dark wall tile (the wall's face). Runs along a row become one rectangle.
std::vector<DarkRect> darkness_rects(const RoomMasks& masks);

// The four masks over the grid's bounds with the player on (ptx, pty). Without
// a wall in the bounds every mask is absent; the room mask is absent unless the
// player stands in an enclosed tile.
RoomMasks compute_room_masks(const BuildingGrid& grid, std::int64_t player_tx, std::int64_t player_ty);

// The masks as the view keeps them between frames, and what decides when they
// are worked out again.
struct RoomMaskState {
  RoomMasks masks;
  std::uint64_t revision = 0;  // changes whenever the masks change
  double updated_at = -1.0;
  bool has_last = false;
  TileBounds last_bounds;
  std::int64_t last_player_tx = 0, last_player_ty = 0, last_layer = 0;
  double last_time = -1.0;
};

// Brings state.room_masks up to date for the view rectangle at time `now`:
// nothing happens while the player stays on one tile for less than 0.1 s, or
// when neither the dirty flag, the layer nor bounds growing past the last ones
// call for it. In low-GPU mode, without walls or without chunks the masks are
// dropped. Returns true when the masks changed.
bool update_room_masks(GameViewState& state, const WorldRect& view, double now);

}  // namespace morevanth
