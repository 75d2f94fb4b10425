// The minimap: the terrain around the player as the client knows it, built on
// the CPU into an RGBA picture (only loaded chunks show; blocked terrain in
// colour), the rule for when to rebuild it, and the panel's layout and clicks.
// No drawing here: the minimap component uploads the picture into one texture
// per size and draws the panel.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/view/client_chunk.h"
#include "client/view/game_view_state.h"

namespace morevanth {

struct MiniMapConfig {
  int size_px = 196;
  int margin_px = 16;
  int padding_px = 8;
  int radius_tiles = 24;
  int tile_px = 4;
};

inline constexpr MiniMapConfig MINIMAP_NORMAL{196, 16, 8, 24, 4};
// Twice the normal tile size, kept within 6..12.
inline constexpr MiniMapConfig MINIMAP_EXPANDED{520, 16, 10, 24, 8};

// Panel rectangle in window pixels, origin bottom-left.
struct MiniMapRect {
  int left = 0;
  int bottom = 0;
  int width = 0;
  int height = 0;
  bool contains(double x, double y) const {
    return x >= left && x <= left + width && y >= bottom && y <= bottom + height;
  }
};

struct MiniMapPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top (north) first
  std::int64_t layer = 0;
  std::int64_t center_x = 0;  // tile
  std::int64_t center_y = 0;
};

using LoadedChunks = std::unordered_map<ChunkKey, ClientChunk, ChunkKeyHash>;

// Builds the picture of the (2r+1)^2 tiles around (center_x, center_y) on
// `layer` into `out`, reusing its buffer. North is up, columns run west to east;
// unloaded tiles are class 0, surface tiles with a corner of terrain 0 (water)
// and underground tiles of terrain 1 (rock) are blocked.
void build_minimap_picture(const LoadedChunks& chunks, std::int64_t layer, std::int64_t center_x,
                           std::int64_t center_y, const MiniMapConfig& config, bool toxic_water,
                           MiniMapPicture& out);

class MiniMapModel {
 public:
  const MiniMapConfig& config() const { return expanded_ ? MINIMAP_EXPANDED : MINIMAP_NORMAL; }
  // Follows the view's flag (`PanelState::minimap_expanded`), which the keys
  // and clicks change.
  bool expanded() const { return expanded_; }

  // Once per frame call (the expanded flag is taken from the state first): every sixth call compares the
  // player's tile, the layer and the loaded-chunk count with the last picture's and rebuilds on a difference.
  // True when the picture was rebuilt.
  bool update(const GameViewState& state);
  const MiniMapPicture& picture() const { return picture_; }
  bool has_picture() const { return built_; }

  // The panel: top-right corner 16 px from the edges, or centred when expanded.
  MiniMapRect panel_rect(int window_width, int window_height) const;
  // A mouse press at (x, y) (window pixels, origin bottom-left): true when the
  // map used it. Left button only; expanded, any click collapses; normal, a
  // click on the panel expands. The view's panel flag follows.
  bool on_mouse_press(double x, double y, int button, int window_width, int window_height,
                      PanelState& panels);

 private:
  void set_expanded(bool expanded);

  bool expanded_ = false;
  bool built_ = false;
  bool force_ = true;
  std::uint64_t calls_ = 0;
  std::int64_t last_cx_ = 0, last_cy_ = 0, last_layer_ = 0;
  std::size_t last_chunk_count_ = 0;
  MiniMapPicture picture_;
};

}  // namespace morevanth
