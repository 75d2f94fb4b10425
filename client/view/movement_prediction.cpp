/*
 * Predicts a walk on the client by splitting it into equal sub-steps and keeping the last one
 * whose probe point is free. The move first asks for the index of the first sub-step stopped by
 * terrain, then gathers the resources, furniture, holes and wall tiles near the path once, and
 * tests the sub-steps in order against those lists. Objects the start already touches are recorded
 * with a starting depth, and the later tests compare against it. The point tests share the same
 * probe and image-mapping helpers but have no notion of a start, so for them an overlap is a hit.
 * Terrain and wall reads go through a chunk reader that lives for a single call and relies on the
 * loaded chunks not changing meanwhile.
 */
#include "client/view/movement_prediction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "shared/constants.h"
#include "shared/geometry.h"
#include "shared/kernels.h"

namespace morevanth {
namespace {

// Positions beyond this are not world positions (the view rejects them on
// arrival); the tests treat such a point as free rather than index with it.
constexpr double MAX_TESTED_COORDINATE = 1.0e12;

// The centre comes first, followed by the four sides and the four corners of a square. Entries are
// multiplied by the margin, so with a margin of 6 the probe {1, -1} lies at (x + 6, y - 6).
constexpr std::array<std::array<double, 2>, 9> EXPANDED_PROBES = {
    {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
// The point and the point moved by the margin left, right, up and down.
constexpr std::array<std::array<double, 2>, 5> CROSS_PROBES = {{{0, 0}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}}};

// Floors instead of truncating, so a coordinate just below zero belongs to tile -1 and not to tile
// 0. The range check comes before the cast because converting NaN or a huge double to an integer
// is undefined.
std::optional<long long> tile_of(double coord) {
  if (!std::isfinite(coord) || std::fabs(coord) > MAX_TESTED_COORDINATE) return std::nullopt;
  return static_cast<long long>(std::floor(coord / TILE_SIZE));
}

// Guards the entry points with the same limit as tile_of, so a point accepted here has a tile on
// both axes.
bool finite_point(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= MAX_TESTED_COORDINATE &&
         std::fabs(y) <= MAX_TESTED_COORDINATE;
}

// Loaded chunks of the current layer by tile, remembering the last one looked up.
class ChunkReader {
 public:
  // The layer is read once here, so a reader must not outlive a change of layer.
  explicit ChunkReader(const GameViewState& state) : state_(state), layer_(state.connection.layer()) {}

  // Returns the chunk holding the tile, or null when it is not loaded, and writes the tile's place
  // inside the chunk to lx and ly in both cases. The pointer refers into the view's chunk table
  // and holds only while that table is unchanged.
  const ClientChunk* chunk_of_tile(long long tx, long long ty, int& lx, int& ly) {
    // Floor division keeps the local index in 0..CHUNK_SIZE-1 for negative tiles too: tile -1
    // gives chunk -1 and local index CHUNK_SIZE-1.
    const long long cx = floor_div(tx, CHUNK_SIZE);
    const long long cy = floor_div(ty, CHUNK_SIZE);
    lx = static_cast<int>(tx - cx * CHUNK_SIZE);
    ly = static_cast<int>(ty - cy * CHUNK_SIZE);
    // A miss is remembered as well, so has_last_ marks the memo as filled and last_ may rightly be
    // null. Neighbouring tiles mostly share a chunk, which spares the map lookup.
    if (has_last_ && cx == last_cx_ && cy == last_cy_) return last_;
    const auto it = state_.chunks.loaded_chunks.find(ChunkKey{layer_, cx, cy});
    last_ = it != state_.chunks.loaded_chunks.end() ? &it->second : nullptr;
    last_cx_ = cx;
    last_cy_ = cy;
    has_last_ = true;
    return last_;
  }
  bool underground() const { return layer_ != 0; }
  // An unloaded chunk reads as 0, the same value as a tile without a wall, so walls the client has
  // not received do not block.
  std::int32_t wall(long long tx, long long ty) {
    int lx = 0, ly = 0;
    const ClientChunk* c = chunk_of_tile(tx, ty, lx, ly);
    return c != nullptr ? c->wall_tile(lx, ly) : 0;
  }
  // Unloaded terrain never blocks: the server decides there.
  bool terrain_blocks(long long tx, long long ty) {
    int lx = 0, ly = 0;
    const ClientChunk* c = chunk_of_tile(tx, ty, lx, ly);
    if (c == nullptr) return false;
    // Below the surface a tile blocks by its own value. On the surface it blocks as soon as one of
    // its four corner values is 0, even if the other three are not.
    if (underground()) return c->tile_fast(lx, ly) == 1;
    const std::int32_t* k = c->corners_fast(lx, ly);
    return k[0] == 0 || k[1] == 0 || k[2] == 0 || k[3] == 0;
  }

 private:
  const GameViewState& state_;
  std::int64_t layer_;
  const ClientChunk* last_ = nullptr;
  long long last_cx_ = 0, last_cy_ = 0;
  bool has_last_ = false;
};

// Wall values of a rectangle of tiles, read once per move.
class WallWindow {
 public:
  WallWindow(ChunkReader& reader, long long tx0, long long ty0, long long tx1, long long ty1)
      : reader_(reader) {
    // A window too large on either axis is left unread: windowed_ stays false and at() asks the
    // reader tile by tile. The limit also keeps w_ * h_ at 64 * 64 = 4096 or less, so the int
    // arithmetic below cannot overflow.
    if (tx1 - tx0 + 1 > MAX_PREDICTION_WINDOW_TILES || ty1 - ty0 + 1 > MAX_PREDICTION_WINDOW_TILES) return;
    base_x_ = tx0;
    base_y_ = ty0;
    w_ = static_cast<int>(tx1 - tx0 + 1);
    h_ = static_cast<int>(ty1 - ty0 + 1);
    values_.assign(static_cast<std::size_t>(w_ * h_), 0);
    for (int j = 0; j < h_; ++j) {
      for (int i = 0; i < w_; ++i) {
        const std::int32_t v = reader.wall(base_x_ + i, base_y_ + j);
        values_[static_cast<std::size_t>(j * w_ + i)] = v;
        any_ = any_ || v != 0;
      }
    }
    windowed_ = true;
  }
  // True only when the window was really read and held no wall. An unread window answers false,
  // because nothing is known about it.
  bool surely_empty() const { return windowed_ && !any_; }
  // Tiles outside the window are still answered correctly through the reader, only more slowly, so
  // a caller need not check the bounds.
  std::int32_t at(long long tx, long long ty) {
    if (windowed_) {
      const long long i = tx - base_x_;
      const long long j = ty - base_y_;
      if (i >= 0 && j >= 0 && i < w_ && j < h_) return values_[static_cast<std::size_t>(j * w_ + i)];
    }
    return reader_.wall(tx, ty);
  }

 private:
  ChunkReader& reader_;
  bool windowed_ = false;
  bool any_ = false;
  long long base_x_ = 0, base_y_ = 0;
  int w_ = 0, h_ = 0;
  std::vector<std::int32_t> values_;
};

// The outline pointer is borrowed from MovementShapes, so an obstacle must not be used after those
// shapes are reloaded or replaced. The frame holds what is needed to turn a world point into a
// point of the sprite image.
struct ResourceObstacle {
  double x = 0.0, y = 0.0;
  const CollisionOutline* outline = nullptr;
  SpriteFrame frame;
  bool overlapped = false;  // the start point already touches it
  double depth = 0.0;       // how deep inside its outline the start is (0 outside)
};

struct FurnitureObstacle {
  double x = 0.0, y = 0.0;
  const CollisionOutline* outline = nullptr;
  bool overlapped = false;
  double depth = 0.0;
};

struct HoleObstacle {
  double x = 0.0, y = 0.0;
  bool overlapped = false;
  double depth = 0.0;  // how far inside the blocking radius the start is
};

// A wall tile within the margin of the start, with the depth of the bare feet point inside its
// outline. The depth is 0 when only a shifted probe touched it.
struct WallTouch {
  long long tx = 0, ty = 0;
  double depth = 0.0;
};

// Accepts a string or a binary value and gives an empty view for a missing key or another type.
// The view points into the map's own storage, so it must not outlive the entity.
std::string_view text_field(const Map& m, std::string_view key) {
  const Value* v = m.find(key);
  if (v == nullptr) return {};
  if (const std::string* s = v->as_str()) return *s;
  if (const Bytes* b = v->as_bin()) return {reinterpret_cast<const char*>(b->data()), b->size()};
  return {};
}

// Succeeds only when both coordinates are numbers within the tested range. x and y are written
// together at the end, so a failure leaves them as they were.
bool read_position(const Map& m, double& x, double& y) {
  const Value* vx = m.find("x");
  const Value* vy = m.find("y");
  if (vx == nullptr || vy == nullptr) return false;
  const auto nx = vx->as_number();
  const auto ny = vy->as_number();
  if (!nx || !ny || !finite_point(*nx, *ny)) return false;
  x = *nx;
  y = *ny;
  return true;
}

// Visits the resources whose positions may lie within `reach` of the box
// [x0, x1] x [y0, y1], through the view's spatial grid when it has one.
template <class Fn>
void for_resources_near(const GameViewState& state, double x0, double y0, double x1, double y1, double reach,
                        Fn&& fn) {
  const auto& world = state.world;
  if (world.resource_entities.empty()) return;
  // Written as a negated comparison so that a NaN cell size also takes the full scan instead of
  // being divided by.
  if (world.resource_spatial_grid.empty() || !(world.spatial_grid_size > 0.0)) {
    for (const auto& [id, e] : world.resource_entities) fn(*e);
    return;
  }
  const double size = world.spatial_grid_size;
  // Widening the box by reach finds the resources whose position lies in another cell. With cells
  // of 100, a box from x 250 to 260 and a reach of 206, this covers cells floor(0.44) = 0 to
  // floor(4.66) = 4.
  const auto c0x = static_cast<std::int64_t>(std::floor((x0 - reach) / size));
  const auto c1x = static_cast<std::int64_t>(std::floor((x1 + reach) / size));
  const auto c0y = static_cast<std::int64_t>(std::floor((y0 - reach) / size));
  const auto c1y = static_cast<std::int64_t>(std::floor((y1 + reach) / size));
  // Beyond nine cells on an axis the full list is walked instead of the grid. Both ways may hand
  // over resources that are farther away than reach, so callers repeat the distance test
  // themselves.
  if (c1x - c0x > 8 || c1y - c0y > 8) {
    for (const auto& [id, e] : world.resource_entities) fn(*e);
    return;
  }
  for (std::int64_t cy = c0y; cy <= c1y; ++cy) {
    for (std::int64_t cx = c0x; cx <= c1x; ++cx) {
      const auto cell = world.resource_spatial_grid.find(CellKey{cx, cy});
      if (cell == world.resource_spatial_grid.end()) continue;
      for (const std::int64_t id : cell->second) {
        // The grid may still list an id whose entity is gone; such an id is skipped.
        const auto it = world.resource_entities.find(id);
        if (it != world.resource_entities.end()) fn(*it->second);
      }
    }
  }
}

// False means the entity cannot block: no usable variant, no position or no outline for its type.
// In that case out may be partly filled and must be dropped.
bool resource_obstacle(const MovementShapes& shapes, const Map& e, ResourceObstacle& out) {
  const Value* variant = e.find("variant_id");
  const auto v = variant != nullptr ? variant->as_int() : std::nullopt;
  if (!v || *v < 0) return false;
  if (!read_position(e, out.x, out.y)) return false;
  out.outline = shapes.resource_outline(text_field(e, "resource_type"), *v, out.frame);
  return out.outline != nullptr;
}

// Any of the nine probes around (px, py), `margin` apart, inside the resource.
bool resource_hit(const ResourceObstacle& r, double px, double py, double margin, double radius) {
  const double dx = px - r.x;
  const double dy = py - r.y;
  // The outline is tested only if the unshifted point is within radius plus margin of the
  // resource's position. Parts of an outline reaching farther than that do not block.
  const double reach = radius + std::max(margin, 0.0);
  if (dx * dx + dy * dy > reach * reach) return false;
  const CollisionOutline& o = *r.outline;
  if (margin <= 0.0) {
    // World y grows upwards and image y downwards, so the height is measured from the other end. A
    // point higher in the world gets a smaller image y.
    return o.contains(px - r.x + r.frame.centre_x, r.frame.height - (py - r.y + r.frame.centre_y));
  }
  std::array<double, 9> xs{};
  std::array<double, 9> ys{};
  for (std::size_t k = 0; k < EXPANDED_PROBES.size(); ++k) {
    const double wx = px + EXPANDED_PROBES[k][0] * margin;
    const double wy = py + EXPANDED_PROBES[k][1] * margin;
    xs[k] = wx - r.x + r.frame.centre_x;
    ys[k] = r.frame.height - (wy - r.y + r.frame.centre_y);
  }
  // The probes go to the polygon test as one batch together with the outline's bounding box. The
  // mapping to image coordinates must stay the same as in the single-probe case above and in
  // resource_depth.
  return batch_probes_in_polygon(xs, ys, o.min_x, o.max_x, o.min_y, o.max_y, o.xs, o.ys);
}

// The furniture image is a square centred on the entity, so its position maps to (half, half).
// Only the outline inside that square counts, not the whole square.
bool furniture_hit_probe(const FurnitureObstacle& f, double px, double py) {
  constexpr double half = FURNITURE_IMAGE_SIZE / 2.0;
  return f.outline->contains(px - f.x + half, FURNITURE_IMAGE_SIZE - (py - f.y + half));
}

bool furniture_near(const FurnitureObstacle& f, double px, double py) {
  const double dx = px - f.x;
  const double dy = py - f.y;
  return dx * dx + dy * dy <= CLIENT_FURNITURE_RADIUS * CLIENT_FURNITURE_RADIUS;
}

bool furniture_obstacle(const MovementShapes& shapes, const Map& e, FurnitureObstacle& out) {
  if (!read_position(e, out.x, out.y)) return false;
  out.outline = shapes.furniture_outline(text_field(e, "furniture_id"), text_field(e, "direction"));
  return out.outline != nullptr;
}

// A missing trough and a nil one both mean undecided. Any other value takes the hole out of the
// collision tests.
bool hole_undecided(const Map& e) {
  const Value* trough = e.find("trough");
  return trough == nullptr || trough->is_nil();
}

bool hole_near(const HoleObstacle& h, double px, double py) {
  const double dx = px - h.x;
  const double dy = py - h.y;
  return dx * dx + dy * dy <= CLIENT_HOLE_BLOCK_RADIUS * CLIENT_HOLE_BLOCK_RADIUS;
}

// Calls fn(tx, ty, outline, piece size) for each wall tile of the 3 x 3 tiles
// around the probe's tile whose outline holds the probe; stops when fn says so.
template <class WallAt, class Fn>
bool for_walls_holding(const MovementShapes& shapes, WallAt&& wall_at, double px, double py, Fn&& fn) {
  const auto ptx = tile_of(px);
  const auto pty = tile_of(py);
  if (!ptx || !pty) return false;
  // Neighbouring tiles are included because a wall image may be larger than its tile and so cover
  // points outside it.
  for (long long ty = *pty - 1; ty <= *pty + 1; ++ty) {
    for (long long tx = *ptx - 1; tx <= *ptx + 1; ++tx) {
      if (wall_at(tx, ty) == 0) continue;
      // The piece depends on the tile one row lower in y: piece 1 if that tile has a wall too,
      // otherwise piece 0. This makes the search read up to two rows below the probe's own.
      const int piece = wall_at(tx, ty - 1) != 0 ? 1 : 0;
      const CollisionOutline* outline = shapes.wall_outline(piece);
      if (outline == nullptr) continue;
      const ImageSize size = shapes.wall_size(piece);
      // The image is centred on the tile horizontally and stands on the tile's lower edge. At py =
      // ty * TILE_SIZE the image y equals the image height, its bottom, and it shrinks as py
      // grows.
      const double ix = px - (static_cast<double>(tx) * TILE_SIZE + TILE_SIZE / 2.0) + size.width / 2.0;
      const double iy = static_cast<double>(ty) * TILE_SIZE + size.height - py;
      // The callback runs only for tiles whose outline holds the probe. Returning false keeps the
      // search going, which lets a caller either stop at the first wall or collect them all.
      if (outline->contains(ix, iy) && fn(tx, ty)) return true;
    }
  }
  return false;
}

// Where a point lies in a resource's, a wall piece's or a furniture image.
double resource_depth(const ResourceObstacle& r, double px, double py) {
  const double ix = px - r.x + r.frame.centre_x;
  const double iy = r.frame.height - (py - r.y + r.frame.centre_y);
  return r.outline->contains(ix, iy) ? r.outline->depth(ix, iy) : 0.0;
}

double furniture_depth(const FurnitureObstacle& f, double px, double py) {
  constexpr double half = FURNITURE_IMAGE_SIZE / 2.0;
  const double ix = px - f.x + half;
  const double iy = FURNITURE_IMAGE_SIZE - (py - f.y + half);
  return f.outline->contains(ix, iy) ? f.outline->depth(ix, iy) : 0.0;
}

// Must choose the piece and map the point exactly as for_walls_holding does, or the depths
// compared during a move would belong to another outline.
double wall_depth(const MovementShapes& shapes, WallWindow& walls, long long tx, long long ty, double px,
                  double py) {
  const int piece = walls.at(tx, ty - 1) != 0 ? 1 : 0;
  const CollisionOutline* o = shapes.wall_outline(piece);
  if (o == nullptr) return 0.0;
  const ImageSize size = shapes.wall_size(piece);
  const double ix = px - (static_cast<double>(tx) * TILE_SIZE + TILE_SIZE / 2.0) + size.width / 2.0;
  const double iy = static_cast<double>(ty) * TILE_SIZE + size.height - py;
  return o->contains(ix, iy) ? o->depth(ix, iy) : 0.0;
}

// An obstacle the start already touches stops a sub-step only when the probe
// lies inside its outline deeper than the start did: walking out of it, or
// along it, stays free (the server lets a player stand a little inside).
constexpr double DEEPER_EPSILON = 1e-9;

// Index of the first terrain-blocked sub-step, or `steps`.
int first_terrain_block(const GameViewState& state, ChunkReader& reader, double fx, double fy, double sx,
                        double sy, int steps) {
  // The box spans the first to the last sub-step and leaves the start out, since sub-step i is
  // probed at i + 1 step lengths.
  const double lx = fx + sx * steps;
  const double ly = fy + sy * steps;
  const auto x0 = tile_of(std::min(fx + sx, lx));
  const auto x1 = tile_of(std::max(fx + sx, lx));
  const auto y0 = tile_of(std::min(fy + sy, ly));
  const auto y1 = tile_of(std::max(fy + sy, ly));
  // A path leaving the tested coordinates is reported as free of terrain, in line with tile_of
  // treating such points as free.
  if (!x0 || !x1 || !y0 || !y1) return steps;
  // The window is the covered tiles plus one on each side: tiles 5 to 7 give base 4 and width 7 -
  // 5 + 3 = 5. The 1e9 bound keeps the base within int, which the batch check takes.
  if (*x1 - *x0 + 3 <= MAX_PREDICTION_WINDOW_TILES && *y1 - *y0 + 3 <= MAX_PREDICTION_WINDOW_TILES &&
      std::fabs(static_cast<double>(*x0)) < 1e9 && std::fabs(static_cast<double>(*y0)) < 1e9) {
    const long long base_x = *x0 - 1;
    const long long base_y = *y0 - 1;
    const int w = static_cast<int>(*x1 - *x0 + 3);
    const int h = static_cast<int>(*y1 - *y0 + 3);
    thread_local std::vector<std::int32_t> tiles;
    thread_local std::vector<std::int32_t> corners;
    const bool underground = state.connection.layer() != 0;
    // The buffers are kept per thread to reuse their memory, so they must be refilled on each
    // call. The fill values, 0 for tiles and 1 for corners, are both free, and cells of unloaded
    // chunks keep them.
    tiles.assign(static_cast<std::size_t>(w * h), 0);
    corners.assign(underground ? 0 : static_cast<std::size_t>(w * h * 4), 1);
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        int cx = 0, cy = 0;
        const ClientChunk* c = reader.chunk_of_tile(base_x + i, base_y + j, cx, cy);
        if (c == nullptr) continue;
        const std::size_t cell = static_cast<std::size_t>(j * w + i);
        if (underground) {
          tiles[cell] = c->tile_fast(cx, cy);
        } else {
          const std::int32_t* k = c->corners_fast(cx, cy);
          std::copy(k, k + 4, corners.begin() + static_cast<std::ptrdiff_t>(cell * 4));
        }
      }
    }
    return terrain_check_substeps(fx, fy, sx, sy, steps, TILE_SIZE, static_cast<int>(base_x),
                                  static_cast<int>(base_y), w, h, tiles, corners, underground);
  }
  // The slow path for oversized windows applies the same rule through terrain_blocks and also
  // returns the zero-based index of the first blocked sub-step.
  for (int i = 0; i < steps; ++i) {
    const auto tx = tile_of(fx + sx * (i + 1));
    const auto ty = tile_of(fy + sy * (i + 1));
    if (tx && ty && reader.terrain_blocks(*tx, *ty)) return i;
  }
  return steps;
}

}  // namespace

