/*
 * Computes the geometry and timing of the harvest burst and the loot lines as plain numbers,
 * without drawing or keeping state. burst_particles fixes the sparks from the resource id and
 * burst_place the anchor; burst_moment then turns an age into a progress, which burst_spark uses
 * to place a spark. World y grows upward here, so adding to y raises a point.
 */
#include "client/view/harvest_effects.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <random>

namespace morevanth {
namespace {

constexpr std::uint64_t kBurstSeedFactor = 1000003;
constexpr double kRingStart = 6.0;
constexpr double kRingGrowth = 20.0;
constexpr double kLootRise = 18.0;
constexpr double kLootLineStep = 16.0;
constexpr double kLootAnchor = 42.0;

// A uniform draw in [lo, hi) from the generator's raw bits, the same on every
// standard library.
double uniform(std::mt19937_64& rng, double lo, double hi) {
  // Dropping 11 of 64 bits leaves 53, which a double holds exactly; scaled by 2^-53 they stay
  // below 1.
  const double unit = static_cast<double>(rng() >> 11) * 0x1.0p-53;
  return lo + (hi - lo) * unit;
}

}  // namespace

std::array<BurstParticle, kBurstParticles> burst_particles(std::int64_t resource_id) {
  // The unsigned cast lets negative ids and an overflowing product wrap in a defined way.
  std::mt19937_64 rng(static_cast<std::uint64_t>(resource_id) * kBurstSeedFactor);
  std::array<BurstParticle, kBurstParticles> out;
  // The order of the draws is part of the result: adding, removing or swapping one changes the
  // bursts of existing ids.
  for (BurstParticle& p : out) {
    p.angle = uniform(rng, -0.15 * std::numbers::pi, 1.15 * std::numbers::pi);
    p.speed = uniform(rng, 10.0, 26.0);
    p.length = uniform(rng, 6.0, 12.0);
    p.width = uniform(rng, 0.0, 3.0) < 2.0 ? 2.0 : 3.0;
  }
  return out;
}

BurstPlace burst_place(const HarvestCompleteFx& fx, std::optional<std::pair<double, double>> art_size,
                       double player_x, double player_y, const std::string& last_local_type) {
  BurstPlace at{fx.x, fx.y, fx.y};
  if (fx.x == 0.0 && fx.y == 0.0) {
    at.x = player_x;
    at.y = player_y;
  }
  const std::string& type = fx.resource_type.empty() ? last_local_type : fx.resource_type;
  const bool tree = type == "tree";
  double h = 32.0;
  // A tree with no art size but a variant takes 96, so its base line sits 96 * 0.38 = 36.48 below
  // at.y. Without a type or variant the height stays 32.
  if (!type.empty() && fx.variant_id) h = art_size ? art_size->second : (tree ? 96.0 : 48.0);
  at.base_y = at.y - h * (tree ? 0.38 : 0.2);
  return at;
}

std::optional<BurstMoment> burst_moment(double age_s, double duration_s) {
  // Written as a negated range so that a NaN age is rejected too. A zero or negative duration also
  // ends here, before the division.
  if (!(age_s >= 0.0 && age_s < duration_s)) return std::nullopt;
  BurstMoment m;
  m.progress = age_s / duration_s;
  // The exponent below 1 holds the burst bright and fades it late: halfway through, alpha is still
  // 174.
  m.alpha = static_cast<std::uint8_t>(std::floor(255.0 * std::pow(1.0 - m.progress, 0.55)));
  m.ring_radius = kRingStart + kRingGrowth * m.progress;
  m.ring_width = m.progress < 0.35 ? 3.0 : 2.0;
  return m;
}

Segment burst_spark(const BurstParticle& p, const BurstPlace& at, double progress) {
  const double g = p.speed * (0.3 + 0.9 * progress);
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  Segment seg;
  seg.x0 = at.x + g * c;
  seg.y0 = at.base_y + g * s - 10.0 * progress * progress;
  const double len = p.length * (1.0 - progress);
  seg.x1 = seg.x0 + len * c;
  seg.y1 = seg.y0 + len * s;
  return seg;
}

void loot_lines(const std::vector<LootPopup>& popups, double now, double duration_s, double player_y,
                std::vector<LootLine>& out) {
  out.clear();
  const double anchor = player_y + kLootAnchor;
  for (std::size_t i = 0; i < popups.size(); ++i) {
    const double age = now - popups[i].started_at;
    if (!(age >= 0.0 && age < duration_s)) continue;
    // Counting lines by out.size() rather than i closes the gaps left by expired pop-ups. The
    // second live line, halfway through its life, sits at player_y + 42 + 16 + 9.
    const double line = static_cast<double>(out.size());
    out.push_back({i, anchor + kLootLineStep * line + kLootRise * age / duration_s, age});
  }
}

std::string title_case_type(std::string_view type) {
  std::string out;
  bool start = true;
  for (const char c : type) {
    if (c == '_') {
      out += ' ';
      start = true;
      continue;
    }
    out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    start = false;
  }
  return out;
}

}  // namespace morevanth
