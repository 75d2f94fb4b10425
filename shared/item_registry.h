// The item registry: one table, compiled into both programs, from item id to
// definition. It is filled with the built-in item table on first use and may be
// read from any thread; register_item may replace definitions at any time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/item_types.h"
#include "shared/value.h"

namespace morevanth {

// Definitions are shared and immutable: a pointer obtained from the registry
// stays valid even if its id is registered again later.
using ItemPtr = std::shared_ptr<const Item>;

// Stores the definition under its id, replacing any earlier one (which keeps its
// place in registration order), and empties every lookup memo.
void register_item(Item item);

// The definition for an id, or null when none is registered under it. Behind a
// per-thread memo of the last 256 distinct ids looked up.
ItemPtr get_item(std::string_view item_id);
inline ItemPtr get_item(ItemType type) {
  return get_item(item_type_id(type));
}

// All definitions of a category or a tier, in registration order.
std::vector<ItemPtr> get_items_by_category(ItemCategory category);
std::vector<ItemPtr> get_items_by_tier(int tier);

// Read access to the whole registry. ITEM_REGISTRY.items() is a snapshot in
// registration order.
struct ItemRegistryView {
  std::size_t size() const;
  bool contains(std::string_view item_id) const;
  std::vector<ItemPtr> items() const;
  std::vector<std::string> ids() const;
};
inline constexpr ItemRegistryView ITEM_REGISTRY{};

// Map form of a definition: item_id, name, description, category, stack_size,
// equipment_slot, tier and, when present, stats (seven keys). sprite and tile_id
// are not written.
Map item_to_map(const Item& item);
// Reads the map form. Every key but stats and sprite is required; sprite is taken
// when present, tile_id stays absent. On failure returns nothing and, if error is
// given, a reason.
std::optional<Item> item_from_map(const Map& map, std::string* error = nullptr);

// Human-readable listing: the count, then tiers 1 to 4 with each item's name,
// category and, for items with stats, damage and armour.
std::string item_registry_listing();

}  // namespace morevanth
