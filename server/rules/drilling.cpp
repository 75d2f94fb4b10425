/*
 * Runs a drill hole from marking to climbing. Placing creates an undecided surface hole, starting
 * links player and hole to each other, and update_digging adds progress until the hole is full and
 * flagged for a decision. update_holes then waits for the underground chunks, tests the space
 * below and sets the hole passable or blocked, adding a ladder hole on layer 1 if passable. Using
 * a hole loads the destination chunks first and moves the player in the completion callback. An
 * empty trough means undecided, and that state is what allows drilling.
 */
#include "server/rules/drilling.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/entities/entity_manager.h"
#include "server/entities/hole.h"
#include "server/entities/player.h"
#include "server/rules/harvesting.h"
#include "server/rules/movement.h"
#include "server/rules/rule_context.h"
#include "server/world/world.h"
#include "shared/constants.h"
#include "shared/item_types.h"
#include "shared/messages.h"

namespace morevanth {

namespace {

// Coordinates beyond this are turned away before the chunk index is cast to int, because casting a
// double outside the int range is undefined behaviour.
constexpr double MAX_CHUNK_COORD_PX = 6e10;
// Scales a radius to its share along each axis at 45 degrees: 30 px becomes about 21.2 px in x and
// in y.
constexpr double DIAGONAL = 0.70710678;
// Progress this close to full counts as full, so that eight seconds of steps
// finish on the 480th step despite rounding in the running sum.
constexpr double PROGRESS_SNAP = 1e-9;

std::string_view drill_id() {
  return item_type_id(ItemType::TOOL_DRILL);
}

// The feet are at y minus the offset, so the reverse step, placing feet on a point, adds the
// offset.
double feet_distance(const Player& player, double x, double y) {
  return std::hypot(player.x - x, player.y - PLAYER_FEET_OFFSET_Y - y);
}

// A coordinate of dig_place: absent or nil read as 0; anything that is not a
// finite number refuses the request.
std::optional<double> read_coordinate(const Map& message, std::string_view key) {
  const Value* v = message.find(key);
  if (v == nullptr || v->is_nil()) return 0.0;
  const std::optional<double> d = v->as_number();
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

// An absent or unknown direction name leaves the present facing as it is.
void store_facing(Player& player, const Map& message) {
  if (const Value* facing = message.find(field::FACING_DIRECTION)) {
    if (const std::string* text = facing->as_str(); text != nullptr && is_direction_name(*text)) {
      player.facing_direction = *text;
    }
  }
}

// Whether another player is really drilling the hole right now (a digger that
// left or moved on does not hold it).
bool held_by_other(const RuleContext& ctx, const Hole& hole, const Player& player) {
  if (!hole.active_digger_player_id || *hole.active_digger_player_id == player.id) return false;
  const Player* other = ctx.entities.get_as<Player>(*hole.active_digger_player_id);
  return other != nullptr && other->digging_hole_id == hole.id;
}

// Tests the centre and eight points on the circle of HOLE_FOOTPRINT_RADIUS, four on the axes and
// four on the diagonals. One sample in water or in a resource refuses the spot.
bool footprint_clear(const RuleContext& ctx, double cx, double cy) {
  const double d = HOLE_FOOTPRINT_RADIUS * DIAGONAL;
  const std::pair<double, double> samples[] = {
      {0.0, 0.0},
      {HOLE_FOOTPRINT_RADIUS, 0.0},
      {-HOLE_FOOTPRINT_RADIUS, 0.0},
      {0.0, HOLE_FOOTPRINT_RADIUS},
      {0.0, -HOLE_FOOTPRINT_RADIUS},
      {d, d},
      {d, -d},
      {-d, d},
      {-d, -d},
  };
  for (const auto& [ox, oy] : samples) {
    if (_point_has_water(ctx, cx + ox, cy + oy, 0)) return false;
    if (_point_collides_with_resources(ctx, cx + ox, cy + oy, 0)) return false;
  }
  return true;
}

// Settles a full hole for good. The caller must have the underground chunks around it loaded, as
// update_holes ensures, because the walkable test reads layer 1. The owner is told the outcome if
// still among the connected players; the decision stands either way.
void decide_hole(RuleContext& ctx, Hole& hole) {
  const bool passable =
      _is_layer_switch_area_walkable(ctx, hole.x, hole.y + PLAYER_FEET_OFFSET_Y, 1, BREAKTHROUGH_HALF_EXTENT,
                                     BREAKTHROUGH_HALF_EXTENT, BREAKTHROUGH_SAMPLE_STEP);
  hole.trough = passable;
  hole.frame = Hole::MAX_FRAME;
  hole.needs_finalisation = false;
  ctx.entities.mark_entity_dirty(hole.id);
  if (passable) _ensure_underground_ladder(ctx, hole);
  if (hole.owner_player_id && ctx.entities.players().count(*hole.owner_player_id) != 0) {
    if (passable) {
      ctx.events.private_line(*hole.owner_player_id, wire::LEVEL_SUCCESS, tr::CHAT_DIG_SUCCESS);
    } else {
      ctx.events.private_line(*hole.owner_player_id, wire::LEVEL_WARNING, tr::CHAT_DIG_FAILED);
    }
  }
}

// A hole named in the message wins if it is usable; otherwise the nearest usable one is taken, and
// null means there is none. Usable means on the player's layer, decided as passable and within 30
// px of the feet. An undecided hole fails because an empty trough does not equal true.
const Hole* choose_hole(const RuleContext& ctx, const Player& player, const Map& message) {
  const double fx = player.x;
  const double fy = player.y - PLAYER_FEET_OFFSET_Y;
  auto usable = [&](const Hole* hole) {
    return hole != nullptr && hole->layer_id == player.layer_id && hole->trough == true &&
           std::hypot(hole->x - fx, hole->y - fy) <= HOLE_ACTIVATION_RADIUS;
  };
  if (const Value* id = message.find(field::HOLE_ID)) {
    if (const auto hole_id = id->as_int()) {
      const Hole* named = ctx.entities.get_as<Hole>(*hole_id);
      if (usable(named)) return named;
    }
  }
  const Hole* best = nullptr;
  double best_distance = 0.0;
  // The search reaches 60 px, but usable() still holds candidates to 30 px. On equal distances the
  // first one found is kept.
  for (Entity* e :
       ctx.entities.get_entities_near(fx, fy, HOLE_USE_SEARCH_RADIUS, ENTITY_TYPES::HOLE, player.layer_id)) {
    const auto* hole = dynamic_cast<const Hole*>(e);
    if (!usable(hole)) continue;
    const double distance = std::hypot(hole->x - fx, hole->y - fy);
    if (best == nullptr || distance < best_distance) {
      best = hole;
      best_distance = distance;
    }
  }
  return best;
}

// Where a player climbing through the hole at (hx, hy) lands on `layer`: feet
// on the hole's centre, else on the nearest standable tile within six tiles.
std::optional<std::pair<double, double>> landing_position(const RuleContext& ctx, double hx, double hy,
                                                          int layer) {
  const double x = hx;
  const double y = hy + PLAYER_FEET_OFFSET_Y;
  if (_is_layer_switch_area_walkable(ctx, x, y, layer, BREAKTHROUGH_HALF_EXTENT, BREAKTHROUGH_HALF_EXTENT,
                                     BREAKTHROUGH_SAMPLE_STEP)) {
    return std::make_pair(x, y);
  }
  const auto tile = _find_nearest_walkable_xy(ctx, hx, hy, layer, HOLE_USE_FALLBACK_TILES);
  // The search works with feet points, hence the raw hole centre here and the offset added to its
  // result. The shifted position is tested once more before it is accepted.
  if (!tile) return std::nullopt;
  const double fx = tile->first;
  const double fy = tile->second + PLAYER_FEET_OFFSET_Y;
  if (!_is_layer_switch_spot_walkable(ctx, fx, fy, layer)) return std::nullopt;
  return std::make_pair(fx, fy);
}

}  // namespace

void ensure_chunks_around(World& world, double x, double y, int layer, std::function<void(bool)> ready) {
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > MAX_CHUNK_COORD_PX ||
      std::fabs(y) > MAX_CHUNK_COORD_PX) {
    if (ready) ready(false);
    return;
  }
  // floor rounds towards minus infinity, so x = -1 falls in chunk -1, where a plain cast would
  // give 0.
  const int cx = static_cast<int>(std::floor(x / CHUNK_PIXELS));
  const int cy = static_cast<int>(std::floor(y / CHUNK_PIXELS));
  struct Pending {
    // Set to the full nine before the first request, so callbacks that run at once inside the loop
    // cannot reach zero early. The shared pointer keeps the counter alive until the last callback
    // is done.
    int left = 9;
    bool ok = true;
    std::function<void(bool)> ready;
  };
  auto pending = std::make_shared<Pending>();
  pending->ready = std::move(ready);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      world.get_chunk_async(cx + dx, cy + dy, layer,
                            [pending](std::shared_ptr<Chunk> chunk, std::exception_ptr) {
                              // One missing chunk makes the overall answer false, but ready still
                              // waits for all nine to report.
                              if (!chunk) pending->ok = false;
                              if (--pending->left == 0 && pending->ready) pending->ready(pending->ok);
                            });
    }
  }
}

