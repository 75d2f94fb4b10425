/*
 * Classifies the tiles around the player from the loaded chunks, paints them into an RGBA buffer
 * and keeps the panel's expanded state in step with the view's flag. The frame call checks on
 * every sixth call whether the picture still fits the player's tile, layer and chunk count, while
 * a change of size forces a rebuild at once. Mouse presses change the same expanded flag and write
 * it back to the panels.
 */
#include "client/view/minimap_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "shared/constants.h"

namespace morevanth {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba TRANSPARENT{0, 0, 0, 0};
constexpr Rgba WATER_BLUE{75, 160, 235, 255};
constexpr Rgba TOXIC_GREEN{95, 235, 135, 255};
constexpr Rgba CAVE_UNKNOWN{30, 30, 36, 255};
constexpr Rgba CAVE_FLOOR{85, 85, 95, 255};
constexpr Rgba CAVE_ROCK{45, 45, 52, 255};
constexpr int UPDATE_EVERY_CALLS = 6;

// Rounds towards negative infinity, where C++ division rounds towards zero. With a divisor of 16,
// tile -1 gives quotient 0 and remainder -1, so q drops to chunk -1 instead of sharing chunk 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// 0 not loaded, 1 passable, 2 blocked.
int tile_class(const LoadedChunks& chunks, std::int64_t layer, std::int64_t tx, std::int64_t ty) {
  const auto it = chunks.find(ChunkKey{layer, floor_div(tx, CHUNK_SIZE), floor_div(ty, CHUNK_SIZE)});
  if (it == chunks.end()) return 0;
  // The floored chunk origin keeps the local index within 0..CHUNK_SIZE-1 for negative tiles too.
  const int lx = static_cast<int>(tx - floor_div(tx, CHUNK_SIZE) * CHUNK_SIZE);
  const int ly = static_cast<int>(ty - floor_div(ty, CHUNK_SIZE) * CHUNK_SIZE);
  if (layer == 0) {
    const std::int32_t* c = it->second.corners_fast(lx, ly);
    return (c[0] == 0 || c[1] == 0 || c[2] == 0 || c[3] == 0) ? 2 : 1;
  }
  return it->second.tile_fast(lx, ly) == 1 ? 2 : 1;
}

// NaN and infinities map to tile 0. The clamp keeps the cast to an integer within range, since
// converting an out-of-range double is undefined.
std::int64_t tile_of(double px) {
  if (!std::isfinite(px)) return 0;
  return static_cast<std::int64_t>(std::floor(std::clamp(px, -1e12, 1e12) / TILE_SIZE));
}

}  // namespace

void build_minimap_picture(const LoadedChunks& chunks, std::int64_t layer, std::int64_t center_x,
                           std::int64_t center_y, const MiniMapConfig& config, bool toxic_water,
                           MiniMapPicture& out) {
  const int r = config.radius_tiles;
  const int p = config.tile_px;
  // The player's tile sits in the middle: radius 24 gives 49 tiles a side, so 196 px at 4 px per
  // tile and 392 px at 8.
  const int side = 2 * r + 1;
  out.width = side * p;
  out.height = side * p;
  out.layer = layer;
  out.center_x = center_x;
  out.center_y = center_y;
  out.rgba.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);

  // Indexed by the result of tile_class, so the order must stay not loaded, passable, blocked.
  const std::array<Rgba, 3> colours =
      layer == 0 ? std::array<Rgba, 3>{TRANSPARENT, TRANSPARENT, toxic_water ? TOXIC_GREEN : WATER_BLUE}
                 : std::array<Rgba, 3>{CAVE_UNKNOWN, CAVE_FLOOR, CAVE_ROCK};
  // A transparent first and last row and column per tile leave a grid of gaps.
  const int inset = p >= 3 ? 1 : 0;
  for (int j = -r; j <= r; ++j) {
    const int row = r - j;  // north up
    for (int i = -r; i <= r; ++i) {
      const int col = i + r;
      const Rgba colour =
          colours[static_cast<std::size_t>(tile_class(chunks, layer, center_x + i, center_y + j))];
      // The buffer was zeroed above, so transparent tiles need no writing.
      if (colour[3] == 0) continue;
      // At 4 px per tile the inset is 1, so tile row 0 paints picture rows 1 and 2.
      for (int y = row * p + inset; y < (row + 1) * p - inset; ++y) {
        std::uint8_t* px = &out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                                      static_cast<std::size_t>(col * p + inset)) *
                                     4];
        for (int x = inset; x < p - inset; ++x, px += 4) std::copy(colour.begin(), colour.end(), px);
      }
    }
  }
}

void MiniMapModel::set_expanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  force_ = true;  // the picture's size changes with the view
}

bool MiniMapModel::update(const GameViewState& state) {
  set_expanded(state.panels.minimap_expanded);
  ++calls_;
  // A forced rebuild skips the wait; force_ starts true, so the first call builds a picture.
  if (calls_ % UPDATE_EVERY_CALLS != 0 && !force_) return false;
  const std::int64_t cx = tile_of(state.player.x);
  const std::int64_t cy = tile_of(state.player.y);
  const std::int64_t layer = state.connection.layer();
  const std::size_t count = state.chunks.loaded_chunks.size();
  if (built_ && !force_ && cx == last_cx_ && cy == last_cy_ && layer == last_layer_ &&
      count == last_chunk_count_) {
    return false;
  }
  const bool toxic = state.connection.biome_id && *state.connection.biome_id == "toxic_wasteland";
  build_minimap_picture(state.chunks.loaded_chunks, layer, cx, cy, config(), toxic, picture_);
  last_cx_ = cx;
  last_cy_ = cy;
  last_layer_ = layer;
  last_chunk_count_ = count;
  built_ = true;
  force_ = false;
  return true;
}

// The origin is bottom-left, so the top-right corner needs both sizes subtracted: a 1280x720
// window puts the normal panel at left 1068, bottom 508. A size of zero or less falls back to the
// default screen size.
MiniMapRect MiniMapModel::panel_rect(int window_width, int window_height) const {
  const int w = window_width > 0 ? window_width : SCREEN_WIDTH;
  const int h = window_height > 0 ? window_height : SCREEN_HEIGHT;
  const MiniMapConfig& c = config();
  if (expanded_) return MiniMapRect{(w - c.size_px) / 2, (h - c.size_px) / 2, c.size_px, c.size_px};
  return MiniMapRect{w - c.size_px - c.margin_px, h - c.size_px - c.margin_px, c.size_px, c.size_px};
}

bool MiniMapModel::on_mouse_press(double x, double y, int button, int window_width, int window_height,
                                  PanelState& panels) {
  // The keys may have changed the flag since the last update, so it is read before the click is
  // judged.
  set_expanded(panels.minimap_expanded);
  if (button != 1) return false;
  if (expanded_) {
    set_expanded(false);
  } else if (panel_rect(window_width, window_height).contains(x, y)) {
    set_expanded(true);
  } else {
    return false;
  }
  // Without this write-back the next update would take the old flag and undo the click.
  panels.minimap_expanded = expanded_;
  return true;
}

}  // namespace morevanth
