// Values both programs must agree on: world geometry, ports, clock, vitals and
// interaction ranges. Where a range is checked on both sides, the _SERVER value is
// what the server enforces and is never smaller than the _CLIENT value.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace morevanth {

inline constexpr std::string_view VERSION = "0.1.0-alpha";
inline constexpr std::string_view PROTOCOL_VERSION = "0.1.0";
inline constexpr int SCREEN_WIDTH = 1280;
inline constexpr int SCREEN_HEIGHT = 720;
inline constexpr std::string_view SCREEN_TITLE = "MOREVANTH - Survive the Ruins";

// World geometry and player.
inline constexpr int TILE_SIZE = 32;
inline constexpr int CHUNK_SIZE = 16;
inline constexpr int CHUNK_PIXELS = TILE_SIZE * CHUNK_SIZE;
inline constexpr double PLAYER_SPEED = 200.0;
inline constexpr double PLAYER_SPRINT_MULTIPLIER = 1.5;
inline constexpr double PLAYER_FEET_OFFSET_Y = 30.0;
inline constexpr std::string_view PLAYER_CHARACTER = "astronaut";
inline constexpr double CLIENT_COLLISION_MARGIN_PX = 6.0;
inline constexpr double SERVER_COLLISION_INSET_PX = 5.0;
inline constexpr int RENDER_DISTANCE = 16;
inline constexpr int GRAVITY = 0;

// Network and simulation.
inline constexpr int DEFAULT_PORT = 5555;
inline constexpr int TICK_RATE = 60;
inline constexpr int MAX_PACKET_SIZE = 65536;

// Game clock, in game minutes since midnight.
inline constexpr double GAME_MINUTES_PER_REAL_SECOND = 1.0;
inline constexpr int DAY_DURATION_MINUTES = 1440;
inline constexpr int MIDNIGHT_TIME = 0;
inline constexpr int SUNRISE_TIME = 360;
inline constexpr int NOON_TIME = 720;
inline constexpr int SUNSET_TIME = 1080;

// Vitals and environment.
inline constexpr int MAX_HEALTH = 100;
inline constexpr int MAX_HUNGER = 100;
inline constexpr int MAX_THIRST = 100;
inline constexpr int MAX_RADIATION = 100;
inline constexpr int MAX_COLD = 100;
inline constexpr double HUNGER_DECAY_RATE = 0.1;
inline constexpr double ENVIRONMENT_DAMAGE_RATE = 1.0;
inline constexpr double ENVIRONMENT_BUILDUP_RATE = 5.0;
inline constexpr double ENVIRONMENT_DECAY_RATE = 2.0;
inline constexpr double ENVIRONMENT_WATER_RADIUS = 640.0;

// Interaction ranges in pixels.
inline constexpr double HARVEST_RANGE_CLIENT = 80.0;
inline constexpr double HARVEST_RANGE_SERVER = 140.0;
inline constexpr int HARVEST_DAMAGE = 20;
inline constexpr double PICKUP_RANGE_CLIENT = 40.0;
inline constexpr double PICKUP_RANGE_SERVER = 40.0;
inline constexpr double PICKUP_VERTICAL_BONUS = 20.0;
inline constexpr double DROP_DISTANCE = 40.0;
inline constexpr double DROP_VERTICAL_BONUS = 20.0;
inline constexpr double DROP_VERTICAL_COMPONENT_THRESHOLD = 0.5;
inline constexpr double DRILL_PLACE_RANGE_CLIENT = 100.0;
inline constexpr double DRILL_PLACE_RANGE_SERVER = 140.0;
inline constexpr double DRILL_PLACE_MIN_DISTANCE_CLIENT = 40.0;
inline constexpr double DRILL_PLACE_MIN_DISTANCE_SERVER = 40.0;
inline constexpr double BUILD_PLACE_RANGE_CLIENT = 200.0;
inline constexpr double BUILD_PLACE_RANGE_SERVER = 280.0;
inline constexpr double BUILD_PLACE_MIN_DISTANCE_CLIENT = 40.0;
inline constexpr double BUILD_PLACE_MIN_DISTANCE_SERVER = 40.0;

// Entity kind codes carried as the `type` of every entity snapshot.
namespace ENTITY_TYPES {
inline constexpr int PLAYER = 0;
inline constexpr int NPC = 1;
inline constexpr int ENEMY = 2;
inline constexpr int ITEM = 3;
inline constexpr int PROJECTILE = 4;
inline constexpr int RESOURCE = 5;
inline constexpr int HOLE = 6;
inline constexpr int FURNITURE = 7;
}  // namespace ENTITY_TYPES

struct NamedColor {
  std::string_view name;
  std::string_view hex;
};
inline constexpr std::array<NamedColor, 9> COLORS = {{
    {"space_dark", "#0d1b2a"},
    {"space_gray", "#1b263b"},
    {"steel_blue", "#415a77"},
    {"steel_light", "#778da9"},
    {"off_white", "#e0e1dd"},
    {"rust_orange", "#ff6b35"},
    {"warning_yellow", "#f7931e"},
    {"radioactive_green", "#6a994e"},
    {"blood_red", "#c1121f"},
}};
// Hex text of a palette colour; empty when the name is not in the palette.
std::string_view color_hex(std::string_view name);

struct AssetSizes {
  int tile = 32;
  int sprite = 32;
  int item = 32;
  int ui = 64;
};
inline constexpr AssetSizes ASSET_SIZES{};
inline constexpr std::array<std::string_view, 5> BIOMES = {"wasteland", "radioactive_zone", "ruins",
                                                           "dead_forest", "crashed_ships"};

// Legacy tile identifiers. Chunks store the terrain codes of the world generator,
// not these; the table and its lookups are kept for the tools that still speak them.
inline constexpr int TILE_VOID = 0;
inline constexpr int TILE_WASTELAND = 1;
inline constexpr int TILE_RADIOACTIVE = 2;
inline constexpr int TILE_RUINS = 3;
inline constexpr int TILE_METAL = 4;
inline constexpr int TILE_DEAD_FOREST = 5;
inline constexpr int TILE_TOXIC_WATER = 6;
inline constexpr int TILE_SAND = 7;
inline constexpr int TILE_ROCK = 8;
inline constexpr int TILE_CONCRETE = 9;

struct TileProperties {
  std::string_view name;
  bool walkable;
  bool blocks_sight;
  double speed_multiplier;
};
inline constexpr std::array<TileProperties, 10> TILE_TABLE = {{
    {"Void", false, true, 0.0},
    {"Wasteland", true, false, 1.0},
    {"Radioactive Zone", true, false, 0.9},
    {"Ruins", true, true, 0.8},
    {"Metal Field", true, false, 1.0},
    {"Dead Forest", true, true, 0.85},
    {"Toxic Water", false, false, 0.0},
    {"Sand", true, false, 0.9},
    {"Rock", false, true, 0.0},
    {"Concrete", true, false, 1.1},
}};

bool is_tile_walkable(long long tile_id);
bool is_tile_blocking_sight(long long tile_id);
double get_tile_speed_multiplier(long long tile_id);
std::string get_tile_name(long long tile_id);

// Floor division for tile and chunk indices (tile -1 lies in chunk -1).
constexpr long long floor_div(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace morevanth
