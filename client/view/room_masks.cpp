/*
 * Works out enclosed rooms by elimination: open tiles reachable from the edge of the bounds are
 * outside, and the open tiles left over are enclosed. The per-frame update decides whether a new
 * pass is due, copies floor and wall presence from the chunks into a padded grid, derives the
 * masks from it and stores them only if they differ. The revision goes up when the stored masks
 * are replaced or dropped. Darkness rectangles and roof tests are then read from the finished
 * masks without touching the chunks.
 */
#include "client/view/room_masks.h"

#include <algorithm>
#include <cmath>

#include "client/view/game_view_state.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

constexpr std::uint8_t kSet = 255;

// Floors rather than truncates, so a position just left of zero lands in tile -1 and not in tile
// 0.
std::int64_t floor_tile(double v) {
  return static_cast<std::int64_t>(std::floor(v / TILE_SIZE));
}

// The axis [lo, hi] widened by the margin, or 160 tiles from 80 before the player.
void clamp_axis(std::int64_t lo, std::int64_t hi, std::int64_t player, std::int64_t& min_out, int& size_out) {
  min_out = lo - ROOM_MASK_MARGIN_TILES;
  // Both ends are inclusive, hence the + 1: tiles 0 to 39 start at -16 and give 39 + 16 + 16 + 1 =
  // 72 tiles. Tiles 0 to 200 would give 233, so that axis is cut to 160 around the player.
  const std::int64_t size = hi + ROOM_MASK_MARGIN_TILES - min_out + 1;
  if (size > ROOM_MASK_MAX_TILES) {
    min_out = player - ROOM_MASK_MAX_TILES / 2;
    size_out = ROOM_MASK_MAX_TILES;
  } else {
    size_out = static_cast<int>(size);
  }
}

// Grows `seen` from every index in `stack` through cells where `open` is true (4-neighbourhood).
void flood(std::vector<std::uint8_t>& seen, const std::vector<std::uint8_t>& open, int w, int h,
           std::vector<int>& stack) {
  // The caller must mark its starting cells in `seen` before pushing them. Cells are marked when
  // pushed, not when popped, so none enters the stack twice. The stack comes back empty, ready for
  // the next flood.
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    const int x = i % w, y = i / w;
    // -1 stands for a neighbour off the grid. The column tests stop a step from wrapping into
    // another row: with w = 5, cell 5 starts row 1, and cell 4 is the far end of row 0.
    const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1,
                         y + 1 < h ? i + w : -1};
    for (int n : next) {
      if (n >= 0 && open[static_cast<std::size_t>(n)] && !seen[static_cast<std::size_t>(n)]) {
        seen[static_cast<std::size_t>(n)] = 1;
        stack.push_back(n);
      }
    }
  }
}

void forget_all(RoomMaskState& s) {
  // Dropping masks that are already absent leaves the revision alone, so callers can compare it
  // before and after to learn whether anything changed.
  if (s.masks.any()) ++s.revision;
  s.masks = RoomMasks{};
}

}  // namespace

bool TileBounds::inside(const TileBounds& outer) const {
  return min_x >= outer.min_x && min_y >= outer.min_y && min_x + width <= outer.min_x + outer.width &&
         min_y + height <= outer.min_y + outer.height;
}

TileBounds room_mask_bounds(const WorldRect& view, std::int64_t player_tx, std::int64_t player_ty) {
  TileBounds b;
  clamp_axis(floor_tile(view.left), floor_tile(view.right), player_tx, b.min_x, b.width);
  clamp_axis(floor_tile(view.bottom), floor_tile(view.top), player_ty, b.min_y, b.height);
  return b;
}

// The padding adds a tile on both sides of an axis, so 10 x 10 bounds hold 12 x 12 = 144 cells.
// Empty bounds allocate nothing; `set` then does nothing and `at` answers false.
BuildingGrid::BuildingGrid(const TileBounds& bounds)
    : bounds_(bounds), padded_{bounds.min_x - 1, bounds.min_y - 1, bounds.width + 2, bounds.height + 2} {
  if (!bounds.empty()) {
    cells_.assign(static_cast<std::size_t>(padded_.width) * static_cast<std::size_t>(padded_.height), 0);
  }
}

