/*
 * Loads tilesets into parallel stores keyed by group, object type and tile id: outlines as drawn,
 * image sizes and inset test shapes. The biome, building and furniture loaders all end in
 * store_tileset, which fills these stores, and furniture also records which tile serves which
 * direction. Queries are plain lookups, and check_collision first converts the world point into
 * image pixels. Nothing here locks the stores, so loading has to be finished before other threads
 * query them.
 */
#include "server/collision/collision_manager.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <system_error>
#include <vector>

#include "shared/collision_art.h"
#include "shared/console.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

void log_line(const std::string& text) {
  console_print(text);
}

// The error_code overload makes an unreadable path count as absent instead of throwing; the two
// helpers below work the same way.
bool dir_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Names of the subdirectories of dir, ascending; empty when it cannot be listed.
std::vector<std::string> subdirectory_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A listing error ends the loop but keeps the names gathered so far. The entry's own type_ec is
  // separate, so one entry of unreadable type is skipped without stopping the rest.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec)) names.push_back(it->path().filename().string());
  }
  // Directory iteration has no specified order; sorting makes loading and its log lines come out
  // the same on each run.
  std::sort(names.begin(), names.end());
  return names;
}

// Descends one level at a time with find rather than operator[], so a query cannot insert empty
// entries. The returned pointer refers into the store and is valid until that tile map is
// replaced.
template <typename T>
const T* find_in(const CollisionManager::ShapeStore<T>& store, std::string_view biome_id,
                 std::string_view object_type, int tile_id) {
  const auto biome = store.find(biome_id);
  if (biome == store.end()) return nullptr;
  const auto type = biome->second.find(object_type);
  if (type == biome->second.end()) return nullptr;
  const auto tile = type->second.find(tile_id);
  return tile == type->second.end() ? nullptr : &tile->second;
}

// A key alone proves nothing, because load_all_biomes registers a biome before it knows whether
// any shape exists; at least one non-empty tile map is required.
template <typename T>
bool biome_has_entries(const CollisionManager::ShapeStore<T>& store, std::string_view biome_id) {
  const auto biome = store.find(biome_id);
  if (biome == store.end()) return false;
  return std::any_of(biome->second.begin(), biome->second.end(),
                     [](const auto& type) { return !type.second.empty(); });
}

}  // namespace

// With cx 64, cy 96, h 192 and an object at (100, 200), the world point (110, 230) gives x = 110 -
// 100 + 64 = 74 and y = 192 - (230 - 200 + 96) = 66.
ShapePoint world_to_image(double x, double y, double object_x, double object_y, double cx, double cy,
                          double h) {
  return {x - object_x + cx, h - (y - object_y + cy)};
}

void CollisionManager::load_all_biomes(const std::filesystem::path& biomes_path) {
  if (!dir_exists(biomes_path)) {
    log_line("⚠️  Collision: Biomes directory not found: " + biomes_path.string());
    return;
  }
  int total = 0;
  for (const std::string& biome_id : subdirectory_names(biomes_path)) {
    // Registers the biome even if none of its tilesets yields a shape, so it is counted in the
    // summary; an existing entry keeps its contents.
    collision_data_.try_emplace(biome_id);
    const std::filesystem::path objects = biomes_path / biome_id / "objects";
    for (std::string_view type : RESOURCE_OBJECT_TYPES) {
      const std::string name(type);
      total += load_tileset(biome_id, type, objects / name / (name + ".tsx"));
    }
  }
  if (total > 0) {
    log_line("✅ Collision: Loaded " + std::to_string(total) + " collision shapes across " +
             std::to_string(collision_data_.size()) + " biomes");
  }
}

void CollisionManager::load_building_assets(const std::filesystem::path& base_path) {
  if (!dir_exists(base_path)) {
    log_line("⚠️  Collision: Building assets directory not found: " + base_path.string());
    return;
  }
  const int total_loaded = load_tileset(BUILDING_GROUP, BRICK_WALL, base_path / BRICK_WALL_TILESET);
  if (total_loaded > 0) {
    log_line("✅ Collision: Loaded " + std::to_string(total_loaded) + " building collision shapes");
  }
  const std::filesystem::path furniture_dir = base_path / "furniture";
  if (dir_exists(furniture_dir)) load_furniture(furniture_dir);
}

// Reads and stores in two steps instead of calling load_tileset, because the direction map is
// built from the same parsed data. Subdirectories without a tileset of their own name are skipped
// silently.
void CollisionManager::load_furniture(const std::filesystem::path& furniture_dir) {
  int total = 0;
  for (const std::string& name : subdirectory_names(furniture_dir)) {
    const std::filesystem::path file = furniture_dir / name / (name + ".tsx");
    if (!file_exists(file)) continue;
    const std::optional<TilesetData> data = read_tileset(FURNITURE_GROUP, name, file);
    if (!data) continue;
    std::map<std::string, int, std::less<>> directions;
    for (const auto& [tile_id, tile] : data->tiles) {
      // A direction declared on two tiles keeps the first (lowest id).
      if (!tile.direction.empty()) directions.try_emplace(tile.direction, tile_id);
    }
    // An asset without declared directions gets no entry, so furniture_tile answers nothing for
    // it.
    if (!directions.empty()) furniture_direction_map_[name] = std::move(directions);
    total += store_tileset(FURNITURE_GROUP, name, *data);
  }
  if (total > 0) log_line("✅ Collision: Loaded " + std::to_string(total) + " furniture collision shapes");
}

