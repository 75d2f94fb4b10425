// The message catalogue: every message type, map key and fixed value text that
// crosses the wire, and the translation keys the server puts in `message_key`.
// Use these names instead of string literals so a typo fails to compile.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace morevanth {

// A name on the wire. It is a std::string_view that also converts implicitly to
// std::string, so it can key a Map literal directly:
//   Map{{field::TYPE, msg::PING}}   or   m.set(field::X, 3.0)
struct WireName : std::string_view {
  constexpr WireName(const char* text) : std::string_view(text) {}
  operator std::string() const { return std::string(data(), size()); }
};

// Message types (the `type` key of every message except the login map).
namespace msg {
// Both directions, TCP.
inline constexpr WireName PING = "ping";
inline constexpr WireName PONG = "pong";
inline constexpr WireName CHAT = "chat";
// Client to server, TCP.
inline constexpr WireName CHUNK_REQUEST = "chunk_request";
inline constexpr WireName RESPAWN = "respawn";
inline constexpr WireName HARVEST_START = "harvest_start";
inline constexpr WireName HARVEST_CANCEL = "harvest_cancel";
inline constexpr WireName PICKUP_ITEM = "pickup_item";
inline constexpr WireName DROP_ITEM = "drop_item";
inline constexpr WireName INVENTORY_MOVE = "inventory_move";
inline constexpr WireName USE_ITEM = "use_item";
inline constexpr WireName CRAFT_REQUEST = "craft_request";
inline constexpr WireName PLACE_TILE = "place_tile";
inline constexpr WireName REMOVE_TILE = "remove_tile";
inline constexpr WireName PLACE_FURNITURE = "place_furniture";
inline constexpr WireName REMOVE_FURNITURE = "remove_furniture";
inline constexpr WireName FURNITURE_OPEN = "furniture_open";
inline constexpr WireName FURNITURE_TRANSFER = "furniture_transfer";
inline constexpr WireName FURNITURE_CLOSE = "furniture_close";
inline constexpr WireName DIG_PLACE = "dig_place";
inline constexpr WireName DIG_START = "dig_start";
inline constexpr WireName DIG_CANCEL = "dig_cancel";
inline constexpr WireName HOLE_USE = "hole_use";
// Client to server, UDP (a `move` on TCP is ignored).
inline constexpr WireName UDP_HELLO = "udp_hello";
inline constexpr WireName MOVE = "move";
// Server to client, TCP.
inline constexpr WireName WELCOME = "welcome";
// Instead of `welcome`, then the connection closes: `message_key` and `message` say why.
inline constexpr WireName LOGIN_REFUSED = "login_refused";
inline constexpr WireName PLAYER_JOINED = "player_joined";
inline constexpr WireName PLAYER_LEFT = "player_left";
inline constexpr WireName TIME_UPDATE = "time_update";
inline constexpr WireName STATE_UPDATE = "state_update";
// Instead of `state_update` for a connection that asked for it: the changes since the last one.
inline constexpr WireName STATE_DELTA = "state_delta";
inline constexpr WireName INVENTORY_UPDATE = "inventory_update";
inline constexpr WireName CHUNK_DATA = "chunk_data";
inline constexpr WireName KNOWLEDGE_STATE = "knowledge_state";
inline constexpr WireName KNOWLEDGE_UPDATE = "knowledge_update";
inline constexpr WireName CRAFT_RESULT = "craft_result";
inline constexpr WireName FURNITURE_STATE = "furniture_state";
inline constexpr WireName CONSUME_EFFECT = "consume_effect";
inline constexpr WireName PLAYER_DEATH = "player_death";
inline constexpr WireName PLAYER_RESPAWN = "player_respawn";
// Server to client, UDP.
inline constexpr WireName UDP_WELCOME = "udp_welcome";
inline constexpr WireName PLAYERS_UPDATE = "players_update";
}  // namespace msg

