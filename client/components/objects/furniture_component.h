// Placed furniture on screen: chests, smelters (lit while smelting), solar
// panels, batteries and workbenches, each in its facing, in the depth-sorted
// pass with its bottom edge as depth key. A sprite is chosen again only when
// the furniture turns or a smelter starts or stops; otherwise it only follows
// the entity.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/components/component.h"
#include "client/components/objects/furniture_art.h"

namespace morevanth {

class FurnitureComponent final : public Component {
 public:
  explicit FurnitureComponent(AssetManager& assets, LogSink log = console_log_sink())
      : art_(assets, std::move(log)) {}

  void update(FrameContext& frame) override;
  void collect_sorted(FrameContext& frame, std::vector<YSortEntry>& out) override;

  struct Sprite {
    gfx::TextureRegion region;
    std::string direction;
    bool smelting = false;
    float x = 0.0F, y = 0.0F;  // centre, lifted by the configuration's offset
    float width = 0.0F, height = 0.0F;
  };
  // The sprite of a furniture entity (labels, tests); null without one.
  const Sprite* sprite(std::int64_t entity_id) const;

 private:
  FurnitureArtCache art_;
  std::unordered_map<std::int64_t, Sprite> sprites_;
};

}  // namespace morevanth