// A missing file is silent and counts as 0, since not every biome needs every object type; a file
// that exists but fails to load is logged by read_tileset.
int CollisionManager::load_tileset(std::string_view biome_id, std::string_view object_type,
                                   const std::filesystem::path& file) {
  if (!path_exists(file)) return 0;
  const std::optional<TilesetData> data = read_tileset(biome_id, object_type, file);
  return data ? store_tileset(biome_id, object_type, *data) : 0;
}

std::optional<TilesetData> CollisionManager::read_tileset(std::string_view biome_id,
                                                          std::string_view object_type,
                                                          const std::filesystem::path& file) const {
  // Turning the exception into an empty result lets the callers' loops go on with the next
  // tileset.
  try {
    return read_tileset_file(file);
  } catch (const std::exception& e) {
    log_line("   ⚠️  Failed to load " + std::string(biome_id) + "/" + std::string(object_type) + ": " +
             e.what());
    return std::nullopt;
  }
}

// Replaces the maps of one object type as a whole instead of merging tiles. Without any outline it
// returns early: sizes are still updated, but outlines and test shapes stored earlier for this
// type stay.
int CollisionManager::store_tileset(std::string_view biome_id, std::string_view object_type,
                                    const TilesetData& data) {
  std::map<int, ShapePolygon> polygons;
  std::map<int, ImageSize> sizes;
  for (const auto& [tile_id, tile] : data.tiles) {
    if (tile.image) sizes.emplace(tile_id, *tile.image);
    if (tile.collision) polygons.emplace(tile_id, *tile.collision);
  }
  const std::string biome(biome_id);
  const std::string type(object_type);
  if (!sizes.empty()) dimensions_[biome][type] = std::move(sizes);
  if (polygons.empty()) return 0;

  // Counted before the map is moved away below. The count covers outlines as drawn, including
  // those for which no test shape can be built.
  const int count = static_cast<int>(polygons.size());
  log_line("   📦 " + biome + "/" + type + ": " + std::to_string(count) + " shapes");
  std::map<int, PreparedShape> prepared;
  for (const auto& [tile_id, outline] : polygons) {
    // A refused outline is left out of the prepared map only; check_collision then falls back to
    // the outline as drawn.
    if (auto shape = PreparedShape::build_inset(outline, SERVER_COLLISION_INSET_PX)) {
      prepared.emplace(tile_id, std::move(*shape));
    }
  }
  // This destroys the previous outlines of the type, which ends pointers obtained from
  // get_collision_polygon. The polygon cache is keyed by such addresses but compares the points
  // before using an entry.
  collision_data_[biome][type] = std::move(polygons);
  test_shapes_[biome][type] = std::move(prepared);
  return count;
}

const ShapePolygon* CollisionManager::get_collision_polygon(std::string_view biome_id,
                                                            std::string_view object_type, int tile_id) const {
  return find_in(collision_data_, biome_id, object_type, tile_id);
}

const PreparedShape* CollisionManager::get_test_shape(std::string_view biome_id, std::string_view object_type,
                                                      int tile_id) const {
  return find_in(test_shapes_, biome_id, object_type, tile_id);
}

std::optional<ImageSize> CollisionManager::get_dimensions(std::string_view biome_id,
                                                          std::string_view object_type, int tile_id) const {
  const ImageSize* size = find_in(dimensions_, biome_id, object_type, tile_id);
  return size != nullptr ? std::optional<ImageSize>(*size) : std::nullopt;
}

bool CollisionManager::has_biome_data(std::string_view biome_id) const {
  return biome_has_entries(collision_data_, biome_id) || biome_has_entries(dimensions_, biome_id);
}

std::optional<int> CollisionManager::furniture_tile(std::string_view asset_name,
                                                    std::string_view direction) const {
  const auto asset = furniture_direction_map_.find(asset_name);
  if (asset == furniture_direction_map_.end()) return std::nullopt;
  const auto tile = asset->second.find(direction);
  if (tile == asset->second.end()) return std::nullopt;
  return tile->second;
}

// The prepared shape decides whenever there is one, so a point between the drawn edge and the
// inset edge does not collide. The even-odd test on the drawn outline is used only when
// preparation failed.
bool CollisionManager::check_collision(double x, double y, std::string_view biome_id,
                                       std::string_view object_type, double object_x, double object_y,
                                       int tile_id, double cx, double cy, double h) const {
  const ShapePolygon* outline = get_collision_polygon(biome_id, object_type, tile_id);
  if (outline == nullptr) return false;
  const ShapePoint local = world_to_image(x, y, object_x, object_y, cx, cy, h);
  if (const PreparedShape* shape = get_test_shape(biome_id, object_type, tile_id)) {
    return shape->contains_strictly(local.x, local.y);
  }
  return point_in_polygon(local.x, local.y, *outline);
}

// Const for callers although it may add a cache entry; the cache is mutable and guards itself with
// its own mutex.
bool CollisionManager::point_in_polygon(double x, double y, const ShapePolygon& polygon) const {
  return polygon_cache_.contains(x, y, polygon);
}

std::size_t CollisionManager::shape_count() const {
  std::size_t count = 0;
  for (const auto& [biome, types] : collision_data_) {
    for (const auto& [type, tiles] : types) count += tiles.size();
  }
  return count;
}

}  // namespace morevanth
