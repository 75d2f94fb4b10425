// Item identity and definition records: the id enumeration, categories,
// equipment slots, the stat block and one item definition. Both programs build
// the same definitions at start-up (shared/item_registry.h), so only ids travel.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morevanth {

// Every item id the game knows. The id string of a member (item_type_id) is what
// inventories, messages, recipes, loot files and the database store. The last
// seven members are declared for future content and have no definition.
enum class ItemType {
  RESOURCE_WOOD,
  RESOURCE_STONE,
  RESOURCE_METAL,
  RESOURCE_CIRCUITS,
  RESOURCE_TOXIC_RESIN,
  RESOURCE_IRRADIATED_CRYSTAL,
  RESOURCE_ICE_CRYSTAL,
  RESOURCE_CRYONITE,
  RESOURCE_BROKEN_GLASS,
  RESOURCE_FASTENERS,
  RESOURCE_RUSTY_SHEET_METAL,
  RESOURCE_RUSTY_ROD,
  RESOURCE_OLD_WIRE,
  RESOURCE_OLD_ELECTRICAL_WIRE,
  RESOURCE_OLD_PIPE,
  RESOURCE_GEAR,
  RESOURCE_RUBBER,
  RESOURCE_BROKEN_BATTERY,
  RESOURCE_RUSTY_BARREL,
  RESOURCE_BULB,
  TOOL_PICKAXE,
  TOOL_AXE,
  TOOL_DRILL,
  TOOL_HAMMER,
  WEAPON_MELEE_SCRAP_SWORD,
  ARMOR_HELMET_SCRAP,
  ARMOR_CHEST_SCRAP,
  ARMOR_LEGS_SCRAP,
  BUILDING_BRICK_WALL,
  BUILDING_SCRAP_FLOOR,
  BUILDING_SCRAP_DOOR,
  FURNITURE_CHEST,
  FURNITURE_WORKBENCH,
  FURNITURE_SMELTER,
  FURNITURE_SOLAR_PANEL,
  FURNITURE_BATTERY,
  CONSUMABLE_HEALTH_PACK,
  CONSUMABLE_SCRAP_CANNED_FOOD,
  RESOURCE_STEEL,
  RESOURCE_COPPER,
  RESOURCE_COAL,
  INGOT_IRON,
  INGOT_COPPER,
  WEAPON_MELEE_STEEL_BLADE,
  RESOURCE_ALIEN_ALLOY,
  RESOURCE_QUANTUM_CORE,
  WEAPON_MELEE_PLASMA_SWORD,
  WEAPON_RANGED_PISTOL,
  WEAPON_RANGED_RIFLE,
  WEAPON_RANGED_SHOTGUN,
  CONSUMABLE_ENERGY_CELL,
};
inline constexpr int ITEM_TYPE_COUNT = static_cast<int>(ItemType::CONSUMABLE_ENERGY_CELL) + 1;

std::string_view item_type_id(ItemType type);
std::optional<ItemType> item_type_from_id(std::string_view id);

enum class ItemCategory { RESOURCE, TOOL, WEAPON, ARMOR, BUILDING, FURNITURE, CONSUMABLE };

std::string_view item_category_name(ItemCategory category);
std::optional<ItemCategory> item_category_from_name(std::string_view name);

// NONE marks items that cannot be equipped; the other eight are the equipment
// slots of an inventory, in this order.
enum class EquipmentSlot { NONE, HELMET, CHEST, LEGS, WEAPON, TOOL, ACCESSORY, JETPACK, SHIELD };
inline constexpr int EQUIPMENT_SLOT_COUNT = 8;  // without NONE

std::string_view equipment_slot_name(EquipmentSlot slot);
std::optional<EquipmentSlot> equipment_slot_from_name(std::string_view name);
// The eight real slots in order (HELMET ... SHIELD): index 0 .. 7.
EquipmentSlot equipment_slot_at(int index);
// Index 0 .. 7 of a real slot, -1 for NONE.
int equipment_slot_index(EquipmentSlot slot);

// Stat block of weapons, tools and armour. damage, attack_speed and range are
// informative; mining_speed drives harvesting, armor is summed over worn pieces,
// max_durability above 0 gives every new stack a durability.
struct ItemStats {
  int damage = 0;
  double attack_speed = 1.0;
  double mining_speed = 1.0;
  int armor = 0;
  int durability = -1;
  int max_durability = -1;
  double range = 1.0;

  friend bool operator==(const ItemStats&, const ItemStats&) = default;
};

struct Item {
  std::string item_id;
  std::string name;
  std::string description;
  ItemCategory category = ItemCategory::RESOURCE;
  int stack_size = 99;
  EquipmentSlot equipment_slot = EquipmentSlot::NONE;
  std::optional<ItemStats> stats;
  std::optional<std::string> sprite;  // icon path relative to the runtime root
  int tier = 1;
  std::optional<int> tile_id;  // building items: the tile value placing writes

  friend bool operator==(const Item&, const Item&) = default;
};

// Builds a definition, giving weapons, tools and armour without stats a default
// stat block (other categories keep none).
Item make_item(std::string item_id, std::string name, std::string description, ItemCategory category,
               int stack_size = 99, EquipmentSlot equipment_slot = EquipmentSlot::NONE,
               std::optional<ItemStats> stats = std::nullopt,
               std::optional<std::string> sprite = std::nullopt, int tier = 1,
               std::optional<int> tile_id = std::nullopt);

// The conventional icon path of an item id: "assets/items/icons/<id>.png".
std::string default_item_icon_path(std::string_view item_id);

}  // namespace morevanth