void BuildingGrid::set(std::int64_t tx, std::int64_t ty, bool floor, bool wall) {
  if (cells_.empty() || !padded_.contains(tx, ty)) return;
  const auto i = static_cast<std::size_t>((ty - padded_.min_y) * padded_.width + (tx - padded_.min_x));
  // Replaces both bits together, so a later call for the same tile does not add to the earlier
  // one.
  cells_[i] = static_cast<std::uint8_t>((floor ? kFloor : 0) | (wall ? kWall : 0));
}

bool BuildingGrid::at(std::int64_t tx, std::int64_t ty, std::uint8_t bit) const {
  if (cells_.empty() || !padded_.contains(tx, ty)) return false;
  const auto i = static_cast<std::size_t>((ty - padded_.min_y) * padded_.width + (tx - padded_.min_x));
  return (cells_[i] & bit) != 0;
}

// `mask` must be one of this object's own masks, because the index relies on its bounds and row
// width.
std::uint8_t RoomMasks::at(const std::vector<std::uint8_t>& mask, std::int64_t tx, std::int64_t ty) const {
  if (mask.empty() || !bounds.contains(tx, ty)) return 0;
  return mask[static_cast<std::size_t>((ty - bounds.min_y) * bounds.width + (tx - bounds.min_x))];
}

bool RoomMasks::under_roof(std::int64_t tx, std::int64_t ty) const {
  return at(dark_floor, tx, ty) != 0 || at(dark_wall, tx, ty) != 0 || at(dark_wall, tx, ty - 1) != 0;
}

std::vector<DarkRect> darkness_rects(const RoomMasks& m) {
  std::vector<DarkRect> out;
  if (!m.has_darkness() || m.bounds.empty()) return out;
  const auto covered = [&](std::int64_t tx, std::int64_t ty) {
    return m.at(m.dark_floor, tx, ty) != 0 || m.at(m.dark_wall, tx, ty) != 0;
  };
  // Tiles already covered whole are left out, so the face strip never overlaps a full dark tile.
  const auto band = [&](std::int64_t tx, std::int64_t ty) {
    return !covered(tx, ty) && m.at(m.dark_wall, tx, ty - 1) != 0;
  };
  const auto runs = [&](std::int64_t ty, const auto& in_run, float height) {
    const std::int64_t x_end = m.bounds.min_x + m.bounds.width;
    // Joins neighbouring tiles of a row: matches at 3, 4 and 5 give one rectangle that starts at
    // tile 3 and is three tiles wide.
    for (std::int64_t tx = m.bounds.min_x; tx < x_end;) {
      if (!in_run(tx, ty)) {
        ++tx;
        continue;
      }
      const std::int64_t start = tx;
      while (tx < x_end && in_run(tx, ty)) ++tx;
      out.push_back({static_cast<float>(start * TILE_SIZE), static_cast<float>(ty * TILE_SIZE),
                     static_cast<float>((tx - start) * TILE_SIZE), height});
    }
  };
  const std::int64_t y_end = m.bounds.min_y + m.bounds.height;
  // Goes one row past the top, because a dark wall in the last row has its face in the row above.
  // That extra row gets bands alone, as no mask covers it.
  for (std::int64_t ty = m.bounds.min_y; ty <= y_end; ++ty) {
    if (ty < y_end) runs(ty, covered, static_cast<float>(TILE_SIZE));
    runs(ty, band, static_cast<float>(WALL_FACE_BAND_PX));
  }
  return out;
}

