// The state the game view owns, in plain groups. Facets read and write these
// fields directly; the view is their one owner and everything here lives on the
// main thread. Initial values are the ones a fresh view starts with.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "client/view/client_chunk.h"
#include "client/view/harvest_progress.h"
#include "client/view/remote_players.h"
#include "client/view/resource_art.h"
#include "client/view/room_masks.h"
#include "shared/inventory.h"
#include "shared/value.h"

namespace morevanth {

// One mirrored entity snapshot, shared by the all-entities table and its kind table.
using EntityRef = std::shared_ptr<const Map>;
using EntityTable = std::unordered_map<std::int64_t, EntityRef>;

// The client's chunk key has a name of its own: test programs link the server's
// library too, whose chunk key differs in layout, and two types of one name
// would share template code such as std::vector<ChunkKey> there.
struct ClientChunkKey {
  std::int64_t layer = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const ClientChunkKey&, const ClientChunkKey&) = default;
  friend auto operator<=>(const ClientChunkKey&, const ClientChunkKey&) = default;
};
using ChunkKey = ClientChunkKey;

struct ClientChunkKeyHash {
  std::size_t operator()(const ClientChunkKey& k) const noexcept {
    std::uint64_t h = static_cast<std::uint64_t>(k.layer) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(k.x) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(k.y) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};
using ChunkKeyHash = ClientChunkKeyHash;

struct ConnectionState {
  std::optional<std::int64_t> world_seed;
  std::optional<std::string> biome_id;   // checked against [a-z0-9_]{1,64}
  std::optional<std::int64_t> layer_id;  // unset until the welcome; read as 0
  std::string player_username = "Player";
  std::int64_t welcome_player_id = 0;  // the id the welcome named
  bool welcomed = false;
  std::optional<std::string> login_refused_key;  // why the server refused the login

  std::int64_t layer() const { return layer_id.value_or(0); }
};

struct LocalPlayerState {
  double x = 0.0, y = 0.0;
  double vx = 0.0, vy = 0.0;
  double facing_angle = -90.0;
  double health = 100.0, max_health = 100.0;
  double hunger = 100.0, max_hunger = 100.0;
  double radiation = 0.0, radiation_target = 0.0;
  double cold = 0.0, cold_target = 0.0;
  bool is_dead = false;
  std::int64_t deaths = 0;  // death statistics, while dead
  double total_playtime_seconds = 0.0;
  double game_time = 360.0;
  bool use_sprites = true;
};

// Authoritative position and movement acknowledgement (read by prediction).
struct ReconciliationState {
  double server_x = 0.0, server_y = 0.0, server_vx = 0.0, server_vy = 0.0;
  bool have_server_position = false;
  double last_server_x = 0.0, last_server_y = 0.0;
  int server_stuck_ticks = 0;
  std::optional<double> last_state_update_received_at;
  std::optional<std::int64_t> last_state_seq;
  std::optional<std::int64_t> server_move_ack;
  std::optional<double> server_move_ack_age_ms;
  bool enable_client_prediction = true;
  bool enable_client_collision_prediction = true;
  double correction_snap_distance_px = 120.0;
  double server_stuck_snap_distance_px = 32.0;
  double start_grace_timer = 0.0, start_grace_seconds = 0.1;
  double stop_grace_timer = 0.0, stop_grace_seconds = 0.12;
  bool was_moving = false;
  std::optional<double> last_sent_vx, last_sent_vy;
  double move_keepalive_s = 0.12;
  double client_collision_radius_px = 200.0;
  double client_collision_lookahead_px = 1.0;
  double client_resource_collision_margin_px = 6.0;
  double player_feet_offset_y = 30.0;
  // The sequence number of the move that started the current velocity: the
  // server position only counts as stuck once the server has applied it.
  std::optional<std::int64_t> velocity_start_seq;
  // A layer switch moves the player far; the next own snapshot is taken as is.
  bool snap_on_next_own_snapshot = false;
  bool movement_diagnostics = false;  // the console movement lines (F5)
};

// What a resource looked like when last seen, so effects can play where it stood.
struct ResourceLastSeen {
  double x = 0.0, y = 0.0;
  std::string resource_type;
  std::optional<std::int64_t> variant_id;
  std::optional<std::int64_t> harvester_id;
  double seen_at = 0.0;
};

struct CellKey {
  std::int64_t x = 0, y = 0;
  friend bool operator==(const CellKey&, const CellKey&) = default;
};
struct CellKeyHash {
  std::size_t operator()(const CellKey& k) const noexcept {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull ^
                                    static_cast<std::uint64_t>(k.y));
  }
};

