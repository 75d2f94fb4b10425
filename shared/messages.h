// The message catalogue: every message type, map key and fixed value text that
// crosses the wire, and the translation keys the server puts in `message_key`.
// Use these names instead of string literals so a typo fails to compile.
#pragma once

#include <array>
#include <string_view>

namespace morevanth {

// Message types (the `type` key of every message except the login map).
namespace msg {
// Both directions, TCP.
inline constexpr std::string_view PING = "ping";
inline constexpr std::string_view PONG = "pong";
inline constexpr std::string_view CHAT = "chat";
// Client to server, TCP.
inline constexpr std::string_view CHUNK_REQUEST = "chunk_request";
inline constexpr std::string_view RESPAWN = "respawn";
inline constexpr std::string_view HARVEST_START = "harvest_start";
inline constexpr std::string_view HARVEST_CANCEL = "harvest_cancel";
inline constexpr std::string_view PICKUP_ITEM = "pickup_item";
inline constexpr std::string_view DROP_ITEM = "drop_item";
inline constexpr std::string_view INVENTORY_MOVE = "inventory_move";
inline constexpr std::string_view USE_ITEM = "use_item";
inline constexpr std::string_view CRAFT_REQUEST = "craft_request";
inline constexpr std::string_view PLACE_TILE = "place_tile";
inline constexpr std::string_view REMOVE_TILE = "remove_tile";
inline constexpr std::string_view PLACE_FURNITURE = "place_furniture";
inline constexpr std::string_view REMOVE_FURNITURE = "remove_furniture";
inline constexpr std::string_view FURNITURE_OPEN = "furniture_open";
inline constexpr std::string_view FURNITURE_TRANSFER = "furniture_transfer";
inline constexpr std::string_view FURNITURE_CLOSE = "furniture_close";
inline constexpr std::string_view DIG_PLACE = "dig_place";
inline constexpr std::string_view DIG_START = "dig_start";
inline constexpr std::string_view DIG_CANCEL = "dig_cancel";
inline constexpr std::string_view HOLE_USE = "hole_use";
// Client to server, UDP (a `move` on TCP is ignored).
inline constexpr std::string_view UDP_HELLO = "udp_hello";
inline constexpr std::string_view MOVE = "move";
// Server to client, TCP.
inline constexpr std::string_view WELCOME = "welcome";
inline constexpr std::string_view PLAYER_JOINED = "player_joined";
inline constexpr std::string_view PLAYER_LEFT = "player_left";
inline constexpr std::string_view TIME_UPDATE = "time_update";
inline constexpr std::string_view STATE_UPDATE = "state_update";
inline constexpr std::string_view INVENTORY_UPDATE = "inventory_update";
inline constexpr std::string_view CHUNK_DATA = "chunk_data";
inline constexpr std::string_view KNOWLEDGE_STATE = "knowledge_state";
inline constexpr std::string_view KNOWLEDGE_UPDATE = "knowledge_update";
inline constexpr std::string_view CRAFT_RESULT = "craft_result";
inline constexpr std::string_view FURNITURE_STATE = "furniture_state";
inline constexpr std::string_view CONSUME_EFFECT = "consume_effect";
inline constexpr std::string_view PLAYER_DEATH = "player_death";
inline constexpr std::string_view PLAYER_RESPAWN = "player_respawn";
// Server to client, UDP.
inline constexpr std::string_view UDP_WELCOME = "udp_welcome";
inline constexpr std::string_view PLAYERS_UPDATE = "players_update";
}  // namespace msg

// Map keys of messages, snapshots, chunk payloads and inventories.
namespace field {
inline constexpr std::string_view TYPE = "type";
// Login, chat and players.
inline constexpr std::string_view USERNAME = "username";
inline constexpr std::string_view MESSAGE = "message";
inline constexpr std::string_view PLAYER_ID = "player_id";
inline constexpr std::string_view LEVEL = "level";
inline constexpr std::string_view TIMESTAMP = "timestamp";
inline constexpr std::string_view MESSAGE_KEY = "message_key";
inline constexpr std::string_view MESSAGE_PARAMS = "message_params";
// Chunks.
inline constexpr std::string_view CHUNKS = "chunks";
inline constexpr std::string_view LAYER_ID = "layer_id";
inline constexpr std::string_view TILES = "tiles";
inline constexpr std::string_view CORNERS = "corners";
inline constexpr std::string_view FLOOR_TILES = "floor_tiles";
inline constexpr std::string_view WALL_TILES = "wall_tiles";
// Requests.
inline constexpr std::string_view RESOURCE_ID = "resource_id";
inline constexpr std::string_view TOOL_ITEM_ID = "tool_item_id";
inline constexpr std::string_view FACING_DIRECTION = "facing_direction";
inline constexpr std::string_view ENTITY_ID = "entity_id";
inline constexpr std::string_view SRC_TYPE = "src_type";
inline constexpr std::string_view SRC_SLOT = "src_slot";
inline constexpr std::string_view DST_TYPE = "dst_type";
inline constexpr std::string_view DST_SLOT = "dst_slot";
inline constexpr std::string_view FACING_DX = "facing_dx";
inline constexpr std::string_view FACING_DY = "facing_dy";
inline constexpr std::string_view SLOT = "slot";
inline constexpr std::string_view RECIPE_ID = "recipe_id";
inline constexpr std::string_view QUANTITY = "quantity";
inline constexpr std::string_view WORLD_X = "world_x";
inline constexpr std::string_view WORLD_Y = "world_y";
inline constexpr std::string_view TILE_TYPE = "tile_type";
inline constexpr std::string_view ITEM_ID = "item_id";
inline constexpr std::string_view DIRECTION = "direction";
inline constexpr std::string_view FROM_SOURCE = "from_source";
inline constexpr std::string_view TO_SOURCE = "to_source";
inline constexpr std::string_view FROM_SLOT = "from_slot";
inline constexpr std::string_view TO_SLOT = "to_slot";
inline constexpr std::string_view HOLE_ID = "hole_id";
// UDP.
inline constexpr std::string_view TOKEN = "token";
inline constexpr std::string_view MOVE_SEQ = "move_seq";
// welcome.
inline constexpr std::string_view SPAWN_X = "spawn_x";
inline constexpr std::string_view SPAWN_Y = "spawn_y";
inline constexpr std::string_view WORLD_SEED = "world_seed";
inline constexpr std::string_view BIOME_ID = "biome_id";
inline constexpr std::string_view UDP_PORT = "udp_port";
inline constexpr std::string_view UDP_TOKEN = "udp_token";
// Replication.
inline constexpr std::string_view GAME_TIME = "game_time";
inline constexpr std::string_view ENTITIES = "entities";
inline constexpr std::string_view STATE_SEQ = "state_seq";
inline constexpr std::string_view PLAYERS = "players";
inline constexpr std::string_view PLAYERS_SEQ = "players_seq";
inline constexpr std::string_view INVENTORY = "inventory";
// Knowledge, crafting, furniture, effects, death.
inline constexpr std::string_view ITEMS = "items";
inline constexpr std::string_view OK = "ok";
inline constexpr std::string_view FURNITURE_ID = "furniture_id";
inline constexpr std::string_view STATE = "state";
inline constexpr std::string_view VITAL = "vital";
inline constexpr std::string_view AMOUNT = "amount";
inline constexpr std::string_view DEATHS = "deaths";
inline constexpr std::string_view TOTAL_PLAYTIME_SECONDS = "total_playtime_seconds";
// Entity snapshots: every kind.
inline constexpr std::string_view ID = "id";
inline constexpr std::string_view X = "x";
inline constexpr std::string_view Y = "y";
inline constexpr std::string_view VX = "vx";
inline constexpr std::string_view VY = "vy";
// Players (and vitals in welcome).
inline constexpr std::string_view HEALTH = "health";
inline constexpr std::string_view MAX_HEALTH = "max_health";
inline constexpr std::string_view HUNGER = "hunger";
inline constexpr std::string_view THIRST = "thirst";
inline constexpr std::string_view MAX_THIRST = "max_thirst";
inline constexpr std::string_view RADIATION = "radiation";
inline constexpr std::string_view COLD = "cold";
inline constexpr std::string_view HARVESTING_TARGET = "harvesting_target";
inline constexpr std::string_view HARVEST_PROGRESS = "harvest_progress";
inline constexpr std::string_view IS_DEAD = "is_dead";
inline constexpr std::string_view MOVE_ACK = "move_ack";
inline constexpr std::string_view MOVE_AGE_MS = "move_age_ms";
// Enemies, dropped items, resource nodes, holes, furniture.
inline constexpr std::string_view ENEMY_TYPE = "enemy_type";
inline constexpr std::string_view ITEM_TYPE = "item_type";
inline constexpr std::string_view RESOURCE_TYPE = "resource_type";
inline constexpr std::string_view BEING_HARVESTED = "being_harvested";
inline constexpr std::string_view HARVEST_TIME = "harvest_time";
inline constexpr std::string_view HARVESTER_ID = "harvester_id";
inline constexpr std::string_view VARIANT_ID = "variant_id";
inline constexpr std::string_view FRAME = "frame";
inline constexpr std::string_view TROUGH = "trough";
inline constexpr std::string_view DIG_PROGRESS = "dig_progress";
inline constexpr std::string_view SMELTING = "smelting";
// Inventory form and stacks.
inline constexpr std::string_view MAIN_SLOTS = "main_slots";
inline constexpr std::string_view EQUIPMENT = "equipment";
inline constexpr std::string_view SELECTED_HOTBAR_SLOT = "selected_hotbar_slot";
inline constexpr std::string_view DURABILITY = "durability";
// Parameters of translation keys.
inline constexpr std::string_view TIME = "time";
inline constexpr std::string_view LAYER = "layer";
inline constexpr std::string_view COMMAND = "command";
inline constexpr std::string_view STATION_ID = "station_id";
}  // namespace field

// Fixed value texts carried in fields.
namespace wire {
inline constexpr std::string_view SLOT_MAIN = "main";          // src_type / dst_type
inline constexpr std::string_view SLOT_EQUIP = "equip";        // src_type / dst_type
inline constexpr std::string_view TILE_WALL = "wall";          // tile_type
inline constexpr std::string_view TILE_FLOOR = "floor";        // tile_type
inline constexpr std::string_view TILE_AUTO = "auto";          // tile_type of remove_tile
inline constexpr std::string_view SOURCE_PLAYER = "player";    // from_source / to_source
inline constexpr std::string_view SOURCE_CHEST = "chest";      // from_source / to_source
inline constexpr std::string_view SOURCE_FURNACE = "furnace";  // from_source / to_source
inline constexpr std::string_view LEVEL_INFO = "info";
inline constexpr std::string_view LEVEL_SUCCESS = "success";
inline constexpr std::string_view LEVEL_WARNING = "warning";
inline constexpr std::string_view LEVEL_ERROR = "error";
inline constexpr std::string_view SERVER_USERNAME = "SERVER";    // username of server chat lines
inline constexpr std::string_view UNKNOWN_USERNAME = "Unknown";  // client default of chat `username`
inline constexpr std::string_view DEFAULT_USERNAME_PREFIX = "Player";
inline constexpr std::string_view VITAL_FOOD = "food";
inline constexpr std::string_view BIOME_TOXIC_WASTELAND = "toxic_wasteland";
inline constexpr std::string_view BIOME_FROZEN_WORLD = "frozen_world";
inline constexpr std::string_view DEFAULT_FURNITURE_DIRECTION = "S";
inline constexpr std::string_view REMOVE_TOOL_ITEM_ID = "tool_scrap_hammer";
inline constexpr std::array<std::string_view, 8> EQUIPMENT_SLOT_NAMES = {
    "helmet", "chest", "legs", "weapon", "tool", "accessory", "jetpack", "shield"};
}  // namespace wire

// Translation keys the server sends in `message_key`.
namespace tr {
inline constexpr std::string_view CHAT_TIME_USAGE = "chat.time_usage";
inline constexpr std::string_view CHAT_TIME_SET = "chat.time_set";  // params: time ("HH:MM")
inline constexpr std::string_view CHAT_LAYER_USAGE = "chat.layer_usage";
inline constexpr std::string_view CHAT_LAYER_BLOCKED = "chat.layer_blocked";
inline constexpr std::string_view CHAT_LAYER_SWITCHED = "chat.layer_switched";    // params: layer
inline constexpr std::string_view CHAT_UNKNOWN_COMMAND = "chat.unknown_command";  // params: command
inline constexpr std::string_view CHAT_DIG_SUCCESS = "chat.dig_success";
inline constexpr std::string_view CHAT_DIG_FAILED = "chat.dig_failed";
inline constexpr std::string_view CRAFTING_UNKNOWN_RECIPE = "crafting.unknown_recipe";
inline constexpr std::string_view CRAFTING_MISSING_STATION =
    "crafting.missing_station";  // params: station_id
inline constexpr std::string_view CRAFTING_MISSING_ITEMS = "crafting.missing_items";
inline constexpr std::string_view CRAFTING_INVENTORY_FULL = "crafting.inventory_full";
}  // namespace tr

}  // namespace morevanth