// Meant to be polled: it keeps no callback, and a later call sees the loaded chunks through
// find_chunk. A position out of bounds answers false each time and requests nothing.
bool chunks_ready_or_request(World& world, double x, double y, int layer) {
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > MAX_CHUNK_COORD_PX ||
      std::fabs(y) > MAX_CHUNK_COORD_PX) {
    return false;
  }
  const int cx = static_cast<int>(std::floor(x / CHUNK_PIXELS));
  const int cy = static_cast<int>(std::floor(y / CHUNK_PIXELS));
  bool ready = true;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (world.find_chunk(cx + dx, cy + dy, layer) != nullptr) continue;
      ready = false;
      // A chunk already being generated is not requested again, which matters because update_holes
      // asks on every step.
      if (!world.is_generating(ChunkKey{layer, cx + dx, cy + dy})) {
        world.get_chunk_async(cx + dx, cy + dy, layer, [](std::shared_ptr<Chunk>, std::exception_ptr) {});
      }
    }
  }
  return ready;
}

// A request that fails a check is dropped without an answer. The drill is needed in the inventory
// but is not used up.
void handle_dig_place(RuleContext& ctx, Player& player, const Map& message) {
  if (player.layer_id != 0 || player.inventory.count_item(drill_id()) < 1) return;
  const std::optional<double> x = read_coordinate(message, field::X);
  const std::optional<double> y = read_coordinate(message, field::Y);
  if (!x || !y || std::fabs(*x) > MAX_CHUNK_COORD_PX || std::fabs(*y) > MAX_CHUNK_COORD_PX) return;
  // Snaps to the centre of the tile containing the point, so the distance, footprint and clearance
  // checks all use the hole's real position.
  const double cx = std::floor(*x / TILE_SIZE) * TILE_SIZE + TILE_SIZE / 2.0;
  const double cy = std::floor(*y / TILE_SIZE) * TILE_SIZE + TILE_SIZE / 2.0;
  const double distance = feet_distance(player, cx, cy);
  // Written as a negated range so that a NaN distance is refused too.
  if (!(distance >= DRILL_PLACE_MIN_DISTANCE_SERVER && distance <= DRILL_PLACE_RANGE_SERVER)) return;
  if (!footprint_clear(ctx, cx, cy)) return;
  if (!ctx.entities.get_entities_near(cx, cy, HOLE_PLACEMENT_CLEARANCE, ENTITY_TYPES::HOLE, 0).empty())
    return;
  // The hole starts undecided with zero progress and the placer as owner; the owner later receives
  // the result, whoever drills it.
  auto hole = std::make_unique<Hole>(cx, cy, Hole::MIN_FRAME, std::nullopt, Value(0.0), player.id);
  const std::int64_t id = ctx.entities.add_entity(std::move(hole));
  if (ctx.entities.has_store()) ctx.entities.save_entity(id);
}

