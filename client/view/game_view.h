// The client's one game screen without its drawing: the owner of the mirrored
// world (GameViewState) and the application of every server message.
//
// Threads: on_network_message may be called from any thread (the transport's
// connection and UDP threads); everything else runs on the main thread.
//
// Use:
//   GameView view({.requests = &requests, .effects = &effects});
//   client.set_message_callback([&](Map m) { view.on_network_message(std::move(m)); });
//   view.setup();
//   every frame: view.drain_network_messages(); view.manage_chunks();
//
// Behaviour is split by facet over the one state: game_view_networking.cpp (the
// hand-off, the drain, small messages), game_view_snapshots.cpp (players, state
// and delta snapshots), game_view_entities.cpp (effects of snapshot changes),
// game_view_chunks.cpp (chunk records and requests), game_view_inventory.cpp,
// game_view_layers.cpp (welcome, biome and layer changes).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/view/game_view_state.h"
#include "client/view/network_inbox.h"
#include "client/view/view_effects.h"
#include "client/view/view_requests.h"
#include "shared/value.h"

namespace morevanth {

// Translation of a key with placeholder values; the default text is used when
// the key has no translation. Server texts are never passed as default_text.
using TranslateFn =
    std::function<std::string(std::string_view key, std::string_view default_text, const Map& params)>;

// Seconds on the monotonic clock and on the wall clock (tests drive their own).
struct ViewClock {
  std::function<double()> monotonic;
  std::function<double()> wall;
  static ViewClock system();
};

struct GameViewDeps {
  ViewRequests* requests = nullptr;    // absent: no transport (nothing is sent)
  ViewEffects* effects = nullptr;      // absent: reactions do nothing
  TranslateFn translate;               // absent: the process-wide translation table
  ViewClock clock;                     // absent functions: the system clocks
  std::filesystem::path runtime_root;  // empty: the program's runtime root
  bool log_network_errors = false;     // print messages whose application failed
};

// Limits of one drain.
struct DrainBudget {
  std::size_t max_messages = 200;
  double time_budget_ms = 4.0;
};

struct DrainReport {
  std::size_t fifo_applied = 0;
  std::size_t fifo_failed = 0;
  std::size_t fifo_left = 0;
  bool state_applied = false;
  bool time_applied = false;
};

class GameView {
 public:
  explicit GameView(GameViewDeps deps = {});
  GameView(const GameView&) = delete;
  GameView& operator=(const GameView&) = delete;

  // Loads what the view needs besides drawing: whether the character exists and
  // the static collision and cursor data (through the effects).
  void setup();

  // Any thread: hands one decoded server message over.
  void on_network_message(Map message);
  // Main thread, once per frame: applies queued messages within the budget, then
  // the newest snapshot of each kind.
  DrainReport drain_network_messages(DrainBudget budget = {});
  // Main thread: applies one message at once (the drain's unit; tests and tools).
  void process_network_message(Map message);

  // Chunk management: unloads chunks out of range and requests the missing ones,
  // nearest first, at most every 0.25 s unless forced.
  void manage_chunks(bool force = false);
  // The chunk keys the view needs now on the current layer.
  std::vector<ChunkKey> needed_chunks() const;
  // Terrain id of the tile under the player's sprite centre (not the feet);
  // nothing while that chunk is not loaded.
  std::optional<std::int32_t> terrain_under_player() const;

  GameViewState& state() { return state_; }
  const GameViewState& state() const { return state_; }
  NetworkInbox& inbox() { return inbox_; }
  // Seconds on the view's monotonic clock (the one snapshot times are taken on).
  double monotonic_now() const { return clock_.monotonic(); }
  // The transport's requests; null without a transport.
  ViewRequests* requests() const { return requests_; }

  // The local player's id: the transport's once known, else the welcome's.
  std::int64_t local_player_id() const;
  // The asset folder id of the biome on the current layer (empty without a biome).
  std::string resolve_biome_assets_id() const;
  // Resource ids in the cells within radius of (x, y); every id when the grid is empty.
  std::vector<std::int64_t> nearby_resource_ids(double x, double y, double radius = 512.0) const;
  void apply_layer_change(std::int64_t new_layer);

  // Totals over main slots and equipment.
  static std::int64_t inventory_total_quantity(const Inventory& inventory);
  // Item id -> summed quantity over `items` and `equipment` of an inventory map,
  // in order of first occurrence (main slots before equipment).
  static std::vector<std::pair<std::string, std::int64_t>> inventory_totals_by_item_id(const Map& inventory);

 private:
  // Message application, by facet.
  void apply_welcome(const Map& m);
  void apply_players_update(Map& m);
  void apply_state_update(Map& m);
  void apply_state_delta(PendingStateDelta& delta);
  void apply_state_entities(std::vector<EntityRef> entities, const Map& top);
  // Effects of the difference between two snapshots (game_view_entities.cpp).
  void refresh_resource_last_seen(double t);
  void queue_resource_sprites();
  void track_remote_harvests(double t);
  void play_remote_harvest_hits(double t);
  void play_resource_removals(const std::vector<std::int64_t>& removed, double t);
  void play_item_pickups(const EntityTable& previous_items, const std::vector<std::int64_t>& removed);
  void apply_local_player_snapshot(const Map& entity);
  void apply_time_update(const Map& m);
  void apply_chunk_data(const Map& m);
  void apply_inventory_update(const Map& m);
  void apply_chat(const Map& m);
  void apply_craft_result(const Map& m);
  void apply_player_death(const Map& m);
  void apply_player_respawn(const Map& m);
  void apply_consume_effect(const Map& m);
  void apply_knowledge_state(const Map& m);
  void apply_login_refused(const Map& m);

  void update_authoritative_position(const Map& entity);
  void rebuild_resource_spatial_grid();
  void append_chat(ChatLine line);
  std::string translate(std::string_view key, std::string_view default_text, const Map& params = {}) const;
  void apply_biome_assets(bool biome_changed);
  void request_chunks(const std::vector<ChunkKey>& missing);
  // Runs fn, reporting a failure as a skipped message; returns whether it succeeded.
  template <class Fn>
  bool isolated(std::string_view what, Fn&& fn);
  double now() const { return clock_.monotonic(); }

  GameViewState state_;
  NetworkInbox inbox_;
  ViewRequests* requests_;
  ViewEffects* effects_;
  ViewEffects no_effects_;
  TranslateFn translate_;
  ViewClock clock_;
  std::filesystem::path runtime_root_;
  bool log_network_errors_;
  bool resources_loaded_ = false;  // the biome's resource bundle was asked for
};

}  // namespace morevanth
