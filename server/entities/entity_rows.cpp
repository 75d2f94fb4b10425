/*
 * Turns entities into storable rows and rebuilds them. Saving goes through to_entity_row, which
 * chooses the kind string and the data map by the entity's dynamic type. Loading goes through
 * entity_from_row, which checks the id and position, hands the data map to one helper per kind,
 * and then puts the row's id and layer on the result. Optional fields that are missing get
 * defaults instead of failing the row. Both directions share their key names, so renaming a key on
 * one side needs the same change on the other and leaves rows already stored with the old name.
 */
#include "server/entities/entity_rows.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "server/entities/furniture_entity.h"
#include "server/entities/hole.h"
#include "server/entities/item_entity.h"
#include "server/entities/resource_node.h"
#include "server/world/resource_variants.h"
#include "shared/constants.h"

namespace morevanth {

namespace {

Value optional_int(const std::optional<std::int64_t>& v) {
  return v ? Value(*v) : Value();
}

// The 9.0e15 bound lies just below 2^53 (about 9.007e15), up to which a double holds whole numbers
// exactly, and it keeps the cast within 64 bits. A float of 3.0 therefore reads as 3.
std::optional<std::int64_t> read_optional_int(const Map& data, std::string_view key) {
  const Value* v = data.find(key);
  if (v == nullptr) return std::nullopt;
  if (auto i = v->as_int()) return i;
  // JSON writers may have turned a whole number into a float.
  if (auto d = v->as_number(); d && std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.0e15) {
    return static_cast<std::int64_t>(*d);
  }
  return std::nullopt;
}

// A null or non-string value gives nothing, which callers can tell apart from a stored empty
// string.
std::optional<std::string> read_optional_str(const Map& data, std::string_view key) {
  const Value* v = data.find(key);
  if (v == nullptr || !v->is_str()) return std::nullopt;
  return *v->as_str();
}

// Only these types derive a variant from their tile when the row has none; other types are left
// without one.
bool uses_generated_variant(std::string_view resource_type) {
  return resource_type == "tree" || resource_type == "rock" || resource_type == "scrap_pile";
}

std::unique_ptr<Entity> resource_from_row(double x, double y, const Map& data, const EntityLoadContext& ctx) {
  std::string type = data.get_str("resource_type", "scrap_pile");
  std::optional<int> variant;
  // A stored variant wins over the tile formula and is forced into range: 0 becomes 1 and 14
  // becomes 10. Clamping in 64 bits first keeps a huge value from wrapping in the cast to int.
  if (auto v = read_optional_int(data, "variant_id")) {
    variant = static_cast<int>(std::clamp<std::int64_t>(*v, 1, 10));
  } else if (uses_generated_variant(type)) {
    // Tile under the node's centre, truncated toward zero as older versions did.
    const auto tile_x = static_cast<std::int64_t>(std::trunc((x - 16.0) / 32.0));
    // With y = 80 the tile is (80 - 16) / 32 = 2. With y = 0 the quotient is -0.5, which truncates
    // to 0 where floor would give -1, so another rounding could change the variant of nodes near
    // the origin.
    const auto tile_y = static_cast<std::int64_t>(std::trunc((y - 16.0) / 32.0));
    variant = ctx.variant_for_tile ? ctx.variant_for_tile(tile_x, tile_y, ctx.seed)
                                   : surface_variant_id(tile_x, tile_y, ctx.seed);
  }
  std::optional<std::string> biome = read_optional_str(data, "biome_id");
  // to_entity_row writes null for a node without a biome, so such a node takes the world's biome
  // when it is loaded.
  if (!biome && !ctx.biome_id.empty()) biome = ctx.biome_id;
  auto node = std::make_unique<ResourceNode>(x, y, std::move(type), variant, std::move(biome));
  // The constructor has already filled health and max_health from the type's properties. Stored
  // health is capped by that maximum, not by the row's own max_health: with a maximum of 50, a
  // stored 80 loads as 50. A missing, non-numeric or non-finite value leaves the node at full
  // health.
  if (const Value* h = data.find("health"); h != nullptr && h->is_number()) {
    const double health = *h->as_number();
    if (std::isfinite(health)) node->health = std::clamp(health, 0.0, node->max_health);
  }
  return node;
}

std::unique_ptr<Entity> item_from_row(double x, double y, const Map& data) {
  // Rows that have no item_id are read through the older key item_type.
  std::string item_id = data.get_str("item_id", data.get_str("item_type"));
  return std::make_unique<ItemEntity>(x, y, std::move(item_id), read_optional_int(data, "quantity"));
}

std::unique_ptr<Entity> furniture_from_row(double x, double y, int layer, const Map& data) {
  auto furniture = std::make_unique<FurnitureEntity>(x, y, data.get_str("furniture_id", "furniture_chest"),
                                                     data.get_str("direction", "S"), layer,
                                                     read_optional_int(data, "owner_player_id"));
  // The constructor has set the starting state for this furniture id. Saved entries overwrite it
  // key by key, so a key the row lacks keeps its starting value.
  if (const Map* saved = data.get_map("state")) {
    for (const auto& [key, value] : *saved) furniture->state.set(key, value);
  }
  return furniture;
}

std::unique_ptr<Entity> hole_from_row(double x, double y, const Map& data) {
  const std::int64_t frame = read_optional_int(data, "frame").value_or(1);
  std::optional<bool> trough;
  if (const Value* t = data.find("trough")) trough = t->as_bool();
  Value progress;
  // The eight frames map evenly onto 0 to 1: frame 1 gives 0, frame 4 gives 3/7 (about 0.43) and
  // frame 8 gives 1. A row with frame 8 and neither dig_progress nor trough thus loads as fully
  // dug but undecided, which sets needs_finalisation in the constructor.
  if (const Value* p = data.find("dig_progress")) {
    progress = *p;
  } else {
    // Older versions stored only the animation frame.
    progress =
        std::clamp((static_cast<double>(std::clamp<std::int64_t>(frame, -1000, 1000)) - 1.0) / 7.0, 0.0, 1.0);
  }
  return std::make_unique<Hole>(x, y, frame, trough, progress, read_optional_int(data, "owner_player_id"));
}

}  // namespace

// An entity of none of the four classes, a player for example, gets the kind "unknown" and no
// data; entity_from_row answers null for that kind.
EntityRow to_entity_row(const Entity& entity) {
  EntityRow row;
  row.id = entity.id;
  row.layer_id = entity.layer_id;
  row.x = entity.x;
  row.y = entity.y;
  if (const auto* node = dynamic_cast<const ResourceNode*>(&entity)) {
    row.kind = "resource";
    // Harvest progress and the harvester are not stored, so a harvest under way does not survive a
    // reload.
    row.data = Map{{"resource_type", node->resource_type},
                   {"health", node->health},
                   {"max_health", node->max_health},
                   {"variant_id", node->variant_id ? Value(*node->variant_id) : Value()},
                   {"biome_id", node->biome_id ? Value(*node->biome_id) : Value()}};
  } else if (const auto* item = dynamic_cast<const ItemEntity*>(&entity)) {
    row.kind = "item";
    row.data = Map{{"item_id", item->item_id}, {"quantity", item->quantity()}};
  } else if (const auto* furniture = dynamic_cast<const FurnitureEntity*>(&entity)) {
    row.kind = "furniture";
    row.data = Map{{"furniture_id", furniture->furniture_id},
                   {"direction", furniture->direction},
                   {"state", furniture->state},
                   {"owner_player_id", optional_int(furniture->owner_player_id)}};
  } else if (const auto* hole = dynamic_cast<const Hole*>(&entity)) {
    row.kind = "hole";
    row.data = Map{{"frame", hole->frame},
                   {"trough", hole->trough ? Value(*hole->trough) : Value()},
                   {"dig_progress", hole->dig_progress},
                   {"owner_player_id", optional_int(hole->owner_player_id)}};
  } else {
    row.kind = "unknown";
  }
  return row;
}

std::unique_ptr<Entity> entity_from_row(const Map& row, const EntityLoadContext& context) {
  const Value* id_value = row.find("entity_id");
  if (id_value == nullptr || !id_value->as_int()) return nullptr;
  // NaN as the default lets a missing coordinate fail the same finite check as a bad one.
  const double x = row.get_number("x", std::nan(""));
  const double y = row.get_number("y", std::nan(""));
  if (!std::isfinite(x) || !std::isfinite(y)) return nullptr;
  const auto layer =
      static_cast<int>(std::clamp<std::int64_t>(row.get_int("layer_id", 0), -1000000, 1000000));
  // Stands in when the row has no data map, so the helpers run on defaults alone. It is static
  // because data is a reference to it.
  static const Map empty;
  const Map* data_ptr = row.get_map("data");
  const Map& data = data_ptr ? *data_ptr : empty;

  const std::string kind = row.get_str("entity_type");
  std::unique_ptr<Entity> entity;
  if (kind == "resource") {
    entity = resource_from_row(x, y, data, context);
  } else if (kind == "item") {
    entity = item_from_row(x, y, data);
  } else if (kind == "furniture") {
    entity = furniture_from_row(x, y, layer, data);
  } else if (kind == "hole") {
    entity = hole_from_row(x, y, data);
  } else {
    return nullptr;
  }
  // Set after construction because the helpers don't receive the id, and only furniture is given
  // the layer.
  entity->id = *id_value->as_int();
  entity->layer_id = layer;
  return entity;
}

}  // namespace morevanth
