/*
 * Reads collision polygons from tileset files and keeps them as outlines in image coordinates,
 * keyed by tile id, for the movement tests to look up. Loading turns each usable polygon into an
 * outline with its bounding box and stores it under a resource type, a wall piece or a furniture
 * art name. The lookups translate game names and variants into those keys and return null where
 * nothing should block. The pointers they return refer into the stored tables, so loading or
 * setting shapes must not happen while a caller still holds one.
 */
#include "client/view/movement_shapes.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "shared/console.h"
#include "shared/kernels.h"
#include "shared/tileset_file.h"

namespace morevanth {
namespace {

// A missing file gives nullopt silently, while one that cannot be parsed is also reported on the
// console. Either way loading continues with the remaining files.
std::optional<TilesetData> read_quietly(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  try {
    return read_tileset_file(file);
  } catch (const std::exception& e) {
    console_print("⚠️ Collision outlines of " + file.string() + " unreadable: " + e.what());
    return std::nullopt;
  }
}

// Sizes and outlines are filled independently, so a tile can have an image size but no outline
// when its polygon is absent or rejected.
ObjectShapes shapes_of(const TilesetData& data) {
  ObjectShapes out;
  for (const auto& [id, tile] : data.tiles) {
    if (tile.image) out.sizes.emplace(id, *tile.image);
    if (!tile.collision) continue;
    if (auto outline = CollisionOutline::from(*tile.collision)) out.outlines.emplace(id, std::move(*outline));
  }
  return out;
}

}  // namespace

// Rejects polygons with fewer than three points or with a non-finite coordinate, so an existing
// outline has usable bounds. The centre is that of the bounding box, not of the area: x values 0,
// 2 and 10 give 5.
std::optional<CollisionOutline> CollisionOutline::from(const ShapePolygon& polygon) {
  if (polygon.size() < 3) return std::nullopt;
  CollisionOutline o;
  o.xs.reserve(polygon.size());
  o.ys.reserve(polygon.size());
  o.min_x = o.min_y = INFINITY;
  o.max_x = o.max_y = -INFINITY;
  for (const ShapePoint& p : polygon) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    o.xs.push_back(p.x);
    o.ys.push_back(p.y);
    o.min_x = std::min(o.min_x, p.x);
    o.max_x = std::max(o.max_x, p.x);
    o.min_y = std::min(o.min_y, p.y);
    o.max_y = std::max(o.max_y, p.y);
  }
  o.centre_x = (o.min_x + o.max_x) / 2.0;
  o.centre_y = (o.min_y + o.max_y) / 2.0;
  return o;
}

bool CollisionOutline::contains(double x, double y) const {
  // The box test is a cheap way out before the polygon test, which is needed because the box also
  // covers points outside the outline.
  if (x < min_x || x > max_x || y < min_y || y > max_y) return false;
  return point_in_polygon_inner(x, y, xs, ys);
}

// Distance to the nearest edge, whichever side the point is on, so callers check contains first.
// In a square from 0 to 10 the point (3, 5) is 3, 7, 5 and 5 from the sides and gets 3.
double CollisionOutline::depth(double x, double y) const {
  double best = INFINITY;
  const std::size_t n = xs.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double ax = xs[i], ay = ys[i];
    // The modulo joins the last point to the first, closing the polygon.
    const double bx = xs[(i + 1) % n], by = ys[(i + 1) % n];
    const double ex = bx - ax, ey = by - ay;
    const double len2 = ex * ex + ey * ey;
    // t is the place of the nearest point along the edge, clamped so that it stays between the
    // ends. An edge of zero length uses its start point, which avoids dividing by 0.
    double t = len2 > 0.0 ? ((x - ax) * ex + (y - ay) * ey) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = ax + t * ex - x, dy = ay + t * ey - y;
    best = std::min(best, dx * dx + dy * dy);
  }
  return std::sqrt(best);
}

void MovementShapes::load_resources(const std::filesystem::path& assets_dir, std::string_view assets_id,
                                    std::string_view fallback_id) {
  auto read_biome = [&](std::string_view id) {
    std::map<std::string, ObjectShapes, std::less<>> found;
    if (id.empty()) return found;
    const std::filesystem::path objects = assets_dir / "biomes" / std::string(id) / "objects";
    for (std::string_view type : RESOURCE_OBJECT_TYPES) {
      const std::string name(type);
      if (auto data = read_quietly(objects / name / (name + ".tsx"))) {
        ObjectShapes shapes = shapes_of(*data);
        // A type without any shapes is left out, so an empty result means that the biome offered
        // nothing.
        if (!shapes.outlines.empty() || !shapes.sizes.empty()) found.emplace(name, std::move(shapes));
      }
    }
    return found;
  };
  resources_ = read_biome(assets_id);
  // The fallback replaces the whole set and does not fill in single missing types. The id stored
  // below is the requested one even when the fallback supplied the shapes.
  if (resources_.empty() && fallback_id != assets_id) resources_ = read_biome(fallback_id);
  resources_id_ = std::string(assets_id);
}