void handle_dig_start(RuleContext& ctx, Player& player, const Map& message) {
  if (player.layer_id != 0 || player.inventory.count_item(drill_id()) < 1) return;
  const Value* id_value = message.find(field::HOLE_ID);
  if (id_value == nullptr) return;
  // Facing is stored before the hole is looked up, so the player turns even if the drilling is
  // then refused.
  store_facing(player, message);
  const std::optional<std::int64_t> hole_id = id_value->as_int();
  if (!hole_id) return;
  Hole* hole = ctx.entities.get_as<Hole>(*hole_id);
  if (hole == nullptr || hole->layer_id != 0 || hole->trough.has_value()) return;
  if (held_by_other(ctx, *hole, player)) return;
  if (!(feet_distance(player, hole->x, hole->y) <= DRILL_PLACE_RANGE_SERVER)) return;
  // Leaves the previous hole first, otherwise it would keep naming this player as its digger.
  if (player.digging_hole_id && *player.digging_hole_id != hole->id) handle_dig_cancel(ctx, player);
  // Both sides of the link are set together; held_by_other counts a hole as taken only when they
  // agree.
  player.digging_hole_id = hole->id;
  hole->active_digger_player_id = player.id;
}

void handle_dig_cancel(RuleContext& ctx, Player& player) {
  if (!player.digging_hole_id) return;
  Hole* hole = ctx.entities.get_as<Hole>(*player.digging_hole_id);
  player.digging_hole_id.reset();
  // The hole is released only if it still names this player, so a claim made since by someone else
  // survives.
  if (hole != nullptr && hole->active_digger_player_id == player.id) hole->active_digger_player_id.reset();
}