// Map keys of messages, snapshots, chunk payloads and inventories.
namespace field {
inline constexpr WireName TYPE = "type";
// Login, chat and players.
inline constexpr WireName USERNAME = "username";
// Login only: optional wire features the client understands, and the account secret.
inline constexpr WireName FEATURES = "features";
inline constexpr WireName SECRET = "secret";
inline constexpr WireName MESSAGE = "message";
inline constexpr WireName PLAYER_ID = "player_id";
inline constexpr WireName LEVEL = "level";
inline constexpr WireName TIMESTAMP = "timestamp";
inline constexpr WireName MESSAGE_KEY = "message_key";
inline constexpr WireName MESSAGE_PARAMS = "message_params";
// Chunks.
inline constexpr WireName CHUNKS = "chunks";
inline constexpr WireName LAYER_ID = "layer_id";
inline constexpr WireName TILES = "tiles";
inline constexpr WireName CORNERS = "corners";
inline constexpr WireName FLOOR_TILES = "floor_tiles";
inline constexpr WireName WALL_TILES = "wall_tiles";
// Requests.
inline constexpr WireName RESOURCE_ID = "resource_id";
inline constexpr WireName TOOL_ITEM_ID = "tool_item_id";
inline constexpr WireName FACING_DIRECTION = "facing_direction";
inline constexpr WireName ENTITY_ID = "entity_id";
inline constexpr WireName SRC_TYPE = "src_type";
inline constexpr WireName SRC_SLOT = "src_slot";
inline constexpr WireName DST_TYPE = "dst_type";
inline constexpr WireName DST_SLOT = "dst_slot";
inline constexpr WireName FACING_DX = "facing_dx";
inline constexpr WireName FACING_DY = "facing_dy";
inline constexpr WireName SLOT = "slot";
inline constexpr WireName RECIPE_ID = "recipe_id";
inline constexpr WireName QUANTITY = "quantity";
inline constexpr WireName WORLD_X = "world_x";
inline constexpr WireName WORLD_Y = "world_y";
inline constexpr WireName TILE_TYPE = "tile_type";
inline constexpr WireName ITEM_ID = "item_id";
inline constexpr WireName DIRECTION = "direction";
inline constexpr WireName FROM_SOURCE = "from_source";
inline constexpr WireName TO_SOURCE = "to_source";
inline constexpr WireName FROM_SLOT = "from_slot";
inline constexpr WireName TO_SLOT = "to_slot";
inline constexpr WireName HOLE_ID = "hole_id";
// UDP.
inline constexpr WireName TOKEN = "token";
inline constexpr WireName MOVE_SEQ = "move_seq";
// welcome.
inline constexpr WireName SPAWN_X = "spawn_x";
inline constexpr WireName SPAWN_Y = "spawn_y";
inline constexpr WireName WORLD_SEED = "world_seed";
inline constexpr WireName BIOME_ID = "biome_id";
inline constexpr WireName UDP_PORT = "udp_port";
inline constexpr WireName UDP_TOKEN = "udp_token";
// Replication.
inline constexpr WireName GAME_TIME = "game_time";
inline constexpr WireName ENTITIES = "entities";
inline constexpr WireName UPSERT = "upsert";  // state_delta: snapshots new or changed
inline constexpr WireName REMOVE = "remove";  // state_delta: ids no longer held
inline constexpr WireName FULL = "full";      // state_delta: the upserts are the whole list
inline constexpr WireName STATE_SEQ = "state_seq";
inline constexpr WireName PLAYERS = "players";
inline constexpr WireName PLAYERS_SEQ = "players_seq";
inline constexpr WireName INVENTORY = "inventory";
// Knowledge, crafting, furniture, effects, death.
inline constexpr WireName ITEMS = "items";
inline constexpr WireName OK = "ok";
inline constexpr WireName FURNITURE_ID = "furniture_id";
inline constexpr WireName STATE = "state";
inline constexpr WireName VITAL = "vital";
inline constexpr WireName AMOUNT = "amount";
inline constexpr WireName DEATHS = "deaths";
inline constexpr WireName TOTAL_PLAYTIME_SECONDS = "total_playtime_seconds";
// Entity snapshots: every kind.
inline constexpr WireName ID = "id";
inline constexpr WireName X = "x";
inline constexpr WireName Y = "y";
inline constexpr WireName VX = "vx";
inline constexpr WireName VY = "vy";
// Players (and vitals in welcome).
inline constexpr WireName HEALTH = "health";
inline constexpr WireName MAX_HEALTH = "max_health";
inline constexpr WireName HUNGER = "hunger";
inline constexpr WireName THIRST = "thirst";
inline constexpr WireName MAX_THIRST = "max_thirst";
inline constexpr WireName RADIATION = "radiation";
inline constexpr WireName COLD = "cold";
inline constexpr WireName HARVESTING_TARGET = "harvesting_target";
inline constexpr WireName HARVEST_PROGRESS = "harvest_progress";
inline constexpr WireName IS_DEAD = "is_dead";
inline constexpr WireName MOVE_ACK = "move_ack";
inline constexpr WireName MOVE_AGE_MS = "move_age_ms";
// Enemies, dropped items, resource nodes, holes, furniture.
inline constexpr WireName ENEMY_TYPE = "enemy_type";
inline constexpr WireName ITEM_TYPE = "item_type";
inline constexpr WireName RESOURCE_TYPE = "resource_type";
inline constexpr WireName BEING_HARVESTED = "being_harvested";
inline constexpr WireName HARVEST_TIME = "harvest_time";
inline constexpr WireName HARVESTER_ID = "harvester_id";
inline constexpr WireName VARIANT_ID = "variant_id";
inline constexpr WireName FRAME = "frame";
inline constexpr WireName TROUGH = "trough";
inline constexpr WireName DIG_PROGRESS = "dig_progress";
inline constexpr WireName SMELTING = "smelting";
// Inventory form and stacks.
inline constexpr WireName MAIN_SLOTS = "main_slots";
inline constexpr WireName EQUIPMENT = "equipment";
inline constexpr WireName SELECTED_HOTBAR_SLOT = "selected_hotbar_slot";
inline constexpr WireName DURABILITY = "durability";
// Parameters of translation keys.
inline constexpr WireName TIME = "time";
inline constexpr WireName LAYER = "layer";
inline constexpr WireName COMMAND = "command";
inline constexpr WireName STATION_ID = "station_id";
}  // namespace field

