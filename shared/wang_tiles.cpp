/*
 * Reads a tileset's metadata into a list of tiles with corner patterns, then picks a tile for the
 * terrain ids at four world corners. Parsing fails as a whole, with a reason, when the outer
 * structure is wrong, but a bad tile is only skipped or left without its corners or box. Both
 * sides of a match use the order NW, NE, SW, SE, with 0 for lower and 1 for upper: the file's
 * values come through corner_value, the world's through reduce_wang_corners.
 */
#include "shared/wang_tiles.h"

#include <algorithm>
#include <cmath>

#include "shared/json_value.h"
#include "shared/value.h"

namespace morevanth {
namespace {

// A tile id may be written as text or as a number; both name the same tile.
std::optional<std::string> id_text(const Value* v) {
  if (v == nullptr) return std::nullopt;
  if (const std::string* s = v->as_str()) return *s;
  if (const auto i = v->as_int()) return std::to_string(*i);
  // Reached by integers above INT64_MAX, which as_int does not return.
  if (const auto u = v->as_uint()) return std::to_string(*u);
  return std::nullopt;
}

// "lower" is 0, any other text 1, an integral number as it is.
std::optional<std::int64_t> corner_value(const Value* v) {
  if (v == nullptr) return std::nullopt;
  if (const std::string* s = v->as_str()) return *s == "lower" ? 0 : 1;
  // Numbers other than 0 and 1 are kept, but such a tile can't match, as the reduced world pattern
  // holds only those two.
  if (const auto i = v->as_int()) return *i;
  if (v->is_float()) {
    const double d = *v->as_number();
    // 1.0 counts as 1, while 0.5 is unreadable. The bound lies just below 2^53, where doubles
    // still hold each integer exactly, and it keeps the cast in range.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<WangCorners> read_corners(const Map* corners) {
  if (corners == nullptr) return std::nullopt;
  WangCorners out{};
  const char* names[4] = {"NW", "NE", "SW", "SE"};
  for (int i = 0; i < 4; ++i) {
    const auto v = corner_value(corners->find(names[i]));
    // One unreadable corner discards the whole pattern, so a half-known tile is not matched by
    // chance.
    if (!v) return std::nullopt;
    out[static_cast<std::size_t>(i)] = *v;
  }
  return out;
}

std::optional<WangBox> read_box(const Map* box) {
  if (box == nullptr) return std::nullopt;
  WangBox out;
  std::int64_t* fields[4] = {&out.x, &out.y, &out.width, &out.height};
  const char* names[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const Value* v = box->find(names[i]);
    const auto n = v == nullptr ? std::nullopt : v->as_number();
    // The range check has to precede the cast below, since converting NaN or a double outside
    // int64 is undefined. Fractions round down, so -0.5 becomes -1.
    if (!n || !std::isfinite(*n) || std::fabs(*n) > 1e9) return std::nullopt;
    *fields[i] = static_cast<std::int64_t>(std::floor(*n));
  }
  return out;
}

}  // namespace

std::optional<WangTileset> parse_wang_metadata(std::string_view json_text, std::string* error) {
  const auto fail = [&](const char* why) -> std::optional<WangTileset> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  if (json_text.size() > kMaxWangMetadataBytes) return fail("metadata file too large");
  const auto parsed = value_from_json_text(json_text, 16);
  if (!parsed) return fail("metadata is not valid JSON");
  const Map* root = parsed->as_map();
  if (root == nullptr) return fail("metadata is not a JSON object");
  const Map* data = root->get_map("tileset_data");
  const Array* tiles = data == nullptr ? nullptr : data->get_array("tiles");
  if (tiles == nullptr) return fail("metadata has no tileset_data.tiles list");
  if (tiles->size() > kMaxWangTiles) return fail("metadata lists too many tiles");

  WangTileset out;
  out.tiles.reserve(tiles->size());
  for (const Value& t : *tiles) {
    const Map* entry = t.as_map();
    // Entries that are not objects, or have no usable id, are dropped without failing the file.
    if (entry == nullptr) continue;
    const auto id = id_text(entry->find("id"));
    if (!id) continue;
    out.tiles.push_back(
        {*id, read_corners(entry->get_map("corners")), read_box(entry->get_map("bounding_box"))});
  }
  if (const Map* base = root->get_map("base_tile_ids")) {
    // With no readable base id this stays empty, and match_wang_tile then returns an empty string
    // when no tile matches.
    out.lower_id = id_text(base->find("lower")).value_or("");
    out.upper_id = id_text(base->find("upper")).value_or("");
  }
  return out;
}

WangCorners reduce_wang_corners(const WangCorners& world) {
  const bool has_zero = std::find(world.begin(), world.end(), 0) != world.end();
  const bool only_zero_one =
      std::all_of(world.begin(), world.end(), [](std::int64_t v) { return v == 0 || v == 1; });
  WangCorners out{};
  for (std::size_t i = 0; i < 4; ++i) {
    // {0,2,1,0} contains 0 and gives {0,1,1,0}; {1,2,2,1} has no 0 and gives {0,1,1,0} too. Four
    // 1s stay upper only because of only_zero_one; the other branch would make them lower.
    out[i] = (has_zero || only_zero_one) ? (world[i] == 0 ? 0 : 1) : (world[i] == 2 ? 1 : 0);
  }
  return out;
}

// The result refers to a string inside the tileset, so the tileset must outlive it.
const std::string& match_wang_tile(const WangTileset& tileset, const WangCorners& world) {
  const WangCorners want = reduce_wang_corners(world);
  for (const WangTileEntry& entry : tileset.tiles) {
    if (entry.corners && *entry.corners == want) return entry.id;
  }
  return tileset.lower_id;
}

}  // namespace morevanth