struct WorldMirror {
  EntityTable entities;
  EntityTable resource_entities;   // type 5
  EntityTable item_entities;       // type 3
  EntityTable hole_entities;       // type 6
  EntityTable furniture_entities;  // type 7
  std::unordered_map<CellKey, std::vector<std::int64_t>, CellKeyHash> resource_spatial_grid;
  double spatial_grid_size = 512.0;
  std::unordered_map<std::int64_t, ResourceLastSeen> resource_last_seen;
  double resource_last_seen_ttl_s = 2.0;
  std::optional<Map> last_inventory_data;
  std::int64_t last_inventory_total_qty = 0;
  std::optional<std::int64_t> last_harvesting_target, prev_harvesting_target;
  bool world_has_walls = false;
  bool room_mask_dirty = false;
  // The entity set a `state_delta` stream has built so far (its own copy, so a
  // players snapshot mixed into `entities` never leaks into it).
  EntityTable delta_base;
};

// What the last frame of chunk building did (for the slow-update report).
struct ChunkBuildReport {
  int tiles_done = 0;
  double budget_ms = 0.0;
  int tile_cap = 0;
  bool boost = false;
  std::size_t queue_length = 0;
};

struct ChunkCacheState {
  std::unordered_map<ChunkKey, ClientChunk, ChunkKeyHash> loaded_chunks;
  std::unordered_set<ChunkKey, ChunkKeyHash> chunks_with_sprites;  // tile batch finished
  std::deque<ChunkKey> chunk_tile_build_queue;
  std::unordered_set<ChunkKey, ChunkKeyHash> chunk_tile_build_enqueued;
  std::optional<ChunkKey> chunk_tile_build_active_key;
  int chunk_tile_build_active_index = 0;  // next tile of the active chunk
  double chunk_build_boost_until = -1.0;  // monotonic seconds
  std::optional<double> last_zoom_for_chunk_boost;
  bool gpu_prewarm_pending = false;  // tile building waits while the textures warm up
  int gpu_prewarm_frames_left = 0;
  ChunkBuildReport last_build;
  bool biome_assets_loaded = false;
  double last_chunk_mgmt_time = -1.0;
  double last_chunkflow_log_time = -1.0;
  double last_chunkflow_request_log_time = -1.0;
  int window_width = 1280, window_height = 720;
  double camera_x = 0.0, camera_y = 0.0;  // the camera follows the player
  double camera_zoom = 1.0, camera_min_zoom = 0.5, camera_max_zoom = 3.0;
};

// Resource sprites are drawn elsewhere; the view keeps which ids have one and
// which wait to be built.
struct ResourceSpriteState {
  std::unordered_set<std::int64_t> resource_sprites;
  std::deque<std::int64_t> build_queue;
  std::unordered_set<std::int64_t> build_enqueued;
};

struct ChatLine {
  std::string username;
  std::string text;
  double timestamp = 0.0;  // wall-clock seconds
  std::string level;
  // Monotonic seconds when this client received the line: its age on screen is
  // timed from here, since the sender's clock need not agree with ours.
  double received_at = 0.0;
};

struct ChatState {
  std::deque<ChatLine> messages;
  std::size_t history_size = 50;
  int display_messages = 5;
  double fade_duration = 10.0;
  std::string input;
  bool active = false;
};

struct LootPopup {
  std::optional<std::string> item_id;  // absent: the "and more" line
  std::int64_t quantity = 0;
  double started_at = 0.0;
};

struct VitalsPopup {
  std::string vital;
  std::int64_t amount = 0;
  std::string icon;  // "food" or "health_gain"
  double started_at = 0.0;
};

struct HarvestCompleteFx {
  std::int64_t target_id = 0;
  double x = 0.0, y = 0.0;
  std::string resource_type;
  std::optional<std::int64_t> variant_id;
  double started_at = 0.0;
};

// The local harvest the interaction facet started last (read by completions).
struct LocalHarvestRecord {
  std::int64_t target_id = 0;
  std::string resource_type;
};