RoomMasks compute_room_masks(const BuildingGrid& grid, std::int64_t player_tx, std::int64_t player_ty) {
  RoomMasks out;
  const TileBounds& b = grid.bounds();
  out.bounds = b;
  if (b.empty()) return out;
  const int w = b.width, h = b.height;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const auto index = [&](std::int64_t tx, std::int64_t ty) {
    return static_cast<std::size_t>((ty - b.min_y) * w + (tx - b.min_x));
  };

  std::vector<std::uint8_t> open(n, 0);
  bool any_wall = false;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const bool wall = grid.wall(b.min_x + i, b.min_y + j);
      any_wall = any_wall || wall;
      open[static_cast<std::size_t>(j * w + i)] = wall ? 0 : 1;
    }
  }
  // Without a wall nothing can be enclosed. The masks stay empty vectors, which readers take as
  // absent, rather than grids of zeros.
  if (!any_wall) return out;

  // The outside: everything open reachable from an open tile on the edge. A
  // room that touches the edge of the bounds is outside too.
  std::vector<std::uint8_t> outside(n, 0);
  std::vector<int> stack;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      // Skips the interior, so the flood starts from the four edges alone.
      if (i != 0 && j != 0 && i != w - 1 && j != h - 1) continue;
      const int k = j * w + i;
      if (open[static_cast<std::size_t>(k)] && !outside[static_cast<std::size_t>(k)]) {
        outside[static_cast<std::size_t>(k)] = 1;
        stack.push_back(k);
      }
    }
  }
  flood(outside, open, w, h, stack);
  std::vector<std::uint8_t> enclosed(n, 0);
  // Enclosed means open and cut off from the edge; a floor is not required here. The darkness
  // masks test for one separately.
  for (std::size_t k = 0; k < n; ++k) enclosed[k] = open[k] && !outside[k] ? 1 : 0;
  const auto is_enclosed = [&](std::int64_t tx, std::int64_t ty) {
    return b.contains(tx, ty) && enclosed[index(tx, ty)] != 0;
  };

  // The player's room.
  std::vector<std::uint8_t> room(n, 0);
  bool have_room = false;
  // A player on a wall, outdoors or beyond the bounds has no room, and `out.room` then stays
  // empty.
  if (is_enclosed(player_tx, player_ty)) {
    const auto start = index(player_tx, player_ty);
    room[start] = 1;
    stack.push_back(static_cast<int>(start));
    flood(room, enclosed, w, h, stack);
    have_room = true;
  }
  const auto in_room = [&](std::int64_t tx, std::int64_t ty) {
    return b.contains(tx, ty) && room[index(tx, ty)] != 0;
  };

  if (have_room) {
    out.room.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) out.room[k] = room[k] ? kSet : 0;
  }
  out.wall.assign(n, 0);
  out.dark_floor.assign(n, 0);
  out.dark_wall.assign(n, 0);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const std::int64_t tx = b.min_x + i, ty = b.min_y + j;
      const std::size_t k = static_cast<std::size_t>(j * w + i);
      // For the bottom row this reads the padding of the grid, so a wall continuing below the
      // bounds is still noticed.
      const bool wall_below = grid.wall(tx, ty - 1);
      if (!grid.wall(tx, ty)) {
        // A floor tile standing on a wall is left out: the wall's face rises into it, and
        // `darkness_rects` gives it just a strip if that wall is dark.
        if (enclosed[k] && grid.floor(tx, ty) && !wall_below) out.dark_floor[k] = kSet;
        continue;
      }
      // With walls at rows 4, 5 and 6 of one column, row 4 alone goes on to the rules that follow.
      if (wall_below) continue;  // only the lowest tile of a wall run counts below
      // Room mask: the walls around the room, its south wall left out.
      if (have_room && !(in_room(tx, ty + 1) && !in_room(tx, ty - 1)) &&
          (in_room(tx - 1, ty) || in_room(tx + 1, ty) || in_room(tx, ty - 1) || in_room(tx, ty + 1))) {
        // A wall with the room above but not below is its south wall and is skipped. One with the
        // room on both sides, such as a divider inside it, is kept.
        out.room[k] = kSet;
      }
      // Wall mask: the room tile just north of a south wall.
      if (is_enclosed(tx, ty + 1) && !is_enclosed(tx, ty - 1)) out.wall[index(tx, ty + 1)] = kSet;
      // Darkness wall: the wall whose face looks down into a room.
      if (grid.floor(tx, ty - 1) && is_enclosed(tx, ty - 1)) out.dark_wall[k] = kSet;
    }
  }
  return out;
}

