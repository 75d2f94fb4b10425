// Resource sprites are made a few at a time: the view queues every resource
// that has art and no sprite yet, and each frame takes from the front of that
// queue within a time budget and a count cap, so a snapshot that brings
// hundreds of resources spreads the atlas placement and quad building over
// frames instead of stalling one.
#pragma once

#include <cstdint>
#include <functional>

#include "client/view/game_view_state.h"
#include "shared/environment.h"

namespace morevanth {

struct ResourceBuildLimits {
  static constexpr double kDefaultBudgetMs = 3.0;
  static constexpr int kDefaultPerFrame = 128;
  static constexpr int kMaxPerFrame = 4096;

  double budget_ms = kDefaultBudgetMs;  // MOREVANTH_RESOURCE_BUILD_BUDGET_MS
  int per_frame = kDefaultPerFrame;     // MOREVANTH_RESOURCES_PER_FRAME

  // Unreadable, non-finite or non-positive values keep the defaults; the count
  // is capped.
  static ResourceBuildLimits from_environment(const EnvironmentLookup& env);
};

// What the frame's building did.
struct ResourceBuildReport {
  int built = 0;
  int skipped = 0;  // taken from the queue but not built (gone, no variant, no art, already built)
};

// Builds queued resource sprites: `has_art` answers whether (type, variant)
// has a picture; `build` makes the sprite of a resource entity (its id, type,
// variant) and answers whether it did. `clock` gives milliseconds and is read
// before each sprite. Built ids join `sprites.resource_sprites`.
using ResourceArtCheck = std::function<bool(const std::string& type, std::int64_t variant)>;
using ResourceSpriteBuild =
    std::function<bool(std::int64_t id, const Map& entity, const std::string& type, std::int64_t variant)>;
ResourceBuildReport build_queued_resource_sprites(ResourceSpriteState& sprites, const EntityTable& resources,
                                                  const ResourceBuildLimits& limits,
                                                  const std::function<double()>& clock_ms,
                                                  const ResourceArtCheck& has_art,
                                                  const ResourceSpriteBuild& build);

}  // namespace morevanth