// The hole's position and the player's id are copied for the callback, since either entity may be
// gone by the time the chunks arrive.
void handle_hole_use(RuleContext& ctx, Player& player, const Map& message, std::function<void()> done) {
  const Hole* hole = choose_hole(ctx, player, message);
  const int from_layer = player.layer_id;
  if (hole == nullptr || (from_layer != 0 && from_layer != 1)) {
    if (done) done();
    return;
  }
  const int to_layer = from_layer == 0 ? 1 : 0;
  const double hx = hole->x;
  const double hy = hole->y;
  const std::int64_t player_id = player.id;
  ensure_chunks_around(ctx.world, hx, hy + PLAYER_FEET_OFFSET_Y, to_layer,
                       [&ctx, player_id, hx, hy, from_layer, to_layer, done = std::move(done)](bool ok) {
                         // The player is looked up again by id. Requiring the original layer also
                         // stops a second pending request from moving the player back after the
                         // first has gone through.
                         Player* p = ctx.entities.get_as<Player>(player_id);
                         // The player may have left, died or switched layers meanwhile.
                         if (ok && p != nullptr && !p->is_dead && p->layer_id == from_layer) {
                           if (const auto landing = landing_position(ctx, hx, hy, to_layer)) {
                             p->x = landing->first;
                             p->y = landing->second;
                             p->layer_id = to_layer;
                             // Refiled after position and layer are both set, so the entity
                             // manager sees the final place.
                             ctx.entities.refile_entity(p->id);
                           }
                         }
                         // Runs whether or not the player moved, so a caller waiting on it is
                         // released in either case.
                         if (done) done();
                       });
}

