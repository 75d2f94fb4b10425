// The small effects that answer a harvest and a pickup: the burst where a
// resource broke (a ring and nine sparks, the same for a given resource every
// time) and the "+N" lines rising over the player for what was gained. Their
// shapes and places as numbers; the effects component draws them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/view/game_view_state.h"

namespace morevanth {

struct BurstParticle {
  double angle = 0.0;  // radians, 0 = east, counter-clockwise
  double speed = 0.0;  // pixels travelled over the burst
  double length = 0.0;
  double width = 2.0;
};
inline constexpr int kBurstParticles = 9;

// The sparks of a resource's burst, drawn from a generator seeded with its id.
std::array<BurstParticle, kBurstParticles> burst_particles(std::int64_t resource_id);

// Where a burst plays: the resource's last-seen place (the player's when that
// is unknown, 0, 0), and its base line, lower on a tall tree. `art_size` is
// the picture size of the resource's type and variant when the biome has one.
struct BurstPlace {
  double x = 0.0;
  double y = 0.0;
  double base_y = 0.0;
};
BurstPlace burst_place(const HarvestCompleteFx& fx, std::optional<std::pair<double, double>> art_size,
                       double player_x, double player_y, const std::string& last_local_type);

// One moment of a burst: nothing once it is over (or before it began).
struct BurstMoment {
  double progress = 0.0;  // 0 to 1
  std::uint8_t alpha = 255;
  double ring_radius = 6.0;
  double ring_width = 3.0;
};
std::optional<BurstMoment> burst_moment(double age_s, double duration_s);

// A spark's segment at a moment of the burst.
struct Segment {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};
Segment burst_spark(const BurstParticle& p, const BurstPlace& at, double progress);

// One "+N" line of the loot pop-ups.
struct LootLine {
  std::size_t popup = 0;  // index in the queue
  double y = 0.0;         // the line's centre
  double age = 0.0;
};
// The live pop-ups in queue order, one line each, rising from over the player.
void loot_lines(const std::vector<LootPopup>& popups, double now, double duration_s, double player_y,
                std::vector<LootLine>& out);

// A resource type as a name when no translation or item names it
// ("scrap_pile" -> "Scrap Pile").
std::string title_case_type(std::string_view resource_type);

}  // namespace morevanth
