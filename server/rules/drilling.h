// Drill holes and the way between the layers. A player with the scrap drill
// marks a hole on the surface and drills it over eight seconds, standing still;
// the finished hole breaks through when the underground below has room to
// stand, and then gets a ladder hole underground. Players climb through a
// passable hole or its ladder with `hole_use`.
#pragma once

#include <cstdint>
#include <functional>

#include "shared/value.h"

namespace morevanth {

struct RuleContext;
class Player;
class Hole;
class World;

inline constexpr double DIG_TIME_SECONDS = 8.0;
inline constexpr double HOLE_ACTIVATION_RADIUS = 30.0;
inline constexpr double HOLE_USE_SEARCH_RADIUS = 60.0;
inline constexpr double LADDER_MATCH_RADIUS = 12.0;
inline constexpr double HOLE_PLACEMENT_CLEARANCE = 64.0;
inline constexpr double HOLE_FOOTPRINT_RADIUS = 30.0;
inline constexpr double BREAKTHROUGH_HALF_EXTENT = 100.0;
inline constexpr double BREAKTHROUGH_SAMPLE_STEP = 25.0;
inline constexpr int HOLE_USE_FALLBACK_TILES = 6;

// Calls `ready` once the 3 × 3 chunks of `layer` around (x, y) are loaded,
// starting their loads or generation when needed: at once (inside this call)
// when they already are, else later on the loop thread. `ready` gets false when
// a chunk failed to load or the point is not a finite position.
void ensure_chunks_around(World& world, double x, double y, int layer, std::function<void(bool)> ready);
// True when those chunks are loaded; otherwise starts whatever loads are
// missing (without waiting) and answers false.
bool chunks_ready_or_request(World& world, double x, double y, int layer);

// `dig_place` (x, y): marks a new hole on the surface.
void handle_dig_place(RuleContext& ctx, Player& player, const Map& message);
// `dig_start` (hole_id, optional facing_direction): starts drilling a hole.
void handle_dig_start(RuleContext& ctx, Player& player, const Map& message);
// `dig_cancel`, also used when drilling stops for other reasons. Progress stays on the hole.
void handle_dig_cancel(RuleContext& ctx, Player& player);
// `hole_use` (optional hole_id): climbs through a passable hole near the feet.
// The chunks around the destination are loaded first; `done` (optional) runs
// when the request has been carried out or dropped. The context must outlive
// the call and its pending completion.
void handle_hole_use(RuleContext& ctx, Player& player, const Map& message, std::function<void()> done = {});

// One step of drilling for every drilling player.
void update_digging(RuleContext& ctx, double dt);
// One step of the surface holes: completed holes are decided once the
// underground chunks below are loaded; passable holes keep their ladder.
void update_holes(RuleContext& ctx, double dt);
// Creates the underground ladder of a passable surface hole unless a hole lies
// within 12 px below it. Answers the ladder's id when one was created.
std::int64_t _ensure_underground_ladder(RuleContext& ctx, const Hole& hole);

}  // namespace morevanth
