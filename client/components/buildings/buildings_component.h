// Built floors and walls, and the room masks derived from them.
//
// Floors: one static batch per chunk, rebuilt only when the chunk's floor
// layer changes, drawn opaque in DrawPass::kFloors. Walls: one list of y-sort
// entries per chunk, rebuilt only when its wall layer (or the top row of the
// chunk below it) changes, handed to the depth-sorted pass. Both cover the
// chunks touching the view widened by one chunk. Room masks: worked out on the
// CPU in update() into the view state (throttled), where the lighting uploads
// them and snow and the debug view read them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "client/components/buildings/building_art.h"
#include "client/components/component.h"
#include "client/gfx/sprite_batch.h"
#include "client/view/game_view_state.h"

namespace morevanth {

class BuildingsComponent final : public Component {
 public:
  explicit BuildingsComponent(std::filesystem::path assets_root) : assets_root_(std::move(assets_root)) {}

  void setup(FrameContext& frame) override;
  void update(FrameContext& frame) override;
  void collect_sorted(FrameContext& frame, std::vector<YSortEntry>& out) override;
  void draw(DrawPass pass, FrameContext& frame) override;

  BuildingArt& art() { return art_; }
  // How many chunk wall lists were built so far (tests watch rebuilds).
  std::size_t wall_builds() const { return wall_builds_; }

 private:
  struct ChunkCache {
    std::vector<std::int32_t> floor;  // the layers the sprites were built from
    std::vector<std::int32_t> wall;
    std::vector<std::int32_t> wall_below_row;  // top row of walls of the chunk below
    std::unique_ptr<gfx::SpriteBatch> floors;
    std::vector<YSortEntry> walls;
    bool floors_built = false;
    bool walls_built = false;
  };
  // The loaded chunks of the current layer touching the view widened by a chunk.
  void visible_chunks(const FrameContext& frame, std::vector<const ClientChunk*>& out);
  ChunkCache& cache_for(const ClientChunk& chunk, std::int64_t layer);
  void drop_unloaded(const GameViewState& state);

  std::filesystem::path assets_root_;
  BuildingArt art_;
  std::unordered_map<ChunkKey, ChunkCache, ChunkKeyHash> cache_;
  std::vector<const ClientChunk*> visible_;
  std::vector<std::int32_t> below_row_;
  std::size_t wall_builds_ = 0;
};

}  // namespace morevanth