// Checks each driller anew on every step, since the hole or the player may have changed since
// dig_start. Whoever no longer qualifies is unlinked, and the hole keeps the progress made.
void update_digging(RuleContext& ctx, double dt) {
  std::vector<Player*> drilling;
  for (const auto& [id, player] : ctx.entities.players()) {
    if (player->digging_hole_id) drilling.push_back(player);
  }
  for (Player* player : drilling) {
    Hole* hole = ctx.entities.get_as<Hole>(*player->digging_hole_id);
    // A player who died or went underground is no longer at the drill.
    if (hole == nullptr || hole->layer_id != 0 || hole->trough.has_value() || player->is_dead ||
        player->layer_id != 0) {
      handle_dig_cancel(ctx, *player);
      continue;
    }
    if (feet_distance(*player, hole->x, hole->y) > DRILL_PLACE_RANGE_SERVER) {
      handle_dig_cancel(ctx, *player);
      continue;
    }
    // Stops the driller's movement for this step.
    player->vx = 0.0;
    player->vy = 0.0;
    hole->active_digger_player_id = player->id;
    // Each step adds its share of eight seconds: a dt of 0.1 adds 0.0125.
    double progress = std::min(1.0, hole->dig_progress + dt / DIG_TIME_SECONDS);
    if (progress >= 1.0 - PROGRESS_SNAP) progress = 1.0;
    if (progress != hole->dig_progress) {
      hole->dig_progress = progress;
      // Frames follow progress in sevenths: 0.5 gives floor(3.5) + 1 = 4, and full progress gives
      // 8 before the clamp.
      hole->frame =
          std::clamp(1 + static_cast<int>(std::floor(progress * 7.0)), Hole::MIN_FRAME, Hole::MAX_FRAME);
      ctx.entities.mark_entity_dirty(hole->id);
    }
    // Outside the progress check on purpose of state, not change: a hole that is already full but
    // undecided is flagged here as well when someone drills it.
    if (hole->dig_progress >= 1.0 && !hole->trough.has_value()) {
      hole->needs_finalisation = true;
      hole->frame = Hole::MAX_FRAME;
      ctx.entities.mark_entity_dirty(hole->id);
      // Drilling ends here; the decision is left to update_holes, which can wait for chunks
      // without a digger.
      handle_dig_cancel(ctx, *player);
    }
  }
}

// The search for a nearby hole on layer 1 keeps this repeatable: update_holes calls it for
// passable holes on every step, and without the search each call would add another ladder. Answers
// 0 when one is already there.
std::int64_t _ensure_underground_ladder(RuleContext& ctx, const Hole& hole) {
  if (!ctx.entities.get_entities_near(hole.x, hole.y, LADDER_MATCH_RADIUS, ENTITY_TYPES::HOLE, 1).empty())
    return 0;
  auto ladder =
      std::make_unique<Hole>(hole.x, hole.y, Hole::MAX_FRAME, true, Value(1.0), hole.owner_player_id);
  // Set before add_entity, so the ladder is on layer 1 from the moment it is added.
  ladder->layer_id = 1;
  const std::int64_t id = ctx.entities.add_entity(std::move(ladder));
  ctx.entities.mark_entity_dirty(id);
  return id;
}

void update_holes(RuleContext& ctx, double /*dt*/) {
  // A copy: finishing a hole may add a ladder, which is a hole too.
  const std::vector<std::int64_t> ids = ctx.entities.ids_of_type(ENTITY_TYPES::HOLE);
  for (const std::int64_t id : ids) {
    Hole* hole = ctx.entities.get_as<Hole>(id);
    // Ladders on layer 1 are skipped, so they do not get ladders of their own.
    if (hole == nullptr || hole->layer_id != 0) continue;
    if (!hole->needs_finalisation) {
      // Restores the ladder if it has gone missing.
      if (hole->trough == true) _ensure_underground_ladder(ctx, *hole);
      continue;
    }
    // A hole already decided just loses its flag, so its outcome and the owner's message are not
    // produced twice.
    if (hole->trough.has_value()) {
      hole->needs_finalisation = false;
      continue;
    }
    // The flag stays set while chunks are missing, so the hole is tried again on the next step.
    if (!chunks_ready_or_request(ctx.world, hole->x, hole->y, 1)) continue;
    decide_hole(ctx, *hole);
  }
}

}  // namespace morevanth
