// The pictures of placed furniture: per furniture item its configuration
// (which facings it has, how far its picture is lifted, its scale) and one
// image per facing, plus the lit images of a working smelter. The images go
// onto the world sprite atlas; everything is read once per furniture id and
// kept, a furniture without art included.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/components/assets/asset_manager.h"
#include "client/services/log_sink.h"
#include "client/view/furniture_config.h"

namespace morevanth {

// The art folder name of a furniture item; empty when it has none. The
// workbench has pictures although it does not block movement.
std::string_view furniture_image_asset(std::string_view furniture_id);

struct FurnitureArt {
  FurnitureConfig config;
  std::map<std::string, AtlasSprite> images;  // by facing
  std::map<std::string, AtlasSprite> lit;     // by facing, where a lit image exists
};

class FurnitureArtCache {
 public:
  explicit FurnitureArtCache(AssetManager& assets, LogSink log = console_log_sink())
      : assets_(assets), log_(std::move(log)) {}

  // The art of a furniture item, loaded on first use; null without any.
  const FurnitureArt* find(std::string_view furniture_id);

 private:
  AssetManager& assets_;
  LogSink log_;
  std::map<std::string, std::optional<FurnitureArt>, std::less<>> loaded_;
};

}  // namespace morevanth
