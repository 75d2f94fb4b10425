/*
 * Judges a target point for the drill, building tiles, the hammer and furniture by running cheap
 * distance tests first and then looking at loaded chunks, entities and resource outlines. The
 * first test that fails decides the status, so the order of the tests settles whether a spot reads
 * as too far or as blocked. World points become tiles, and tiles become a chunk and a local index,
 * by rounding down, which keeps negative coordinates right. Only the drill changes the rules
 * object, since it fills a cache of picture boxes tied to the revision of the resource art.
 */
#include "client/view/placement_status.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "client/view/movement_prediction.h"
#include "shared/constants.h"
#include "shared/geometry.h"

namespace morevanth {

namespace {

// Tiles farther out than this are not addressed (the index would overflow).
constexpr double MAX_TARGET_COORDINATE = 1e12;
// One over the square root of two: it puts the diagonal samples at distance r from the centre, on
// a circle and not in the square's corners.
constexpr double DIAGONAL = 0.70710678;

// Rounds down where C++ division rounds toward zero: for -1 and 16 the quotient is 0 with
// remainder -1, the signs differ, and the result is -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Only `text` is lowered, so `word` must be lower case already. The unsigned char parameter
// matters because tolower is undefined for negative values other than EOF.
bool contains_ignoring_case(std::string_view text, std::string_view word) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(word) != std::string::npos;
}

// The centre and the eight points around it at distance r, for testing a
// square footprint against the terrain and the resources.
std::array<WorldPoint, 9> footprint_samples(WorldPoint c, double r) {
  const double d = r * DIAGONAL;
  return {{{c.x, c.y},
           {c.x + r, c.y},
           {c.x - r, c.y},
           {c.x, c.y + r},
           {c.x, c.y - r},
           {c.x + d, c.y + d},
           {c.x + d, c.y - d},
           {c.x - d, c.y + d},
           {c.x - d, c.y - d}}};
}

// Squared, so callers compare it with squared limits.
double feet_distance2(const GameViewState& state, WorldPoint target) {
  const WorldPoint feet = local_feet_point(state);
  return distance_squared_fast(feet.x, feet.y, target.x, target.y);
}

}  // namespace

std::string_view place_status_name(PlaceStatus status) {
  switch (status) {
    case PlaceStatus::kValid:
      return "valid";
    case PlaceStatus::kTooFar:
      return "too_far";
    case PlaceStatus::kBlocked:
      break;
  }
  return "blocked";
}

std::optional<PlacementTile> tile_target_at(WorldPoint point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || std::fabs(point.x) > MAX_TARGET_COORDINATE ||
      std::fabs(point.y) > MAX_TARGET_COORDINATE) {
    return std::nullopt;
  }
  PlacementTile t;
  // Floor, not a cast alone: with 32 px tiles, x = -5 belongs to tile -1, whose centre is -16.
  t.tx = static_cast<std::int64_t>(std::floor(point.x / TILE_SIZE));
  t.ty = static_cast<std::int64_t>(std::floor(point.y / TILE_SIZE));
  t.centre = {static_cast<double>(t.tx) * TILE_SIZE + TILE_SIZE / 2.0,
              static_cast<double>(t.ty) * TILE_SIZE + TILE_SIZE / 2.0};
  return t;
}

std::string_view building_tile_type(std::string_view item_id) {
  if (contains_ignoring_case(item_id, "wall")) return "wall";
  if (contains_ignoring_case(item_id, "floor")) return "floor";
  return {};
}

std::optional<BuildingTiles> building_tiles_at(const GameViewState& state, std::int64_t tx, std::int64_t ty) {
  const std::int64_t cx = floor_div(tx, CHUNK_SIZE);
  const std::int64_t cy = floor_div(ty, CHUNK_SIZE);
  const auto it = state.chunks.loaded_chunks.find(ChunkKey{state.connection.layer(), cx, cy});
  if (it == state.chunks.loaded_chunks.end()) return std::nullopt;
  // Between 0 and CHUNK_SIZE - 1 for negative tiles as well: tile -1 lies in chunk -1 at local
  // index CHUNK_SIZE - 1.
  const int lx = static_cast<int>(tx - cx * CHUNK_SIZE);
  const int ly = static_cast<int>(ty - cy * CHUNK_SIZE);
  return BuildingTiles{it->second.wall_tile(lx, ly), it->second.floor_tile(lx, ly)};
}

