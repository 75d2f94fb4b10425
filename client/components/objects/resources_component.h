// Resource nodes on screen: trees, rocks, scrap piles, crystals and ores.
//
// The biome's art is read when the view asks for it (welcome, layer or biome
// change): the images go onto the world sprite atlas and their size, horizon
// and alpha into the view's resource art table. Sprites are made from the
// view's build queue within a per-frame budget; a resource without one yet
// (or without art) is a square in its type's colour. Sprites join the
// depth-sorted pass keyed by their horizon line; a struck resource shakes;
// a damaged one has a health bar, all bars one shape list rebuilt only when
// a bar changes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/components/assets/asset_manager.h"
#include "client/components/component.h"
#include "client/gfx/shape_batch.h"
#include "client/services/log_sink.h"
#include "client/view/resource_build_queue.h"
#include "client/view/world_markers.h"

namespace morevanth {

class ResourcesComponent final : public Component {
 public:
  static constexpr double kNodeMargin = 1000.0;   // positions and squares
  static constexpr double kBarMargin = 4 * 32.0;  // health bars
  static constexpr double kLocalIntentWindowS = 0.25;

  explicit ResourcesComponent(
      AssetManager& assets, LogSink log = console_log_sink(),
      ResourceBuildLimits limits = ResourceBuildLimits::from_environment(process_environment()));

  void setup(FrameContext& frame) override;
  void update(FrameContext& frame) override;
  void collect_sorted(FrameContext& frame, std::vector<YSortEntry>& out) override;
  void draw(DrawPass pass, FrameContext& frame) override;

  // What the game view asks for.
  void load_biome_resources(const std::string& assets_id);
  bool has_resource_texture(const std::string& resource_type, std::int64_t variant_id) const;
  void remove_resource_sprite(std::int64_t resource_id);

  // The size of a resource's sprite, when it has one (effects and labels).
  std::optional<std::pair<float, float>> sprite_size(std::int64_t resource_id) const;
  // The size of the picture of (type, variant), when the biome has one.
  std::optional<std::pair<float, float>> art_size(const std::string& resource_type,
                                                  std::int64_t variant_id) const;
  std::size_t sprite_count() const { return sprites_.size(); }
  std::size_t health_bar_builds() const { return bar_builds_; }

 private:
  struct Art {
    gfx::TextureRegion region;
    float width = 0.0F;
    float height = 0.0F;
    std::optional<double> horizon_y;
  };
  struct Sprite {
    const Art* art = nullptr;
    std::string type;
    double x = 0.0, y = 0.0;  // where it stands
    double key = 0.0;         // depth key
    float draw_x = 0.0F, draw_y = 0.0F;
    bool in_range = false;  // inside the node margin this frame
  };

  const Art* find_art(const std::string& type, std::int64_t variant) const;
  bool build_sprite(std::int64_t id, const Map& entity, const std::string& type, std::int64_t variant);
  void place_nodes(FrameContext& frame);
  void draw_health_bars(FrameContext& frame);
  Offset shake_of(std::int64_t id, const Map& entity, double now) const;

  AssetManager& assets_;
  LogSink log_;
  ResourceBuildLimits limits_;
  GameView* view_ = nullptr;
  std::optional<std::string> pending_assets_id_;

  std::map<std::pair<std::string, std::int64_t>, Art> art_;
  std::unordered_map<std::int64_t, Sprite> sprites_;
  gfx::TextureRegion white_;
  gfx::ShapeBatch squares_;
  gfx::ShapeBatch bars_;
  std::vector<HealthBarKey> bar_key_;
  struct BarItem {
    HealthBarKey key;
    HealthBar bar;
  };
  std::vector<BarItem> bar_scratch_;
  std::size_t bar_builds_ = 0;
};

}  // namespace morevanth
