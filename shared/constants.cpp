/*
 * Answers palette and legacy tile lookups; the four tile functions share one bounds-checked
 * accessor, and each supplies its own answer for an identifier outside the table.
 */
#include "shared/constants.h"

#include <string>

namespace morevanth {

std::string_view color_hex(std::string_view name) {
  for (const auto& c : COLORS) {
    if (c.name == name) return c.hex;
  }
  return {};
}

namespace {
const TileProperties* tile(long long id) {
  // The range check runs on the wide signed value, before the conversion to an index, so a
  // negative identifier cannot wrap to a huge one.
  if (id < 0 || id >= static_cast<long long>(TILE_TABLE.size())) return nullptr;
  return &TILE_TABLE[static_cast<std::size_t>(id)];
}
}  // namespace

bool is_tile_walkable(long long tile_id) {
  const auto* t = tile(tile_id);
  return t != nullptr && t->walkable;
}

bool is_tile_blocking_sight(long long tile_id) {
  const auto* t = tile(tile_id);
  return t != nullptr && t->blocks_sight;
}

double get_tile_speed_multiplier(long long tile_id) {
  const auto* t = tile(tile_id);
  return t != nullptr ? t->speed_multiplier : 1.0;
}

std::string get_tile_name(long long tile_id) {
  const auto* t = tile(tile_id);
  if (t == nullptr) return "Unknown Tile " + std::to_string(tile_id);
  return std::string(t->name);
}

}  // namespace morevanth
