/*
 * Keeps per-chunk sprites for built floors and walls and refreshes the room masks. update() passes
 * the visible world rectangle to the mask code; collect_sorted() and draw() each gather the nearby
 * loaded chunks into the shared visible_ list, then rebuild a chunk's cached sprites only if its
 * saved tile layers differ. The pointers in visible_ refer into the loaded chunk map, so each pass
 * refills the list before reading it.
 */
#include "client/components/buildings/buildings_component.h"

#include <cmath>

#include "client/components/buildings/wall_sprites.h"
#include "client/view/game_view.h"
#include "client/view/room_masks.h"
#include "shared/console.h"
#include "shared/constants.h"
#include "shared/environment.h"

namespace morevanth {
namespace {

// Floor rather than truncation keeps negative coordinates right: pixel -1 belongs to chunk -1,
// where a plain cast would give chunk 0.
std::int64_t chunk_of(double px) {
  return static_cast<std::int64_t>(std::floor(px / CHUNK_PIXELS));
}

}  // namespace

void BuildingsComponent::setup(FrameContext& frame) {
  art_.load(assets_root_);
  if (switch_enabled(process_environment()("MOREVANTH_LOW_GPU"))) {
    frame.view.state().environment.low_gpu_mode = true;
    console_print("🐌 Low-end GPU mode enabled (MOREVANTH_LOW_GPU=1)");
  }
}

void BuildingsComponent::update(FrameContext& frame) {
  GameViewState& state = frame.view.state();
  // The lower bound keeps the divisions below finite for a zero or negative zoom. At zoom 2 an 800
  // px wide window shows 400 world px, so half_w is 200.
  const double zoom = std::max(0.001, state.chunks.camera_zoom);
  const double w = frame.window_width > 0 ? frame.window_width : 800;
  const double h = frame.window_height > 0 ? frame.window_height : 600;
  const double half_w = w / zoom / 2.0, half_h = h / zoom / 2.0;
  const WorldRect view{state.player.x - half_w, state.player.x + half_w, state.player.y - half_h,
                       state.player.y + half_h};
  update_room_masks(state, view, frame.now_s);
}

void BuildingsComponent::drop_unloaded(const GameViewState& state) {
  const auto& loaded = state.chunks.loaded_chunks;
  for (auto it = cache_.begin(); it != cache_.end();) {
    it = loaded.contains(it->first) ? std::next(it) : cache_.erase(it);
  }
}

void BuildingsComponent::visible_chunks(const FrameContext& frame, std::vector<const ClientChunk*>& out) {
  out.clear();
  const GameViewState& state = frame.view.state();
  const gfx::ViewRect v = frame.world_camera.view_rect();
  const double margin = CHUNK_PIXELS;
  const std::int64_t layer = state.connection.layer();
  const std::int64_t x0 = chunk_of(v.left - margin), x1 = chunk_of(v.right + margin - 1);
  const std::int64_t y0 = chunk_of(v.bottom - margin), y1 = chunk_of(v.top + margin - 1);
  // Up to 65 chunks per axis pass. Beyond that the list stays empty, as it was cleared above,
  // which bounds the nested loops.
  if (x1 - x0 > 64 || y1 - y0 > 64) return;  // a nonsensical view draws no buildings
  for (std::int64_t cx = x0; cx <= x1; ++cx) {
    for (std::int64_t cy = y0; cy <= y1; ++cy) {
      const auto it = state.chunks.loaded_chunks.find(ChunkKey{layer, cx, cy});
      if (it != state.chunks.loaded_chunks.end()) out.push_back(&it->second);
    }
  }
}

// A chunk seen for the first time gets an empty entry with both built flags false, which forces
// its first build. The layer is part of the key, so equal chunk coordinates on two layers do not
// share sprites.
BuildingsComponent::ChunkCache& BuildingsComponent::cache_for(const ClientChunk& chunk, std::int64_t layer) {
  return cache_[ChunkKey{layer, chunk.chunk_x(), chunk.chunk_y()}];
}

void BuildingsComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass != DrawPass::kFloors) return;
  const GameViewState& state = frame.view.state();
  // Pruning comes before the floor image test, so cached walls of unloaded chunks are dropped even
  // when there is no floor image; collect_sorted() does not prune.
  drop_unloaded(state);
  if (!art_.floor()) return;
  visible_chunks(frame, visible_);
  const std::int64_t layer = state.connection.layer();
  bool opaque = false;
  for (const ClientChunk* chunk : visible_) {
    if (!chunk->has_floor_layer()) continue;
    ChunkCache& c = cache_for(*chunk, layer);
    // The flag guarantees that c.floors exists before it is dereferenced below, whatever the tile
    // comparison says.
    if (!c.floors_built || c.floor != chunk->floor_tiles()) {
      if (!c.floors) c.floors = std::make_unique<gfx::SpriteBatch>();
      build_floor_batch(*chunk, *art_.floor(), *c.floors);
      c.floor = chunk->floor_tiles();
      c.floors_built = true;
    }
    if (c.floors->empty()) continue;
    if (!opaque) {
      frame.core.set_blend(gfx::BlendMode::kOpaque);  // the floor image has no transparency
      opaque = true;
    }
    frame.core.draw(*c.floors);
  }
  if (opaque) frame.core.set_blend(gfx::BlendMode::kAlpha);
}

void BuildingsComponent::collect_sorted(FrameContext& frame, std::vector<YSortEntry>& out) {
  const GameViewState& state = frame.view.state();
  if (!art_.wall_face()) return;
  visible_chunks(frame, visible_);
  const std::int64_t layer = state.connection.layer();
  for (const ClientChunk* chunk : visible_) {
    if (!chunk->has_wall_layer()) continue;
    const auto below_it =
        state.chunks.loaded_chunks.find(ChunkKey{layer, chunk->chunk_x(), chunk->chunk_y() - 1});
    const ClientChunk* below = below_it != state.chunks.loaded_chunks.end() ? &below_it->second : nullptr;
    // An absent chunk below counts as a row of zeros. If it loads later with walls in its top row,
    // the row differs from the saved one and this chunk's walls are rebuilt with the right
    // textures.
    below_row_.assign(CHUNK_SIZE, 0);
    if (below != nullptr) {
      for (int lx = 0; lx < CHUNK_SIZE; ++lx)
        below_row_[static_cast<std::size_t>(lx)] = below->wall_tile(lx, CHUNK_SIZE - 1);
    }
    ChunkCache& c = cache_for(*chunk, layer);
    if (!c.walls_built || c.wall != chunk->wall_tiles() || c.wall_below_row != below_row_) {
      c.walls.clear();
      build_wall_entries(*chunk, below, art_, c.walls);
      c.wall = chunk->wall_tiles();
      c.wall_below_row = below_row_;
      c.walls_built = true;
      ++wall_builds_;
    }
    out.insert(out.end(), c.walls.begin(), c.walls.end());
  }
}

}  // namespace morevanth