bool PlacementRules::point_hits_resource(const GameViewState& state, double x, double y) const {
  return shapes_ != nullptr && client_point_collides_with_resources(state, *shapes_, x, y);
}

// Finds the bounds of the pixels with non-zero alpha, once per picture. The key is the entry's
// address, so the cache holds only while the art table stays put; the caller clears it when the
// revision changes. Use the returned reference before the next call, which may empty the map.
const PlacementRules::Box& PlacementRules::opaque_box(const ResourceArtInfo& art) {
  if (boxes_.size() > 4096) boxes_.clear();
  if (const auto it = boxes_.find(&art); it != boxes_.end()) return it->second;
  const int w = art.width, h = art.height;
  // Starts inside out, so the first opaque pixel sets all four bounds; `right` still at -1 means
  // none was found.
  int left = w, right = -1, upper = h, lower = -1;
  if (!art.alpha.empty()) {
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        const auto i =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(col);
        // A pixel past the end of a short alpha array counts as opaque.
        if (i < art.alpha.size() && art.alpha[i] == 0) continue;
        left = std::min(left, col);
        right = std::max(right, col);
        upper = std::min(upper, row);
        lower = std::max(lower, row);
      }
    }
  }
  Box box{-w / 2.0, w / 2.0, -h / 2.0, h / 2.0};  // no alpha, or nothing opaque: the whole picture
  if (right >= 0) {
    // Rows count down from the top while the box has y up, so they are flipped; the + 1 takes in
    // the last pixel's far edge. In a picture 64 high with opaque rows 10 to 49, bottom is -18 and
    // top is 22.
    box = {left - w / 2.0, (right + 1) - w / 2.0, (h - (lower + 1)) - h / 2.0, (h - upper) - h / 2.0};
  }
  return boxes_.emplace(&art, box).first->second;
}

bool PlacementRules::drill_square_overlaps_resource(const GameViewState& state, WorldPoint target,
                                                    double half) {
  if (boxes_revision_ != state.resource_art.revision()) {
    boxes_.clear();  // the table was refilled: its entries may live elsewhere now
    boxes_revision_ = state.resource_art.revision();
  }
  // A cheap cut before the art lookup, with room for boxes that reach up to 256 px from their
  // centre.
  const double reach = half + 256.0;
  for (const auto& [id, e] : state.world.resource_entities) {
    // A missing coordinate becomes NaN and the entity is skipped.
    const double x = e->get_number("x", NAN), y = e->get_number("y", NAN);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (std::fabs(x - target.x) > reach || std::fabs(y - target.y) > reach) continue;
    const Value* variant = e->find("variant_id");
    const auto v = variant != nullptr ? variant->as_int() : std::nullopt;
    if (!v) continue;
    const ResourceArtInfo* art = state.resource_art.find(e->get_str("resource_type"), *v);
    if (art == nullptr || art->width <= 0 || art->height <= 0) continue;
    const Box& b = opaque_box(*art);
    // Touching edges count as overlap.
    if (target.x - half <= x + b.right && target.x + half >= x + b.left && target.y - half <= y + b.top &&
        target.y + half >= y + b.bottom) {
      return true;
    }
  }
  return false;
}

