// The reactions of the game view that other parts of the client carry out:
// sounds, character actions, sprite and chunk-batch bookkeeping, biome assets,
// weather, panels and the performance monitor. The view decides when; an
// implementation decides how. Every operation has a do-nothing default, so an
// implementation overrides only what it fills; tests use RecordingViewEffects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/view/game_view_state.h"
#include "shared/inventory.h"
#include "shared/value.h"

namespace morevanth {

class ViewEffects {
 public:
  virtual ~ViewEffects() = default;

  // Sound.
  virtual void set_sound_biome(const std::string& /*assets_id*/) {}
  // Harvest hit of a remote player, attenuated by distance from the listener.
  virtual void play_harvest_sound(const std::string& /*resource_type*/, double /*x*/, double /*y*/) {}
  // A node broken: `attenuated` false plays at full volume (the local player's own harvest).
  virtual void play_harvest_complete_sound(const std::string& /*resource_type*/, double /*x*/, double /*y*/,
                                           bool /*attenuated*/) {}
  virtual void update_geiger(int /*radiation*/) {}
  virtual void play_death_sound() {}
  // Seconds between two harvest hits; 0.7 when there is no sound manager.
  virtual double harvest_cooldown_s() const { return 0.7; }
  // Time spent applying one message, for the performance monitor.
  virtual void record_network(std::string_view /*type*/, double /*seconds*/) {}

  // Characters.
  virtual bool has_character(std::string_view /*name*/) const { return false; }
  virtual void play_remote_action(std::int64_t /*player_id*/, std::string_view /*action*/, bool /*restart*/) {
  }
  virtual void play_local_action(std::string_view /*action*/, bool /*hold_last_frame*/) {}
  virtual void stop_local_action() {}
  virtual void remove_remote_visuals(std::int64_t /*entity_id*/) {}

  // Resource sprites and terrain batches.
  virtual bool has_resource_texture(const std::string& /*resource_type*/, std::int64_t /*variant_id*/) const {
    return false;
  }
  virtual void remove_resource_sprite(std::int64_t /*resource_id*/) {}
  virtual void release_chunk_batch(const ChunkKey& /*key*/) {}

  // Biome assets of an assets id (the biome, or its "_underground" variant).
  virtual void load_biome_resources(const std::string& /*assets_id*/) {}
  virtual void preload_biome_terrain(const std::string& /*assets_id*/) {}
  virtual void load_static_data() {}  // building collision data, cursor images

  // Weather.
  virtual void create_snow_emitter() {}
  virtual void remove_snow_emitter() {}
  virtual void enable_fog() {}

  // Panels.
  virtual void set_inventory(const Inventory& /*inventory*/) {}
  virtual void set_known_items(const std::vector<std::string>& /*items*/) {}
  virtual void add_known_item(const std::string& /*item_id*/) {}
  // The inventory panel takes the state only when it shows that furniture.
  virtual void apply_furniture_state(std::int64_t /*entity_id*/, const std::string& /*furniture_id*/,
                                     const Map& /*state*/) {}
  // Closes an open overlay as its close button does (telling the server a chest closed).
  virtual void close_overlay() {}
};

}  // namespace morevanth
