/*
 * Turns environment text into build limits and drains the front of the sprite queue under them. An
 * id leaves both the queue and its enqueued set before it is examined, so the two stay in step
 * even when it is skipped. A built id is recorded at once, which makes a later duplicate a skip.
 */
#include "client/view/resource_build_queue.h"

#include <algorithm>
#include <cmath>

#include "client/view/wire_checks.h"

namespace morevanth {

ResourceBuildLimits ResourceBuildLimits::from_environment(const EnvironmentLookup& env) {
  ResourceBuildLimits limits;
  if (const auto text = env("MOREVANTH_RESOURCE_BUILD_BUDGET_MS")) {
    const auto ms = parse_real_text(*text);
    if (ms && std::isfinite(*ms) && *ms > 0.0) limits.budget_ms = *ms;
  }
  if (const auto text = env("MOREVANTH_RESOURCES_PER_FRAME")) {
    std::optional<std::int64_t> n = parse_integer_text(*text);
    if (!n) {
      // "64.0" counts as its whole part.
      if (const auto r = parse_real_text(*text); r && std::isfinite(*r)) {
        // Clamped before the cast, since converting a double too large for the integer is
        // undefined. 1e300 ends up as 4096 below; 0.5 becomes 0 and keeps the default.
        n = static_cast<std::int64_t>(std::clamp(*r, -1.0e9, 1.0e9));
      }
    }
    if (n && *n > 0) limits.per_frame = static_cast<int>(std::min<std::int64_t>(*n, kMaxPerFrame));
  }
  return limits;
}

ResourceBuildReport build_queued_resource_sprites(ResourceSpriteState& sprites, const EntityTable& resources,
                                                  const ResourceBuildLimits& limits,
                                                  const std::function<double()>& clock_ms,
                                                  const ResourceArtCheck& has_art,
                                                  const ResourceSpriteBuild& build) {
  ResourceBuildReport report;
  const double started = clock_ms();
  // Skips use up time but not the count. A build that starts at 2.9 ms of a 3 ms budget still runs
  // to its end.
  while (!sprites.build_queue.empty() && report.built < limits.per_frame &&
         clock_ms() - started < limits.budget_ms) {
    const std::int64_t id = sprites.build_queue.front();
    sprites.build_queue.pop_front();
    sprites.build_enqueued.erase(id);
    const auto found = resources.find(id);
    if (sprites.resource_sprites.contains(id) || found == resources.end()) {
      ++report.skipped;
      continue;
    }
    const Map& entity = *found->second;
    const auto variant = int_field(entity, "variant_id");
    const std::string type = entity.get_str("resource_type");
    // The order matters: the variant is tested before it is read, and `build` runs only once art
    // is confirmed.
    if (!variant || !has_art(type, *variant) || !build(id, entity, type, *variant)) {
      ++report.skipped;
      continue;
    }
    sprites.resource_sprites.insert(id);
    ++report.built;
  }
  return report;
}

}  // namespace morevanth