void MovementShapes::load_building(const std::filesystem::path& assets_dir) {
  const std::filesystem::path building = assets_dir / "building";
  // If the wall tileset cannot be read, the walls loaded earlier stay in place. If it can, both
  // pieces are reset first, so an outline missing from the new file does not survive from the old
  // one.
  if (auto data = read_quietly(building / BRICK_WALL_TILESET)) {
    ObjectShapes shapes = shapes_of(*data);
    for (int piece = 0; piece < 2; ++piece) {
      walls_[piece].reset();
      wall_sizes_[piece] = BRICK_WALL_DEFAULT_SIZE;
      if (auto it = shapes.outlines.find(piece); it != shapes.outlines.end()) walls_[piece] = it->second;
      if (auto it = shapes.sizes.find(piece); it != shapes.sizes.end()) wall_sizes_[piece] = it->second;
    }
  }
  furniture_.clear();
  std::error_code ec;
  // The error code versions keep a missing or unreadable directory from throwing; the loop then
  // simply ends with the furniture found so far.
  for (std::filesystem::directory_iterator it(building / "furniture", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    auto data = read_quietly(it->path() / (name + ".tsx"));
    if (!data) continue;
    FurnitureShapes shapes;
    for (const auto& [tile_id, tile] : data->tiles) {
      // A facing declared on two tiles keeps the first (lowest id), as on the server.
      if (!tile.direction.empty()) shapes.tile_by_direction.try_emplace(tile.direction, tile_id);
    }
    // Image sizes are dropped because the furniture tests assume one fixed image size.
    shapes.outlines = shapes_of(*data).outlines;
    furniture_.emplace(name, std::move(shapes));
  }
}

const CollisionOutline* MovementShapes::resource_outline(std::string_view resource_type, std::int64_t variant,
                                                         SpriteFrame& frame) const {
  // The upper bound keeps the cast to int below from changing the value.
  if (variant < 0 || variant > 1'000'000) return nullptr;
  const std::optional<ResourceArt> art = blocking_resource_art(resource_type);
  if (!art) return nullptr;
  const auto shapes = resources_.find(art->object_type);
  if (shapes == resources_.end()) return nullptr;
  const int tile = static_cast<int>(variant);
  const auto outline = shapes->second.outlines.find(tile);
  if (outline == shapes->second.outlines.end()) return nullptr;
  const auto size = shapes->second.sizes.find(tile);
  // frame is written only when an outline is returned. A tile without a recorded image size passes
  // nullopt, leaving the size to the art description.
  frame = resource_sprite_frame(
      *art, size != shapes->second.sizes.end() ? std::optional(size->second) : std::nullopt);
  return &outline->second;
}

// Null for a piece outside 0 and 1 or one without an outline, which the wall tests take as not
// blocking.
const CollisionOutline* MovementShapes::wall_outline(int piece) const {
  if (piece < 0 || piece > 1 || !walls_[piece]) return nullptr;
  return &*walls_[piece];
}

ImageSize MovementShapes::wall_size(int piece) const {
  return wall_sizes_[piece == 1 ? 1 : 0];
}

const CollisionOutline* MovementShapes::furniture_outline(std::string_view furniture_id,
                                                          std::string_view direction) const {
  const std::string_view art = furniture_art_name(furniture_id);
  if (art.empty()) return nullptr;
  const auto shapes = furniture_.find(art);
  if (shapes == furniture_.end()) return nullptr;
  // There are two fallbacks: an empty direction is replaced by the default one, and a direction no
  // tile declares leads to the default tile. If that tile has no outline, the furniture does not
  // block.
  if (direction.empty()) direction = FURNITURE_FALLBACK_DIRECTION;
  const auto tile = shapes->second.tile_by_direction.find(direction);
  const int id = tile != shapes->second.tile_by_direction.end() ? tile->second : FURNITURE_FALLBACK_TILE;
  const auto outline = shapes->second.outlines.find(id);
  return outline != shapes->second.outlines.end() ? &outline->second : nullptr;
}

std::size_t MovementShapes::outline_count() const {
  std::size_t n = 0;
  for (const auto& [type, shapes] : resources_) n += shapes.outlines.size();
  for (const auto& wall : walls_) n += wall ? 1 : 0;
  for (const auto& [art, shapes] : furniture_) n += shapes.outlines.size();
  return n;
}

// Replaces all shapes of the type, and leaves the recorded biome id alone.
void MovementShapes::set_resource_shapes(std::string_view object_type, ObjectShapes shapes) {
  resources_[std::string(object_type)] = std::move(shapes);
}

void MovementShapes::set_wall(int piece, CollisionOutline outline, ImageSize size) {
  if (piece < 0 || piece > 1) return;
  walls_[piece] = std::move(outline);
  wall_sizes_[piece] = size;
}

// Keyed by art name, the name furniture_outline derives from a furniture id, so passing the id
// itself works only where the two are equal.
void MovementShapes::set_furniture(std::string_view art,
                                   std::map<std::string, int, std::less<>> tile_by_direction,
                                   std::map<int, CollisionOutline> outlines) {
  furniture_[std::string(art)] = FurnitureShapes{std::move(tile_by_direction), std::move(outlines)};
}

}  // namespace morevanth
