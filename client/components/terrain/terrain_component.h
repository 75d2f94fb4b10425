// The ground: every loaded chunk is drawn once, tile by tile from the biome's
// terrain atlas, into a 512 x 512 picture of its own, within the per-frame
// build budget; the ground pass then draws the visible chunk pictures as opaque
// quads, a dozen or so per frame instead of thousands of tiles.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "client/components/component.h"
#include "client/components/terrain/terrain_atlas.h"
#include "client/components/terrain/terrain_composer.h"
#include "client/gfx/render_target.h"
#include "client/gfx/sprite_batch.h"
#include "client/view/chunk_build_scheduler.h"

namespace morevanth {

class TerrainComponent final : public Component, private ChunkTileSink {
 public:
  // `runtime_root` holds assets/biomes; `clock` answers monotonic seconds (the
  // steady clock when empty); `settings` come from the environment when absent.
  explicit TerrainComponent(std::filesystem::path runtime_root, std::function<double()> clock = {},
                            std::optional<ChunkBuildSettings> settings = std::nullopt);
  ~TerrainComponent() override;

  // Composes every terrain picture of a biome assets id into the atlas and
  // starts the warm-up and the start-up boost (the view asks on the welcome and
  // on every layer change).
  void preload_biome_terrain(const std::string& assets_id);
  // Gives a chunk's picture back (to the pool while it has room).
  void release_chunk_batch(const ChunkKey& key);

  void setup(FrameContext& frame) override;
  void update(FrameContext& frame) override;
  void draw(DrawPass pass, FrameContext& frame) override;
  void shutdown() override;

  // Observers for tests and counters.
  std::size_t chunk_pictures() const { return pictures_.size(); }
  std::size_t pooled_pictures() const { return pool_.size(); }
  std::size_t pool_capacity() const;
  const TerrainAtlas& atlas() const { return atlas_; }
  std::size_t transition_count() const;
  std::size_t variant_count() const;
  const ChunkBuildReport& last_build() const { return last_build_; }
  // How long chunks waited between arriving and being drawn, and the longest
  // frame while any was waiting (for the benchmark's terrain line).
  struct ArrivalStats {
    std::size_t chunks = 0;
    double median_ms = 0.0, max_ms = 0.0, longest_frame_ms = 0.0;
  };
  ArrivalStats arrival_stats() const;
  // The finished picture of a chunk, or null.
  gfx::RenderTarget* picture(const ChunkKey& key);

 private:
  struct Picture {
    std::unique_ptr<gfx::RenderTarget> target;
    bool finished = false;
  };

  void begin_chunk(const ChunkKey& key) override;
  void build_tile(const ChunkKey& key, const ClientChunk& chunk, int index) override;
  void finish_chunk(const ChunkKey& key) override;
  // Draws the queued tile quads into the picture being built.
  void flush_tiles();
  std::optional<int> transition_slot(const TerrainTuple& tuple);
  bool rotation_enabled(std::int32_t terrain_id);
  void draw_ground(FrameContext& frame);

  std::filesystem::path runtime_root_;
  std::function<double()> clock_;
  ChunkBuildSettings settings_;
  GameView* view_ = nullptr;
  gfx::RenderCore* core_ = nullptr;

  TerrainComposer composer_;
  TerrainAtlas atlas_;
  std::int64_t world_seed_ = 0;
  std::map<TerrainTuple, std::optional<int>> transition_slots_;
  std::map<TerrainTuple, std::vector<int>> variant_slots_;
  std::map<std::int32_t, bool> rotation_enabled_;

  std::unordered_map<ChunkKey, Picture, ChunkKeyHash> pictures_;
  std::vector<std::unique_ptr<gfx::RenderTarget>> pool_;
  // The picture being drawn this frame and its queued tiles.
  std::optional<ChunkKey> building_;
  bool building_needs_clear_ = false;
  gfx::SpriteBatch tile_quads_;
  ChunkBuildReport last_build_;
  std::unordered_map<ChunkKey, double, ChunkKeyHash> arrived_at_;
  std::vector<double> arrival_to_drawn_s_;
  double longest_building_frame_s_ = 0.0;

  // The merged ground: one quad per visible chunk picture, rebuilt only when the
  // visible (key, picture) sequence changes.
  std::vector<std::pair<ChunkKey, std::uint32_t>> ground_sequence_, ground_scratch_;
  gfx::SpriteBatch ground_batch_;
};

}  // namespace morevanth
