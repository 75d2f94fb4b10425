/*
 * Answers what the mouse or the player can act on by scanning the mirrored entity tables afresh on
 * each query, with no state kept between calls. Entities without a finite position are skipped,
 * the rest pass tests of reach, layer, pixels or kind depending on the query, and Nearest picks
 * the winner. World y grows upward while picture rows grow downward, so the picture helpers flip
 * y.
 */
#include "client/view/interaction_targets.h"

#include <cmath>
#include <limits>

#include "shared/collision_art.h"
#include "shared/constants.h"
#include "shared/geometry.h"

namespace morevanth {

namespace {

struct Position {
  double x = 0.0, y = 0.0;
};

std::optional<Position> position_of(const Map& e) {
  // NaN as the fallback makes a missing coordinate fail the finite check like a broken one,
  // instead of placing the entity at 0.
  const double x = e.get_number("x", std::numeric_limits<double>::quiet_NaN());
  const double y = e.get_number("y", std::numeric_limits<double>::quiet_NaN());
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return Position{x, y};
}

// Keeps the candidate with the smallest distance; the lower id wins a tie, so
// the answer does not depend on the table's order.
struct Nearest {
  std::optional<std::int64_t> id;
  double d2 = std::numeric_limits<double>::infinity();
  void offer(std::int64_t candidate, double candidate_d2) {
    // id is tested before it is read because an infinite distance equals the starting d2 while no
    // id is held. With ids 7 and 4 both at 25, 4 wins in either order.
    if (candidate_d2 < d2 || (candidate_d2 == d2 && id && candidate < *id)) {
      id = candidate;
      d2 = candidate_d2;
    }
  }
};

// The art of a mirrored resource that has a type and a variant; null otherwise.
const ResourceArtInfo* resource_art_of(const GameViewState& state, const Map& e) {
  const std::string type = e.get_str("resource_type");
  const Value* variant = e.find("variant_id");
  if (type.empty() || variant == nullptr) return nullptr;
  const auto v = variant->as_int();
  if (!v) return nullptr;
  const ResourceArtInfo* art = state.resource_art.find(type, *v);
  // Art without a positive size counts as missing, so such a resource is neither harvested nor
  // hovered.
  if (art == nullptr || art->width <= 0 || art->height <= 0) return nullptr;
  return art;
}

std::int64_t layer_of(const Map& e, std::int64_t missing) {
  const Value* v = e.find("layer_id");
  if (v == nullptr) return missing;
  return v->as_int().value_or(missing);
}

// The nearest entity of the table that passes `usable` within radius of the feet.
template <class Usable>
std::optional<std::int64_t> nearest_to_feet(const GameViewState& state, const EntityTable& table,
                                            double radius, Usable usable) {
  const WorldPoint feet{state.player.x, state.player.y - PLAYER_FEET_OFFSET_Y};
  Nearest best;
  for (const auto& [id, e] : table) {
    const auto pos = position_of(*e);
    if (!pos || !usable(*e)) continue;
    const double d2 = distance_squared_fast(feet.x, feet.y, pos->x, pos->y);
    if (d2 <= radius * radius) best.offer(id, d2);
  }
  return best.id;
}

}  // namespace

WorldPoint local_feet_point(const GameViewState& state) {
  return {state.player.x, state.player.y - PLAYER_FEET_OFFSET_Y};
}

bool picture_pixel_hit(const ResourceArtInfo& art, double centre_x, double centre_y, WorldPoint point) {
  const double dx = point.x - centre_x;
  const double dy = point.y - centre_y;
  // For a 32 by 32 picture centred at (100, 200), the point (84, 216) gives column 0 and row 0,
  // the top left pixel; y 184 gives row 32 and misses.
  const double column = std::floor(dx + art.width / 2.0);
  const double row = std::floor(art.height / 2.0 - dy);
  // Written as a negated range so that NaN also fails, and tested before the casts, which are
  // undefined for values an int cannot hold.
  if (!(column >= 0.0 && row >= 0.0 && column < art.width && row < art.height)) return false;
  return art.visible_pixel(static_cast<int>(column), static_cast<int>(row), VISIBLE_ALPHA_THRESHOLD);
}

WorldPoint resource_ground_point(const ResourceArtInfo& art, double centre_x, double centre_y) {
  if (art.horizon) {
    // The horizon is counted from the picture's top left corner: at (32, 60) in a 64 by 64 picture
    // centred at (100, 200) it lies at (100, 172), 4 above the bottom edge.
    return {centre_x + art.horizon->x - art.width / 2.0, centre_y + art.height / 2.0 - art.horizon->y};
  }
  return {centre_x, centre_y - art.height / 2.0};
}

std::optional<std::int64_t> harvest_target_at(const GameViewState& state, WorldPoint mouse) {
  constexpr double range2 = HARVEST_RANGE_CLIENT * HARVEST_RANGE_CLIENT;
  const WorldPoint feet = local_feet_point(state);
  Nearest best;
  for (const auto& [id, e] : state.world.resource_entities) {
    const ResourceArtInfo* art = resource_art_of(state, *e);
    const auto pos = art != nullptr ? position_of(*e) : std::nullopt;
    if (!pos) continue;
    const WorldPoint ground = resource_ground_point(*art, pos->x, pos->y);
    if (distance_squared_fast(feet.x, feet.y, ground.x, ground.y) > range2) continue;
    const double to_mouse = distance_squared_fast(mouse.x, mouse.y, ground.x, ground.y);
    if (to_mouse > range2) continue;
    if (!picture_pixel_hit(*art, pos->x, pos->y, mouse)) continue;
    best.offer(id, to_mouse);
  }
  return best.id;
}

std::optional<std::int64_t> hover_resource_at(const GameViewState& state, WorldPoint mouse) {
  Nearest best;
  for (const auto& [id, e] : state.world.resource_entities) {
    const ResourceArtInfo* art = resource_art_of(state, *e);
    const auto pos = art != nullptr ? position_of(*e) : std::nullopt;
    if (!pos || !picture_pixel_hit(*art, pos->x, pos->y, mouse)) continue;
    // Overlapping pictures can both be hit; the nearer centre decides, not the ground point that
    // harvest_target_at ranks by.
    best.offer(id, distance_squared_fast(mouse.x, mouse.y, pos->x, pos->y));
  }
  return best.id;
}

std::optional<std::int64_t> hover_furniture_at(const GameViewState& state, WorldPoint mouse) {
  constexpr double half = FURNITURE_IMAGE_SIZE / 2.0;
  Nearest best;
  for (const auto& [id, e] : state.world.furniture_entities) {
    const auto pos = position_of(*e);
    // The whole square counts, see-through pixels and the edges included, unlike the pixel test
    // for resources.
    if (!pos || std::fabs(mouse.x - pos->x) > half || std::fabs(mouse.y - pos->y) > half) continue;
    best.offer(id, distance_squared_fast(mouse.x, mouse.y, pos->x, pos->y));
  }
  return best.id;
}

std::optional<std::int64_t> dig_hole_target_at(const GameViewState& state, WorldPoint mouse) {
  constexpr double range2 = DRILL_PLACE_RANGE_CLIENT * DRILL_PLACE_RANGE_CLIENT;
  const WorldPoint feet = local_feet_point(state);
  Nearest best;
  for (const auto& [id, e] : state.world.hole_entities) {
    const auto pos = position_of(*e);
    if (!pos || hole_finished(*e)) continue;
    if (distance_squared_fast(feet.x, feet.y, pos->x, pos->y) > range2) continue;
    // Reach from the feet is a circle but the aim is a square, so a mouse 30 off on both axes
    // still hits.
    if (std::fabs(mouse.x - pos->x) > DRILL_AIM_HALF_WIDTH ||
        std::fabs(mouse.y - pos->y) > DRILL_AIM_HALF_WIDTH) {
      continue;
    }
    best.offer(id, distance_squared_fast(mouse.x, mouse.y, pos->x, pos->y));
  }
  return best.id;
}

std::optional<std::int64_t> nearby_ladder_hole(const GameViewState& state, double radius) {
  const std::int64_t layer = state.connection.layer();
  // A hole without a layer is taken to be on the current one.
  return nearest_to_feet(state, state.world.hole_entities, radius, [layer](const Map& e) {
    const Value* trough = e.find("trough");
    return trough != nullptr && trough->as_bool() == std::optional<bool>(true) && layer_of(e, layer) == layer;
  });
}

std::optional<std::int64_t> nearby_interactable_furniture(const GameViewState& state, double radius) {
  const std::int64_t layer = state.connection.layer();
  return nearest_to_feet(state, state.world.furniture_entities, radius, [layer](const Map& e) {
    // Furniture without a layer counts as layer 0, unlike a hole, so it is found only while the
    // player is there.
    return !furniture_panel_mode(e.get_str("furniture_id")).empty() && layer_of(e, 0) == layer;
  });
}

std::optional<std::int64_t> auto_pickup_target(const GameViewState& state) {
  Nearest best;
  for (const auto& [id, e] : state.world.item_entities) {
    const auto pos = position_of(*e);
    if (!pos) continue;
    const double dx = pos->x - state.player.x;
    const double dy = pos->y - state.player.y;
    // An item 10 beside and 50 below is about 51 away and gets the reach of 60; one 50 beside and
    // 10 below gets 40 and is left. Equal offsets get the shorter reach.
    const double reach =
        std::fabs(dy) > std::fabs(dx) ? PICKUP_RANGE_CLIENT + PICKUP_VERTICAL_BONUS : PICKUP_RANGE_CLIENT;
    const double d2 = dx * dx + dy * dy;
    if (d2 <= reach * reach) best.offer(id, d2);
  }
  return best.id;
}

bool hole_finished(const Map& hole) {
  const Value* trough = hole.find("trough");
  // A trough that is absent or of another type means the hole is not decided yet.
  return trough != nullptr && trough->is_bool();
}

std::string_view furniture_panel_mode(std::string_view furniture_id) {
  // These names have to match those read by inventory_mode_from_name, which turns an unknown one
  // into the character preview.
  if (furniture_id == "furniture_chest") return "chest";
  if (furniture_id == "furniture_smelter") return "furnace";
  return {};
}

}  // namespace morevanth