// Values are copied unchecked. The prediction raises a negative margin or lookahead to 0 itself.
PredictionTuning PredictionTuning::from(const ReconciliationState& r) {
  PredictionTuning t;
  t.resource_radius = r.client_collision_radius_px;
  t.lookahead = r.client_collision_lookahead_px;
  t.margin = r.client_resource_collision_margin_px;
  t.feet_offset = r.player_feet_offset_y;
  return t;
}

// Tests terrain in general: underground it reports a blocking tile by the same call. Unloaded
// terrain and points out of range give false.
bool client_point_has_water(const GameViewState& state, double x, double y) {
  const auto tx = tile_of(x);
  const auto ty = tile_of(y);
  if (!tx || !ty) return false;
  ChunkReader reader(state);
  return reader.terrain_blocks(*tx, *ty);
}

bool client_point_collides_with_resources_expanded(const GameViewState& state, const MovementShapes& shapes,
                                                   double x, double y, double margin, double radius) {
  if (!finite_point(x, y)) return false;
  const double m = std::max(margin, 0.0);
  bool hit = false;
  for_resources_near(state, x, y, x, y, radius + m, [&](const Map& e) {
    // The visitor cannot be stopped early, so once something is hit the remaining calls return at
    // once and keep the result.
    if (hit) return;
    ResourceObstacle r;
    if (resource_obstacle(shapes, e, r)) hit = resource_hit(r, x, y, m, radius);
  });
  return hit;
}

