/*
 * Translates item types, categories and equipment slots to and from text through constant arrays
 * indexed by enum value, and assembles item definitions. The functions from enum to text index
 * with at(), so a value outside the array throws std::out_of_range; those from text to enum share
 * one linear search and return nothing for an unknown name. Array order is therefore the contract:
 * names must stand in the order of their enum's members.
 */
#include "shared/item_types.h"

#include <array>
#include <utility>

namespace morevanth {
namespace {

// The size comes from the last enumerator, so a surplus string fails to compile, but a missing one
// leaves an empty view at the end. Ids need not follow the member names: TOOL_PICKAXE is
// "tool_scrap_pickaxe".
constexpr std::array<std::string_view, ITEM_TYPE_COUNT> ITEM_TYPE_IDS = {
    "resource_wood",
    "resource_stone",
    "resource_metal",
    "resource_circuits",
    "resource_toxic_resin",
    "resource_irradiated_crystal",
    "resource_ice_crystal",
    "resource_cryonite",
    "resource_broken_glass",
    "resource_fasteners",
    "resource_rusty_sheet_metal",
    "resource_rusty_rod",
    "resource_old_wire",
    "resource_old_electrical_wire",
    "resource_old_pipe",
    "resource_gear",
    "resource_rubber",
    "resource_broken_battery",
    "resource_rusty_barrel",
    "resource_bulb",
    "tool_scrap_pickaxe",
    "tool_scrap_axe",
    "tool_scrap_drill",
    "tool_scrap_hammer",
    "weapon_melee_scrap_sword",
    "armor_helmet_scrap",
    "armor_chest_scrap",
    "armor_legs_scrap",
    "building_brick_wall",
    "building_scrap_floor",
    "building_scrap_door",
    "furniture_chest",
    "furniture_workbench",
    "furniture_smelter",
    "furniture_solar_panel",
    "furniture_battery",
    "consumable_health_pack",
    "consumable_scrap_canned_food",
    "resource_steel",
    "resource_copper",
    "resource_coal",
    "ingot_iron",
    "ingot_copper",
    "weapon_melee_steel_blade",
    "resource_alien_alloy",
    "resource_quantum_core",
    "weapon_melee_plasma_sword",
    "weapon_ranged_pistol",
    "weapon_ranged_rifle",
    "weapon_ranged_shotgun",
    "consumable_energy_cell",
};

constexpr std::array<std::string_view, 7> CATEGORY_NAMES = {"resource", "tool",      "weapon",    "armor",
                                                            "building", "furniture", "consumable"};

// NONE takes index 0, hence the extra entry: "helmet" is 1 and "shield" is 8.
constexpr std::array<std::string_view, EQUIPMENT_SLOT_COUNT + 1> SLOT_NAMES = {
    "none", "helmet", "chest", "legs", "weapon", "tool", "accessory", "jetpack", "shield"};

// Casts the position of the first exact, case-sensitive match, which is right only while the enum
// counts up from 0 without gaps.
template <typename Enum, std::size_t N>
std::optional<Enum> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view item_type_id(ItemType type) {
  return ITEM_TYPE_IDS.at(static_cast<std::size_t>(type));
}

std::optional<ItemType> item_type_from_id(std::string_view id) {
  return find_name<ItemType>(ITEM_TYPE_IDS, id);
}

std::string_view item_category_name(ItemCategory category) {
  return CATEGORY_NAMES.at(static_cast<std::size_t>(category));
}

std::optional<ItemCategory> item_category_from_name(std::string_view name) {
  return find_name<ItemCategory>(CATEGORY_NAMES, name);
}

std::string_view equipment_slot_name(EquipmentSlot slot) {
  return SLOT_NAMES.at(static_cast<std::size_t>(slot));
}

std::optional<EquipmentSlot> equipment_slot_from_name(std::string_view name) {
  return find_name<EquipmentSlot>(SLOT_NAMES, name);
}

// Skips NONE: index 0 gives HELMET, 7 gives SHIELD, and -1 or 8 gives NONE.
EquipmentSlot equipment_slot_at(int index) {
  if (index < 0 || index >= EQUIPMENT_SLOT_COUNT) return EquipmentSlot::NONE;
  return static_cast<EquipmentSlot>(index + 1);
}

int equipment_slot_index(EquipmentSlot slot) {
  return static_cast<int>(slot) - 1;
}

Item make_item(std::string item_id, std::string name, std::string description, ItemCategory category,
               int stack_size, EquipmentSlot equipment_slot, std::optional<ItemStats> stats,
               std::optional<std::string> sprite, int tier, std::optional<int> tile_id) {
  const bool carries_stats =
      category == ItemCategory::WEAPON || category == ItemCategory::TOOL || category == ItemCategory::ARMOR;
  // The default block has max_durability -1, so it gives new stacks no durability.
  if (carries_stats && !stats) stats = ItemStats{};
  // Aggregate initialization: the values must follow the member order of Item.
  return Item{std::move(item_id), std::move(name),  std::move(description), category, stack_size,
              equipment_slot,     std::move(stats), std::move(sprite),      tier,     tile_id};
}

std::string default_item_icon_path(std::string_view item_id) {
  std::string path = "assets/items/icons/";
  path += item_id;
  path += ".png";
  return path;
}

}  // namespace morevanth