// Fixed value texts carried in fields.
namespace wire {
inline constexpr WireName SLOT_MAIN = "main";          // src_type / dst_type
inline constexpr WireName SLOT_EQUIP = "equip";        // src_type / dst_type
inline constexpr WireName TILE_WALL = "wall";          // tile_type
inline constexpr WireName TILE_FLOOR = "floor";        // tile_type
inline constexpr WireName TILE_AUTO = "auto";          // tile_type of remove_tile
inline constexpr WireName SOURCE_PLAYER = "player";    // from_source / to_source
inline constexpr WireName SOURCE_CHEST = "chest";      // from_source / to_source
inline constexpr WireName SOURCE_FURNACE = "furnace";  // from_source / to_source
inline constexpr WireName LEVEL_INFO = "info";
inline constexpr WireName LEVEL_SUCCESS = "success";
inline constexpr WireName LEVEL_WARNING = "warning";
inline constexpr WireName LEVEL_ERROR = "error";
inline constexpr WireName SERVER_USERNAME = "SERVER";    // username of server chat lines
inline constexpr WireName UNKNOWN_USERNAME = "Unknown";  // client default of chat `username`
inline constexpr WireName DEFAULT_USERNAME_PREFIX = "Player";
inline constexpr WireName VITAL_FOOD = "food";
inline constexpr WireName BIOME_TOXIC_WASTELAND = "toxic_wasteland";
inline constexpr WireName BIOME_FROZEN_WORLD = "frozen_world";
inline constexpr WireName DEFAULT_FURNITURE_DIRECTION = "S";
inline constexpr WireName REMOVE_TOOL_ITEM_ID = "tool_scrap_hammer";
inline constexpr std::array<WireName, 8> EQUIPMENT_SLOT_NAMES = {"helmet", "chest",     "legs",    "weapon",
                                                                 "tool",   "accessory", "jetpack", "shield"};
}  // namespace wire

// Translation keys the server sends in `message_key`.
namespace tr {
inline constexpr WireName CHAT_TIME_USAGE = "chat.time_usage";
inline constexpr WireName CHAT_TIME_SET = "chat.time_set";  // params: time ("HH:MM")
inline constexpr WireName CHAT_LAYER_USAGE = "chat.layer_usage";
inline constexpr WireName CHAT_LAYER_BLOCKED = "chat.layer_blocked";
inline constexpr WireName CHAT_LAYER_SWITCHED = "chat.layer_switched";    // params: layer
inline constexpr WireName CHAT_UNKNOWN_COMMAND = "chat.unknown_command";  // params: command
inline constexpr WireName CHAT_DIG_SUCCESS = "chat.dig_success";
inline constexpr WireName CHAT_DIG_FAILED = "chat.dig_failed";
inline constexpr WireName CHAT_BACKUP_DONE = "chat.backup_done";  // params: file
inline constexpr WireName CHAT_BACKUP_FAILED = "chat.backup_failed";
inline constexpr WireName CHAT_BACKUP_BUSY = "chat.backup_busy";
inline constexpr WireName CHAT_UNCLAIM_USAGE = "chat.unclaim_usage";
inline constexpr WireName CHAT_UNCLAIMED = "chat.unclaimed";              // params: name
inline constexpr WireName CHAT_UNCLAIM_UNKNOWN = "chat.unclaim_unknown";  // params: name
// Reasons of `login_refused`.
inline constexpr WireName LOGIN_NAME_CLAIMED = "login.name_claimed";
inline constexpr WireName LOGIN_BAD_SECRET = "login.bad_secret";
inline constexpr WireName LOGIN_SECRET_REQUIRED = "login.secret_required";
inline constexpr WireName LOGIN_TOO_MANY_ATTEMPTS = "login.too_many_attempts";
inline constexpr WireName LOGIN_SERVER_BUSY = "login.server_busy";
inline constexpr WireName CRAFTING_UNKNOWN_RECIPE = "crafting.unknown_recipe";
inline constexpr WireName CRAFTING_MISSING_STATION = "crafting.missing_station";  // params: station_id
inline constexpr WireName CRAFTING_MISSING_ITEMS = "crafting.missing_items";
inline constexpr WireName CRAFTING_INVENTORY_FULL = "crafting.inventory_full";
}  // namespace tr

}  // namespace morevanth