bool client_point_collides_with_resources(const GameViewState& state, const MovementShapes& shapes, double x,
                                          double y, double radius) {
  return client_point_collides_with_resources_expanded(state, shapes, x, y, 0.0, radius);
}

bool client_point_collides_with_building_walls(const GameViewState& state, const MovementShapes& shapes,
                                               double x, double y, double margin) {
  if (!finite_point(x, y)) return false;
  ChunkReader reader(state);
  auto wall_at = [&](long long tx, long long ty) { return reader.wall(tx, ty); };
  for (const auto& p : CROSS_PROBES) {
    // The callback accepts the first wall found, so touching one with any of the five probes is
    // enough.
    if (for_walls_holding(shapes, wall_at, x + p[0] * margin, y + p[1] * margin,
                          [](long long, long long) { return true; })) {
      return true;
    }
  }
  return false;
}

bool client_point_collides_with_furniture(const GameViewState& state, const MovementShapes& shapes, double x,
                                          double y, double margin) {
  if (!finite_point(x, y)) return false;
  for (const auto& [id, e] : state.world.furniture_entities) {
    FurnitureObstacle f;
    // The distance is measured from the unshifted point, so the margin does not extend the range
    // at which furniture is considered.
    if (!furniture_obstacle(shapes, *e, f) || !furniture_near(f, x, y)) continue;
    for (const auto& p : CROSS_PROBES) {
      if (furniture_hit_probe(f, x + p[0] * margin, y + p[1] * margin)) return true;
    }
  }
  return false;
}

