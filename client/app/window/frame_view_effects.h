// The game view's reactions as far as this window carries them out so far: the
// time spent on each server message goes to the performance monitor. Sounds,
// sprites and panels keep the do-nothing defaults until their components exist.
#pragma once

#include "client/components/terrain/terrain_component.h"
#include "client/services/performance_monitor.h"
#include "client/view/view_effects.h"

namespace morevanth {

class FrameViewEffects final : public ViewEffects {
 public:
  explicit FrameViewEffects(PerformanceMonitor& monitor) : monitor_(monitor) {}
  void record_network(std::string_view /*type*/, double seconds) override {
    monitor_.record_network(seconds);
  }

  void set_terrain(TerrainComponent* terrain) { terrain_ = terrain; }
  void preload_biome_terrain(const std::string& assets_id) override {
    if (terrain_ != nullptr) terrain_->preload_biome_terrain(assets_id);
  }
  void release_chunk_batch(const ChunkKey& key) override {
    if (terrain_ != nullptr) terrain_->release_chunk_batch(key);
  }

 private:
  PerformanceMonitor& monitor_;
  TerrainComponent* terrain_ = nullptr;
};

}  // namespace morevanth
