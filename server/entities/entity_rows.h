// The stored form of non-player entities: one row per entity with its id,
// layer, a kind string, position and a map of the kind's fields, and the
// reverse that rebuilds an entity from such a row, with the defaults that rows
// written by older versions need.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/entities/entity.h"
#include "shared/value.h"

namespace morevanth {

struct EntityRow {
  std::int64_t id = 0;
  int layer_id = 0;
  std::string kind;  // "resource", "item", "furniture", "hole" or "unknown"
  double x = 0.0;
  double y = 0.0;
  Map data;
};

// The row of a non-player entity (players are stored as player records).
EntityRow to_entity_row(const Entity& entity);

// Variant (1 to 10) of a resource on tile (tx, ty) in a world with `seed`; the
// world generator's formula, so reloaded nodes look as they were generated.
using VariantForTile = std::function<int(std::int64_t tile_x, std::int64_t tile_y, std::int64_t seed)>;

struct EntityLoadContext {
  std::int64_t seed = 0;
  std::string biome_id;             // the world's biome, for resources stored without one
  VariantForTile variant_for_tile;  // empty: the world generator's surface variant
};

// Rebuilds the entity of a row as returned by the database's `load_entities`
// (`entity_id`, `layer_id`, `entity_type`, `x`, `y`, `data`). Answers nothing
// for a row of an unknown kind or one without a usable id or position. The
// entity keeps the row's id and layer and starts clean.
std::unique_ptr<Entity> entity_from_row(const Map& row, const EntityLoadContext& context);

}  // namespace morevanth
