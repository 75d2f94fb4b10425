/*
 * Keeps one positioned sprite per placed furniture entity and hands them to the depth-sorted pass.
 * update brings the sprites in line with the entity table, and collect_sorted only copies what it
 * finds stored, so update has to run first in a frame.
 */
#include "client/components/objects/furniture_component.h"

#include "client/components/ysort/sort_keys.h"
#include "client/view/game_view.h"
#include "client/view/wire_checks.h"

namespace morevanth {

// The pointer stays good until the entry is erased, which update may do.
const FurnitureComponent::Sprite* FurnitureComponent::sprite(std::int64_t entity_id) const {
  const auto it = sprites_.find(entity_id);
  return it == sprites_.end() ? nullptr : &it->second;
}

void FurnitureComponent::update(FrameContext& frame) {
  const EntityTable& furniture = frame.view.state().world.furniture_entities;
  // Vanished entities go first, since the loop below visits only those still in the table.
  std::erase_if(sprites_, [&](const auto& entry) { return !furniture.contains(entry.first); });
  for (const auto& [id, entity] : furniture) {
    const auto pos = sane_position(*entity, "x", "y");
    const std::string furniture_id = entity->get_str("furniture_id");
    // A bad position skips the art lookup as well, and past the null test pos is known to be set.
    const FurnitureArt* art = pos ? art_.find(furniture_id) : nullptr;
    if (art == nullptr) {
      sprites_.erase(id);
      continue;
    }
    const std::string direction = entity->get_str("direction", "S");
    const bool smelting = furniture_id == "furniture_smelter" && entity->get_bool("smelting", false);
    const float x = static_cast<float>(pos->first);
    const float y = static_cast<float>(pos->second + art->config.offset_y);
    auto existing = sprites_.find(id);
    if (existing == sprites_.end() || existing->second.direction != direction ||
        existing->second.smelting != smelting) {
      const auto& images = smelting ? art->lit : art->images;
      const auto image = images.find(direction);
      // The old direction and smelting flag stay stored, so the lookup is repeated on each update
      // until a picture matches.
      if (image == images.end()) {
        if (existing == sprites_.end()) continue;  // no picture for that facing: it keeps what it had
      } else {
        Sprite s;
        s.region = image->second.region;
        s.direction = direction;
        s.smelting = smelting;
        s.width = static_cast<float>(s.region.width * art->config.scale);
        s.height = static_cast<float>(s.region.height * art->config.scale);
        existing = sprites_.insert_or_assign(id, s).first;
      }
    }
    // Position is refreshed even when the picture is kept. An entity at y 200 with an offset_y of
    // -12 is centred at 188.
    existing->second.x = x;
    existing->second.y = y;
  }
}

void FurnitureComponent::collect_sorted(FrameContext& /*frame*/, std::vector<YSortEntry>& out) {
  for (const auto& [id, s] : sprites_) {
    YSortEntry e;
    e.key = ysort::furniture_key(s.y, s.height);
    e.tier = SortTier::kFurniture;
    e.identity = static_cast<std::uint64_t>(id);
    e.region = s.region;
    e.center_x = s.x;
    e.center_y = s.y;
    e.width = s.width;
    e.height = s.height;
    out.push_back(e);
  }
}

}  // namespace morevanth
