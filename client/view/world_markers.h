// The rules behind what stands on the terrain besides buildings and
// characters: which picture a drill hole shows and how full its progress bar
// is, how a struck resource shakes, the square a resource is drawn as before
// its sprite exists, and its health bar. No drawing here; the object
// components turn these answers into batches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/value.h"

namespace morevanth {

// ---- Drill holes. ----

enum class HoleState { kDigging, kOpen, kBlocked };

struct HoleLook {
  HoleState state = HoleState::kDigging;
  double progress = 0.0;  // 0 to 1
  int frame = 1;          // 1 to 8
  std::string file;       // in assets/sprites/drill_hole
};

// A hole's state from its snapshot: `trough` absent (or nil) while digging,
// true when it ends open with a ladder, false when it ended blocked. The
// progress is `dig_progress`, or derived from `frame` for a sender that only
// gives the frame. `current_layer` stands in for a hole without `layer_id`.
HoleLook hole_look(const Map& hole, std::int64_t current_layer);

struct Rect {
  double x = 0.0, y = 0.0, w = 0.0, h = 0.0;  // bottom-left corner, y up
};

// The dig-progress bar above a hole picture of tex_w x tex_h centred on (x, y):
// the whole bar and its filled part from the left.
struct ProgressBar {
  Rect back;
  Rect fill;
};
ProgressBar hole_progress_bar(double x, double y, double tex_w, double tex_h, double progress);

// ---- Resources. ----

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour of the square drawn for a resource whose sprite does not exist yet.
Rgb resource_fallback_color(std::string_view resource_type);
inline constexpr double kResourceFallbackSize = 0.8 * 32.0;

// The item a resource gives, for its hover label; empty for an unknown type.
std::string_view resource_item_id(std::string_view resource_type);

// The shake of a resource being struck, from the moment of the hit that set
// it going. Whoever strikes it, it trembles for a short while after each hit;
// another player's hits shake it less.
struct ShakeInput {
  std::int64_t resource_id = 0;
  double harvest_progress = 0.0;
  double now_s = 0.0;
  // Seconds since the hit, already less the delay before the shake shows.
  double since_hit_s = 0.0;
  bool by_local_player = true;
};
struct ShakeSettings {
  double duration_s = 0.14;
  double amplitude = 0.75;
  double frequency = 78.0;
};
struct Offset {
  double x = 0.0, y = 0.0;
};
Offset resource_shake(const ShakeInput& in, const ShakeSettings& settings = {});

// A health bar over a resource centred at (x, y): absent at full health (or
// with a nonsensical maximum). With a sprite of sprite_w x sprite_h the bar
// spans 0.8 of its width just above it; without one it sits over the square.
struct HealthBar {
  Rect back;
  double fill_w = 0.0;  // 0 when too thin to draw
};
std::optional<HealthBar> resource_health_bar(double x, double y, double health, double max_health,
                                             std::optional<double> sprite_w, std::optional<double> sprite_h);

// What the health-bar shapes were built from: they are rebuilt only when this
// sequence changes (bars that merely exist again in the same place are free).
struct HealthBarKey {
  std::int64_t id = 0;
  std::int64_t percent = 0;
  std::int64_t x = 0;
  std::int64_t y10 = 0;
  std::int64_t w10 = 0;
  friend bool operator==(const HealthBarKey&, const HealthBarKey&) = default;
};
HealthBarKey health_bar_key(std::int64_t id, double x, const HealthBar& bar, double health,
                            double max_health);

}  // namespace morevanth
