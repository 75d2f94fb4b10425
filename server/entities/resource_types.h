// Properties of every kind of resource node: health, the drops rolled when no
// biome loot table applies, the tool that harvests it fastest and the seconds
// one harvest cycle takes.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace morevanth {

struct DropRange {
  std::string_view item_id;
  int min;
  int max;
};

struct ResourceProperties {
  std::string_view resource_type;
  int health;
  std::span<const DropRange> drops;
  std::string_view required_tool;
  double harvest_time;  // seconds
};

namespace resource_drops {
inline constexpr std::array<DropRange, 1> TREE = {{{"resource_wood", 5, 10}}};
inline constexpr std::array<DropRange, 1> ROCK = {{{"resource_stone", 3, 8}}};
inline constexpr std::array<DropRange, 14> SCRAP_PILE = {{
    {"resource_rusty_sheet_metal", 3, 6},
    {"resource_rusty_rod", 2, 4},
    {"resource_fasteners", 1, 3},
    {"resource_old_wire", 1, 3},
    {"resource_circuits", 1, 3},
    {"resource_old_electrical_wire", 0, 2},
    {"resource_old_pipe", 0, 2},
    {"resource_gear", 0, 2},
    {"resource_rubber", 0, 2},
    {"resource_broken_glass", 0, 2},
    {"resource_broken_battery", 0, 1},
    {"resource_rusty_barrel", 0, 1},
    {"resource_bulb", 0, 1},
    {"consumable_scrap_canned_food", 0, 1},
}};
inline constexpr std::array<DropRange, 1> IRON_ORE = {{{"resource_metal", 15, 25}}};
inline constexpr std::array<DropRange, 1> COPPER_ORE = {{{"resource_copper", 15, 25}}};
inline constexpr std::array<DropRange, 2> TOXIC_CRYSTAL = {{
    {"resource_irradiated_crystal", 2, 5},
    {"resource_toxic_resin", 1, 3},
}};
inline constexpr std::array<DropRange, 2> ICE_CRYSTAL = {{
    {"resource_ice_crystal", 3, 6},
    {"resource_cryonite", 1, 2},
}};
inline constexpr std::array<DropRange, 1> COAL_ORE = {{{"resource_coal", 5, 12}}};
}  // namespace resource_drops

inline constexpr std::array<ResourceProperties, 8> RESOURCE_TYPES = {{
    {"tree", 100, resource_drops::TREE, "tool_scrap_axe", 3.0},
    {"rock", 150, resource_drops::ROCK, "tool_scrap_pickaxe", 3.0},
    {"scrap_pile", 80, resource_drops::SCRAP_PILE, "tool_scrap_pickaxe", 1.5},
    {"iron_ore", 200, resource_drops::IRON_ORE, "tool_scrap_pickaxe", 5.0},
    {"copper_ore", 200, resource_drops::COPPER_ORE, "tool_scrap_pickaxe", 5.0},
    {"toxic_crystal", 120, resource_drops::TOXIC_CRYSTAL, "tool_scrap_pickaxe", 4.0},
    {"ice_crystal", 100, resource_drops::ICE_CRYSTAL, "tool_scrap_pickaxe", 3.5},
    {"coal_ore", 80, resource_drops::COAL_ORE, "tool_scrap_pickaxe", 2.5},
}};

// The entry of `resource_type`, or nothing for a type outside the table.
const ResourceProperties* find_resource_type(std::string_view resource_type);
// The entry of `resource_type`; a type outside the table behaves as a scrap pile.
const ResourceProperties& resource_properties(std::string_view resource_type);

}  // namespace morevanth