struct FeedbackState {
  std::vector<LootPopup> loot_popups;
  double loot_popup_duration_s = 0.9;
  std::vector<VitalsPopup> vitals_popups;
  std::vector<HarvestCompleteFx> harvest_complete_fx;
  double harvest_complete_fx_duration_s = 0.38;
  std::unordered_map<std::int64_t, double> harvest_complete_triggered_at;
  std::unordered_map<std::int64_t, std::int64_t> resource_harvest_step_idx;
  // Nodes being harvested: their progress carried on between entries.
  std::unordered_map<std::int64_t, HarvestProgressTrack> harvest_progress;
  std::unordered_map<std::int64_t, double> harvest_fx_last_hit_by_target;
  std::unordered_map<std::int64_t, double> remote_pickup_anim_at;  // per remote player
  double suppress_resource_removal_fx_until = -1.0;
  std::optional<std::int64_t> harvest_fx_target_id;
  double harvest_fx_shake_duration_s = 0.14, harvest_fx_shake_amp = 0.75, harvest_fx_shake_freq = 78.0,
         harvest_fx_shake_delay_s = 0.1;
  std::optional<LocalHarvestRecord> last_local_harvest;
  std::optional<std::int64_t> pending_pickup_entity_id;
  double pending_pickup_requested_at = 0.0;
};

struct EnvironmentState {
  enum class Snow { Absent, Pending, Initialized };
  Snow snow_emitter = Snow::Absent;
  bool fog_enabled = false;
  bool lighting_enabled = true;
  bool low_gpu_mode = false;
  std::string sound_assets_id;  // what the sound manager was last told
};

// The keyboard and mouse as the world sees them. The input router keeps it;
// movement, harvesting and the cursor read it.
struct InputState {
  std::unordered_set<std::int32_t> keys_pressed;  // keycodes held down
  double mouse_x = 0.0, mouse_y = 0.0;            // window pixels, y down
  bool mouse_pressed = false;                     // left button held in the world
  bool text_input_active = false;                 // the chat line or a search field takes the keys
  bool drill_locked = false;
  bool show_movement_debug = false;  // the on-screen movement diagnostics (F4)
};

// A slot of the inventory panel: ("main", 0-39) or ("equip", slot name).
struct PanelSlotRef {
  std::string source;
  Value slot;
};

// What the mouse points at and what is within reach, worked out by the
// interaction rules each frame; labels, hints, the cursor and the keys read it.
struct InteractionState {
  std::optional<std::int64_t> hover_resource_id;
  std::optional<std::int64_t> hover_furniture_id;
  std::optional<std::int64_t> nearby_ladder_hole_id;  // a finished hole with a ladder within reach
  std::optional<std::int64_t> nearby_furniture_id;    // a chest or smelter within reach
  bool harvest_target_in_reach = false;               // the last harvest check found a target
  // The resource the local player hits now and when the intent was last
  // renewed (monotonic seconds), for the shake of the struck resource.
  std::optional<std::int64_t> harvest_intent_target;
  double harvest_intent_at = -1.0;
  std::string furniture_direction = "S";  // facing of the next furniture placed
  bool drill_preview_suppressed = false;  // right after a drill placement
};

// Which panels are open (the panels themselves keep their own state).
struct PanelState {
  bool overlay_visible = false;
  bool inventory_open = false;            // the inventory tab, or a chest or smelter view
  bool minimap_expanded = false;          // M or a click on the map enlarges it; Escape collapses it
  std::string overlay_tab = "inventory";  // "inventory", "knowledge" or "crafting"
  // The inventory tab's left side: "player_preview", "chest" or "furnace", and
  // the chest or smelter it shows.
  std::string inventory_mode = "player_preview";
  std::optional<std::int64_t> active_furniture_id;
  std::optional<PanelSlotRef> hovered_slot;  // the slot under the mouse in the inventory panel
};

struct GameViewState {
  ConnectionState connection;
  InputState input;
  PanelState panels;
  InteractionState interaction;
  LocalPlayerState player;
  ReconciliationState reconciliation;
  WorldMirror world;
  ChunkCacheState chunks;
  ResourceSpriteState resource_sprites;
  ChatState chat;
  FeedbackState feedback;
  EnvironmentState environment;
  RoomMaskState room_masks;           // worked out by the buildings, read by lighting and snow
  RemotePlayersState remote_players;  // display positions and facings, eased each frame
  Inventory inventory{PLAYER_MAIN_SLOTS};
  std::vector<std::string> known_items;  // sorted, as the knowledge panel shows them
  ResourceArtTable resource_art;         // filled by the object loader when the biome's art is read
};

}  // namespace morevanth
