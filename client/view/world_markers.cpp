/*
 * Computes how drill holes and resources look as plain values: file names, frames, colours,
 * offsets and rectangles with y growing upward. The functions share constants but no mutable
 * state, so they can be called in any order. The one chain is the health bar, whose rectangle from
 * resource_health_bar goes into health_bar_key to be reduced to integers that compare exactly.
 */
#include "client/view/world_markers.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "client/view/wire_checks.h"

namespace morevanth {
namespace {

// The steps between frame 1 at progress 0 and the last frame at progress 1, so frame numbers run
// up to kDigFrames + 1.
constexpr int kDigFrames = 7;
// Absorbs rounding when a frame is turned into progress and back: a product just under a whole
// number would otherwise floor to the frame before.
constexpr double kFrameEpsilon = 0.000001;
constexpr double kBarMaxWidth = 46.0;
constexpr double kBarWidthShare = 0.75;
constexpr double kBarHeight = 5.0;
constexpr double kBarGap = 6.0;

constexpr double kHealthBarHeight = 4.0;
constexpr double kHealthBarGap = 5.0;
constexpr double kHealthBarShare = 0.8;
constexpr double kOtherPlayerShake = 0.85;

// A whole number of a finite double, kept within what an int64 holds.
std::int64_t whole(double v) {
  // Casting NaN, an infinity or a value beyond the int64 range is undefined behaviour, so the
  // first two become 0 and the rest is clamped.
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int64_t>(std::clamp(std::floor(v), -9.0e18, 9.0e18));
}

}  // namespace

HoleLook hole_look(const Map& hole, std::int64_t current_layer) {
  HoleLook look;
  const Value* trough = hole.find("trough");
  // A trough that is not a bool leaves the state at kDigging, like a missing one.
  if (trough != nullptr && trough->is_bool()) {
    look.state = *trough->as_bool() ? HoleState::kOpen : HoleState::kBlocked;
  }
  if (const auto p = finite_number(hole, "dig_progress")) {
    look.progress = std::clamp(*p, 0.0, 1.0);
  } else {
    // The inverse of the frame formula below: frame 4 gives 3 / 7 = 0.43, and 7 times that floors
    // to 3, which is frame 4 again. A missing frame counts as frame 1, progress 0.
    const double frame = finite_number(hole, "frame").value_or(1.0);
    look.progress = std::clamp((frame - 1.0) / kDigFrames, 0.0, 1.0);
  }
  // A finished hole is shown full whatever progress the snapshot still carries.
  if (look.state != HoleState::kDigging) {
    look.frame = kDigFrames + 1;
    look.progress = 1.0;
    const std::int64_t layer = int_field(hole, "layer_id").value_or(current_layer);
    if (look.state == HoleState::kBlocked) {
      look.file = "drill_hole_failed_blocked.png";
    } else {
      look.file = layer == 1 ? "drill_hole_ground_ladder.png" : "drill_hole_success_ladder.png";
    }
    return look;
  }
  // Progress 0.5 gives 1 + floor(3.5) = 4, and progress 1.0 gives 8.
  look.frame = std::clamp(1 + static_cast<int>(std::floor(kDigFrames * look.progress + kFrameEpsilon)), 1,
                          kDigFrames + 1);
  look.file = fmt::format("drill_hole_{:02d}.png", look.frame);
  return look;
}

ProgressBar hole_progress_bar(double x, double y, double tex_w, double tex_h, double progress) {
  // A picture 40 wide gets a bar of 30; one 64 wide would get 48 and is held at 46.
  const double w = std::min(kBarMaxWidth, kBarWidthShare * tex_w);
  const double bottom = y + tex_h / 2.0 + kBarGap;
  ProgressBar bar;
  bar.back = {x - w / 2.0, bottom, w, kBarHeight};
  bar.fill = {x - w / 2.0, bottom, w * std::clamp(progress, 0.0, 1.0), kBarHeight};
  return bar;
}

Rgb resource_fallback_color(std::string_view type) {
  if (type == "tree") return {45, 80, 22};
  if (type == "rock") return {90, 90, 90};
  if (type == "scrap_pile") return {139, 115, 85};
  if (type == "iron_ore") return {74, 78, 105};
  if (type == "copper_ore") return {184, 115, 51};
  if (type == "toxic_crystal") return {127, 255, 0};
  if (type == "ice_crystal") return {135, 206, 235};
  if (type == "coal_ore") return {26, 26, 26};
  return {102, 102, 102};
}

// Must be a table, since the item name does not always follow from the type: iron_ore gives
// resource_metal.
std::string_view resource_item_id(std::string_view type) {
  if (type == "tree") return "resource_wood";
  if (type == "rock") return "resource_stone";
  if (type == "scrap_pile") return "resource_scrap_pile";
  if (type == "iron_ore") return "resource_metal";
  if (type == "copper_ore") return "resource_copper";
  if (type == "toxic_crystal") return "resource_toxic_crystal";
  if (type == "ice_crystal") return "resource_ice_crystal";
  if (type == "coal_ore") return "resource_coal";
  return {};
}

Offset resource_shake(const ShakeInput& in, const ShakeSettings& s) {
  const double e = in.since_hit_s;
  // Written as a negated range so that a NaN time, which fails both comparisons, also means no
  // shake. A negative time is a hit whose delay has not passed yet.
  if (!(e >= 0.0 && e < s.duration_s) || !(s.duration_s > 0.0)) return {};
  // Fades linearly: 0.07 s into a shake of 0.14 s leaves half the amplitude.
  const double k = 1.0 - e / s.duration_s;
  const double a = s.amplitude * k * (in.by_local_player ? 1.0 : kOtherPlayerShake);
  const double id = static_cast<double>(in.resource_id);
  const double h = std::isfinite(in.harvest_progress) ? in.harvest_progress : 0.0;
  const double t = in.now_s;
  // The y frequency is 0.92 of the x one, so the shake wanders rather than
  // tracing a line.
  return {a * std::sin(s.frequency * t + 0.17 * id + 9.0 * h),
          0.6 * a * std::cos(s.frequency * 0.92 * t + 0.13 * id + 11.0 * h)};
}

std::optional<HealthBar> resource_health_bar(double x, double y, double health, double max_health,
                                             std::optional<double> sprite_w, std::optional<double> sprite_h) {
  // NaN would slip through the plain comparisons, so finiteness is tested first; a positive
  // maximum also keeps the division below valid.
  if (!std::isfinite(health) || !std::isfinite(max_health) || max_health <= 0.0 || health >= max_health) {
    return std::nullopt;
  }
  const bool sprite = sprite_w && sprite_h;
  const double w = sprite ? kHealthBarShare * *sprite_w : kResourceFallbackSize;
  const double centre_y = y + (sprite ? *sprite_h / 2.0 : kResourceFallbackSize / 2.0) + kHealthBarGap;
  HealthBar bar;
  bar.back = {x - w / 2.0, centre_y - kHealthBarHeight / 2.0, w, kHealthBarHeight};
  const double fill = w * std::clamp(health / max_health, 0.0, 1.0);
  // Fills of half a unit or less are dropped: 1 of 100 health on the 25.6 wide bar is 0.256, so
  // nothing is filled.
  bar.fill_w = fill > 0.5 ? fill : 0.0;
  return bar;
}

HealthBarKey health_bar_key(std::int64_t id, double x, const HealthBar& bar, double health,
                            double max_health) {
  const double centre_y = bar.back.y + bar.back.h / 2.0;
  // Changes below the key's resolution leave it equal: health of 57.2 and 57.9 out of 100 both
  // give 57. Height and width are kept to a tenth, x to a whole unit.
  return {id, whole(100.0 * health / max_health), whole(x), whole(10.0 * centre_y), whole(10.0 * bar.back.w)};
}

}  // namespace morevanth