bool client_point_collides_with_holes(const GameViewState& state, double x, double y) {
  if (state.connection.layer() != 0 || !finite_point(x, y)) return false;
  for (const auto& [id, e] : state.world.hole_entities) {
    HoleObstacle h;
    if (hole_undecided(*e) && read_position(*e, h.x, h.y) && hole_near(h, x, y)) return true;
  }
  return false;
}

// Gives no allowance for a start inside an obstacle, so a point may collide here although a
// predicted move away from it is free. Terrain and holes are tested without the margin.
bool client_point_collides(const GameViewState& state, const MovementShapes& shapes, double x, double y,
                           const PredictionTuning& tuning) {
  return client_point_has_water(state, x, y) ||
         client_point_collides_with_resources_expanded(state, shapes, x, y, tuning.margin,
                                                       tuning.resource_radius) ||
         client_point_collides_with_building_walls(state, shapes, x, y, tuning.margin) ||
         client_point_collides_with_furniture(state, shapes, x, y, tuning.margin) ||
         client_point_collides_with_holes(state, x, y);
}

PredictedMove client_predict_move_no_slide(const GameViewState& state, const MovementShapes& shapes, double x,
                                           double y, double vx, double vy, double dt,
                                           const PredictionTuning& tuning) {
  PredictedMove out{x, y, false};
  // These cases return the start unblocked. Checking them first keeps NaN out of the step count
  // and the tile casts.
  if (!finite_point(x, y) || !std::isfinite(vx) || !std::isfinite(vy) || !std::isfinite(dt) || dt <= 0.0) {
    return out;
  }
  const double dx = vx * dt;
  const double dy = vy * dt;
  // Past this line the velocity is not zero, so dividing by speed below is defined.
  if (dx == 0.0 && dy == 0.0) return out;
  const int steps = move_substep_count(dx, dy);
  const double sx = dx / steps;
  const double sy = dy / steps;
  const double speed = std::hypot(vx, vy);
  const double ux = vx / speed;
  const double uy = vy / speed;
  const double look = std::max(tuning.lookahead, 0.0);
  const double margin = std::max(tuning.margin, 0.0);
  const double feet_x = x;
  // The player's y lies above the feet. With an offset of 30, a player at y = 100 is tested at y =
  // 70, while the result is still given as a player position.
  const double feet_y = y - tuning.feet_offset;
  const double probe_x = feet_x + ux * look;
  const double probe_y = feet_y + uy * look;
  const double end_x = probe_x + dx;
  const double end_y = probe_y + dy;
  // No sub-step probe is farther from the feet than the length of the move plus the lookahead. The
  // furniture and hole filters below depend on this bound.
  const double reach = std::hypot(dx, dy) + look;

  ChunkReader reader(state);
  const int terrain_limit = first_terrain_block(state, reader, probe_x, probe_y, sx, sy, steps);

  // The obstacles any sub-step could meet, each once, with whether the start
  // already touches it and how deep inside it the start is.
  thread_local std::vector<ResourceObstacle> resources;
  // These lists keep their memory between moves, and with it the entries and borrowed outline
  // pointers of the last move, so they are cleared before anything reads them.
  thread_local std::vector<FurnitureObstacle> furniture;
  thread_local std::vector<HoleObstacle> holes;
  thread_local std::vector<WallTouch> touched_walls;
  resources.clear();
  furniture.clear();
  holes.clear();
  touched_walls.clear();
  // The box runs from the feet to the last probe, which takes in the start as well as every
  // sub-step.
  const double bx0 = std::min(feet_x, end_x);
  const double bx1 = std::max(feet_x, end_x);
  const double by0 = std::min(feet_y, end_y);
  const double by1 = std::max(feet_y, end_y);
  // If terrain stops the very first sub-step, the loop below ends before it tests any object, so
  // gathering them would be wasted work.
  if (terrain_limit > 0) {
    for_resources_near(state, bx0, by0, bx1, by1, tuning.resource_radius + margin, [&](const Map& e) {
      ResourceObstacle r;
      if (!resource_obstacle(shapes, e, r)) return;
      // Distance from the resource to the box along one axis, 0 when it lies between the sides.
      // For a box from 100 to 120 and a resource at 90 this gives 10.
      const double ddx = std::max({bx0 - r.x, 0.0, r.x - bx1});
      const double ddy = std::max({by0 - r.y, 0.0, r.y - by1});
      const double near = tuning.resource_radius + margin;
      if (ddx * ddx + ddy * ddy > near * near) return;
      r.overlapped = resource_hit(r, feet_x, feet_y, margin, tuning.resource_radius);
      // A start within the margin but outside the outline is overlapped with depth 0. It may then
      // move freely within the margin, but a probe inside the outline stops it.
      if (r.overlapped) r.depth = resource_depth(r, feet_x, feet_y);
      resources.push_back(r);
    });
    const double furniture_reach = CLIENT_FURNITURE_RADIUS + reach + margin;
    for (const auto& [id, e] : state.world.furniture_entities) {
      FurnitureObstacle f;
      if (!furniture_obstacle(shapes, *e, f)) continue;
      if (distance_squared_fast(f.x, f.y, feet_x, feet_y) > furniture_reach * furniture_reach) continue;
      for (const auto& p : CROSS_PROBES) {
        f.overlapped =
            f.overlapped || (furniture_near(f, feet_x, feet_y) &&
                             furniture_hit_probe(f, feet_x + p[0] * margin, feet_y + p[1] * margin));
      }
      if (f.overlapped) f.depth = furniture_depth(f, feet_x, feet_y);
      furniture.push_back(f);
    }
    if (state.connection.layer() == 0) {
      const double hole_reach = CLIENT_HOLE_BLOCK_RADIUS + reach;
      for (const auto& [id, e] : state.world.hole_entities) {
        HoleObstacle h;
        if (!hole_undecided(*e) || !read_position(*e, h.x, h.y)) continue;
        if (distance_squared_fast(h.x, h.y, feet_x, feet_y) > hole_reach * hole_reach) continue;
        h.overlapped = hole_near(h, feet_x, feet_y);
        // With a radius of 14, feet 10 away from the hole have a depth of 4. A later probe 12 away
        // has depth 2 and is free, one 9 away has depth 5 and blocks.
        if (h.overlapped) h.depth = CLIENT_HOLE_BLOCK_RADIUS - distance(h.x, h.y, feet_x, feet_y);
        holes.push_back(h);
      }
    }
  }

  const double wall_pad = margin + look + 1.0;
  const auto wx0 = tile_of(bx0 - wall_pad);
  const auto wx1 = tile_of(bx1 + wall_pad);
  const auto wy0 = tile_of(by0 - wall_pad);
  const auto wy1 = tile_of(by1 + wall_pad);
  // The window is widened beyond the padded path by the tiles for_walls_holding looks at: one on
  // each side, and two at the low y end for its choice of piece. Without them surely_empty could
  // miss a wall next to the path.
  WallWindow walls(reader, wx0.value_or(0) - 1, wy0.value_or(0) - 2, wx1.value_or(0) + 1,
                   wy1.value_or(0) + 1);
  auto wall_at = [&](long long tx, long long ty) { return walls.at(tx, ty); };
  const bool no_walls =
      walls.surely_empty() || (shapes.wall_outline(0) == nullptr && shapes.wall_outline(1) == nullptr);
  if (terrain_limit > 0 && !no_walls) {
    for (const auto& p : CROSS_PROBES) {
      for_walls_holding(
          shapes, wall_at, feet_x + p[0] * margin, feet_y + p[1] * margin, [&](long long tx, long long ty) {
            for (const WallTouch& t : touched_walls) {
              // Several of the five probes can find the same tile, which is recorded once.
              // Returning false in both cases makes the search visit the other walls as well.
              if (t.tx == tx && t.ty == ty) return false;
            }
            touched_walls.push_back({tx, ty, wall_depth(shapes, walls, tx, ty, feet_x, feet_y)});
            return false;
          });
    }
  }

  // Tells whether one sub-step's probe point is stopped. Objects not touched at the start block
  // within the margin, while touched ones are judged by the depth of the bare point, without the
  // margin.
  auto objects_block = [&](double px, double py) {
    for (const ResourceObstacle& r : resources) {
      if (r.overlapped) {
        if (resource_depth(r, px, py) > r.depth + DEEPER_EPSILON) return true;
      } else if (resource_hit(r, px, py, margin, tuning.resource_radius)) {
        return true;
      }
    }
    if (!no_walls) {
      for (const auto& p : CROSS_PROBES) {
        const bool hit = for_walls_holding(
            shapes, wall_at, px + p[0] * margin, py + p[1] * margin, [&](long long tx, long long ty) {
              for (const WallTouch& t : touched_walls) {
                if (t.tx == tx && t.ty == ty) {
                  // Compares the unshifted point even if a shifted probe found the wall, because
                  // the starting depth was taken at the bare feet. A wall that is not deeper
                  // yields false and the search goes on to other walls.
                  return wall_depth(shapes, walls, tx, ty, px, py) > t.depth + DEEPER_EPSILON;
                }
              }
              return true;
            });
        if (hit) return true;
      }
    }
    for (const FurnitureObstacle& f : furniture) {
      if (!furniture_near(f, px, py)) continue;
      if (f.overlapped) {
        if (furniture_depth(f, px, py) > f.depth + DEEPER_EPSILON) return true;
        continue;
      }
      for (const auto& p : CROSS_PROBES) {
        if (furniture_hit_probe(f, px + p[0] * margin, py + p[1] * margin)) return true;
      }
    }
    for (const HoleObstacle& h : holes) {
      if (!hole_near(h, px, py)) continue;
      if (!h.overlapped || CLIENT_HOLE_BLOCK_RADIUS - distance(h.x, h.y, px, py) > h.depth + DEEPER_EPSILON) {
        return true;
      }
    }
    return false;
  };

  int accepted = 0;
  for (int i = 0; i < steps; ++i) {
    // The terrain limit is an index, so with a limit of 3 the sub-steps 0, 1 and 2 can still be
    // accepted and the move ends three step lengths from the start.
    if (i >= terrain_limit) {
      out.blocked = true;
      break;
    }
    const double k = static_cast<double>(i + 1);
    if (objects_block(probe_x + sx * k, probe_y + sy * k)) {
      out.blocked = true;
      break;
    }
    accepted = i + 1;
  }
  // The accepted steps are added to the player's position, not to the probe, so neither the feet
  // offset nor the lookahead leaks into the result. If none was accepted, this is the start
  // itself.
  out.x = x + sx * accepted;
  out.y = y + sy * accepted;
  return out;
}

}  // namespace morevanth