PlaceStatus PlacementRules::drill(const GameViewState& state, WorldPoint target) {
  if (state.connection.layer() != 0) return PlaceStatus::kBlocked;
  const double d2 = feet_distance2(state, target);
  if (d2 < DRILL_PLACE_MIN_DISTANCE_CLIENT * DRILL_PLACE_MIN_DISTANCE_CLIENT) return PlaceStatus::kBlocked;
  if (d2 > DRILL_PLACE_RANGE_CLIENT * DRILL_PLACE_RANGE_CLIENT) return PlaceStatus::kTooFar;
  // Written as a negation so that NaN blocks as well.
  if (!(hole_side_ > 0.0)) return PlaceStatus::kBlocked;
  const double half = hole_side_ / 2.0;
  if (drill_square_overlaps_resource(state, target, half)) return PlaceStatus::kBlocked;
  // Samples lie 2 px inside the edge: a 64 px hole has half 32 and radius 30. Small holes still
  // get a radius of 10.
  for (const WorldPoint& p : footprint_samples(target, std::max(10.0, half - 2.0))) {
    if (client_point_has_water(state, p.x, p.y) || point_hits_resource(state, p.x, p.y)) {
      return PlaceStatus::kBlocked;
    }
  }
  for (const auto& [id, e] : state.world.hole_entities) {
    const double x = e->get_number("x", NAN), y = e->get_number("y", NAN);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    // Strictly less, so with a side of 64 a hole exactly 64 px away does not block.
    if (distance_squared_fast(x, y, target.x, target.y) < hole_side_ * hole_side_)
      return PlaceStatus::kBlocked;
  }
  return PlaceStatus::kValid;
}

PlaceStatus PlacementRules::building(const GameViewState& state, WorldPoint target,
                                     std::string_view tile_type) const {
  const bool wall = tile_type == "wall";
  if (!wall && tile_type != "floor") return PlaceStatus::kBlocked;
  const double d2 = feet_distance2(state, target);
  // Only walls have a minimum distance; a floor may go under the player's feet.
  if (wall && d2 < BUILD_PLACE_MIN_DISTANCE_CLIENT * BUILD_PLACE_MIN_DISTANCE_CLIENT)
    return PlaceStatus::kBlocked;
  if (d2 > BUILD_PLACE_RANGE_CLIENT * BUILD_PLACE_RANGE_CLIENT) return PlaceStatus::kTooFar;
  if (const auto tile = tile_target_at(target)) {
    // A chunk that is not loaded does not block here, whereas removal needs the tile's values.
    if (const auto tiles = building_tiles_at(state, tile->tx, tile->ty)) {
      if ((wall ? tiles->wall : tiles->floor) != 0) return PlaceStatus::kBlocked;
    }
  }
  for (const WorldPoint& p : footprint_samples(target, std::max(6.0, TILE_SIZE / 2.0 - 2.0))) {
    if (point_hits_resource(state, p.x, p.y)) return PlaceStatus::kBlocked;
  }
  return PlaceStatus::kValid;
}

PlaceStatus PlacementRules::removal(const GameViewState& state, WorldPoint target) const {
  if (feet_distance2(state, target) > BUILD_PLACE_RANGE_CLIENT * BUILD_PLACE_RANGE_CLIENT) {
    return PlaceStatus::kTooFar;
  }
  const auto tile = tile_target_at(target);
  const auto tiles = tile ? building_tiles_at(state, tile->tx, tile->ty) : std::nullopt;
  if (!tiles) return PlaceStatus::kBlocked;
  return tiles->wall != 0 || tiles->floor != 0 ? PlaceStatus::kValid : PlaceStatus::kBlocked;
}

PlaceStatus PlacementRules::furniture(const GameViewState& state, WorldPoint target) const {
  if (feet_distance2(state, target) > BUILD_PLACE_RANGE_CLIENT * BUILD_PLACE_RANGE_CLIENT) {
    return PlaceStatus::kTooFar;
  }
  constexpr double half_tile = TILE_SIZE / 2.0;
  for (const auto& [id, e] : state.world.furniture_entities) {
    const double x = e->get_number("x", NAN), y = e->get_number("y", NAN);
    // False for NaN, so furniture without a position blocks nothing. Being strict, it also lets a
    // piece exactly one tile away stand.
    if (std::fabs(x - target.x) < half_tile && std::fabs(y - target.y) < half_tile)
      return PlaceStatus::kBlocked;
  }
  // Furniture is tested at its centre alone, not over a footprint.
  if (point_hits_resource(state, target.x, target.y)) return PlaceStatus::kBlocked;
  return PlaceStatus::kValid;
}

}  // namespace morevanth