bool update_room_masks(GameViewState& state, const WorldRect& view, double now) {
  RoomMaskState& s = state.room_masks;
  auto& world = state.world;
  const std::int64_t layer = state.connection.layer();
  if (state.environment.low_gpu_mode) {
    const auto before = s.revision;
    // The revision tells whether there was anything to drop, so repeated frames in this mode
    // report no change.
    forget_all(s);
    return s.revision != before;
  }
  if (!world.world_has_walls) return false;
  if (state.chunks.loaded_chunks.empty()) {
    const auto before = s.revision;
    forget_all(s);
    return s.revision != before;
  }
  const std::int64_t ptx = floor_tile(state.player.x), pty = floor_tile(state.player.y);
  // Even a dirty flag waits out the interval here; it stays set, so the request is delayed and not
  // lost. A new tile or layer passes at once.
  if (s.has_last && ptx == s.last_player_tx && pty == s.last_player_ty && layer == s.last_layer &&
      now - s.last_time < ROOM_MASK_MIN_INTERVAL_S) {
    return false;
  }
  const TileBounds bounds = room_mask_bounds(view, ptx, pty);
  const bool dirty =
      world.room_mask_dirty || !s.has_last || layer != s.last_layer || !bounds.inside(s.last_bounds);
  // Nothing is remembered on this path, so the interval still counts from the last full pass.
  if (!dirty) return false;
  const auto remember = [&] {
    s.has_last = true;
    s.last_bounds = bounds;
    s.last_player_tx = ptx;
    s.last_player_ty = pty;
    s.last_layer = layer;
    s.last_time = now;
    world.room_mask_dirty = false;
  };
  if (bounds.empty()) {
    forget_all(s);
    return true;
  }

  BuildingGrid grid(bounds);
  // Copy the building layers chunk by chunk over the bounds and their margin.
  const std::int64_t x0 = bounds.min_x - 1, x1 = bounds.min_x + bounds.width;
  const std::int64_t y0 = bounds.min_y - 1, y1 = bounds.min_y + bounds.height;
  // Division must round down: tile -1 belongs to chunk -1, while plain integer division would give
  // chunk 0.
  for (std::int64_t cy = floor_div(y0, CHUNK_SIZE); cy <= floor_div(y1, CHUNK_SIZE); ++cy) {
    for (std::int64_t cx = floor_div(x0, CHUNK_SIZE); cx <= floor_div(x1, CHUNK_SIZE); ++cx) {
      const auto it = state.chunks.loaded_chunks.find(ChunkKey{layer, cx, cy});
      // Tiles of a chunk that is not loaded keep their zero cells and so count as open ground
      // without floor.
      if (it == state.chunks.loaded_chunks.end()) continue;
      const ClientChunk& chunk = it->second;
      if (!chunk.has_wall_layer() && !chunk.has_floor_layer()) continue;
      for (int ly = 0; ly < CHUNK_SIZE; ++ly) {
        const std::int64_t ty = cy * CHUNK_SIZE + ly;
        if (ty < y0 || ty > y1) continue;
        for (int lx = 0; lx < CHUNK_SIZE; ++lx) {
          const std::int64_t tx = cx * CHUNK_SIZE + lx;
          if (tx < x0 || tx > x1) continue;
          const bool floor = chunk.floor_tile(lx, ly) != 0, wall = chunk.wall_tile(lx, ly) != 0;
          if (floor || wall) grid.set(tx, ty, floor, wall);
        }
      }
    }
  }
  RoomMasks masks = compute_room_masks(grid, ptx, pty);
  // Resets the bounds too. Otherwise a moving view over ground without walls would look like a
  // change on every pass.
  if (!masks.any()) masks = RoomMasks{};
  // Bounds count as part of the result: equal bytes over shifted bounds describe different tiles.
  const bool changed = masks.any() != s.masks.any() || masks.bounds != s.masks.bounds ||
                       masks.room != s.masks.room || masks.wall != s.masks.wall ||
                       masks.dark_floor != s.masks.dark_floor || masks.dark_wall != s.masks.dark_wall;
  if (changed) {
    s.masks = std::move(masks);
    ++s.revision;
    s.updated_at = now;
  }
  // Runs even when the masks came out equal; otherwise the dirty flag would stay set and force the
  // same work again.
  remember();
  return changed;
}

}  // namespace morevanth
