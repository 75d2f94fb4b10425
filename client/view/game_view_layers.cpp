// The welcome, the biome's assets and switching between the surface and the
// underground.
#include <utility>

#include "client/view/game_view.h"
#include "client/view/wire_checks.h"
#include "shared/console.h"

namespace morevanth {
namespace {

constexpr double kLayerChangeFxSuppressS = 1.25;
constexpr const char* kDefaultBiome = "toxic_wasteland";

}  // namespace

void GameView::apply_welcome(const Map& m) {
  auto& conn = state_.connection;
  auto& p = state_.player;
  if (const auto spawn = sane_position(m, "spawn_x", "spawn_y")) {
    p.x = spawn->first;
    p.y = spawn->second;
  } else {
    const bool present = m.contains("spawn_x") || m.contains("spawn_y");
    if (present) console_print("⚠️ Ignoring an unusable spawn position from the server");
    p.x = 0.0;
    p.y = 0.0;
  }
  // Where the server reports the player first is where it stands (it may have
  // moved it since the welcome was written): taken as it is, as after a layer change.
  state_.reconciliation.snap_on_next_own_snapshot = true;
  if (const auto seed = int_field(m, "world_seed")) conn.world_seed = *seed;
  std::string biome = m.get_str("biome_id", kDefaultBiome);
  if (!is_safe_asset_id(biome)) {
    // It becomes part of asset paths: only a plain identifier is taken.
    console_print("⚠️ Ignoring an unusable biome id from the server");
    biome = kDefaultBiome;
  }
  if (const auto id = int_field(m, "player_id"); id && *id > 0) conn.welcome_player_id = *id;
  if (!conn.layer_id) conn.layer_id = 0;
  const bool biome_changed = conn.biome_id != biome;
  conn.biome_id = biome;
  conn.welcomed = true;
  if (requests_ != nullptr) conn.player_username = requests_->username();
  const std::string assets_id = resolve_biome_assets_id();
  state_.environment.sound_assets_id = assets_id;
  effects_->set_sound_biome(assets_id);

  if (const auto v = finite_number(m, "health")) p.health = *v;
  if (const auto v = finite_number(m, "max_health")) p.max_health = *v;
  if (const auto v = finite_number(m, "hunger")) p.hunger = *v;
  if (const auto v = finite_number(m, "radiation"))
    p.radiation = p.radiation_target = std::clamp(*v, 0.0, 100.0);
  if (const auto v = finite_number(m, "cold")) p.cold = p.cold_target = std::clamp(*v, 0.0, 100.0);

  // A new login starts a new compact state stream.
  state_.world.delta_base.clear();
  apply_biome_assets(biome_changed);

  // The world around the player is asked for at once, not at the next pass.
  manage_chunks(true);
}

void GameView::apply_biome_assets(bool biome_changed) {
  const std::string assets_id = resolve_biome_assets_id();
  auto& env = state_.environment;
  if (biome_changed || !resources_loaded_) {
    effects_->load_biome_resources(assets_id);
    resources_loaded_ = true;
  }
  if (!state_.chunks.biome_assets_loaded || biome_changed) {
    effects_->preload_biome_terrain(assets_id);
    state_.chunks.biome_assets_loaded = true;
  }
  if (state_.connection.layer() == 0) {
    if (state_.connection.biome_id == "frozen_world" && env.snow_emitter == EnvironmentState::Snow::Absent) {
      effects_->create_snow_emitter();
      env.snow_emitter = EnvironmentState::Snow::Pending;
    }
  } else if (env.snow_emitter != EnvironmentState::Snow::Absent) {
    effects_->remove_snow_emitter();
    env.snow_emitter = EnvironmentState::Snow::Absent;
  }
  if (state_.connection.biome_id == "toxic_wasteland" && !env.fog_enabled) {
    effects_->enable_fog();
    env.fog_enabled = true;
  }
}

void GameView::apply_layer_change(std::int64_t new_layer) {
  if ((new_layer != 0 && new_layer != 1) || new_layer == state_.connection.layer()) return;
  state_.connection.layer_id = new_layer;
  // The switch moves the player by less than the divergence threshold at
  // times: the first own snapshot of the new layer is taken as it is.
  state_.reconciliation.snap_on_next_own_snapshot = true;

  const std::int64_t local = local_player_id();
  for (const auto& [id, e] : state_.world.entities) {
    if (id != local && e->get_int("type", -1) == ENTITY_TYPES::PLAYER) effects_->remove_remote_visuals(id);
  }
  auto& fb = state_.feedback;
  fb.suppress_resource_removal_fx_until = now() + kLayerChangeFxSuppressS;
  state_.world.resource_last_seen.clear();
  fb.harvest_complete_triggered_at.clear();
  fb.harvest_complete_fx.clear();
  fb.remote_pickup_anim_at.clear();
  fb.resource_harvest_step_idx.clear();

  auto& c = state_.chunks;
  for (const auto& [key, chunk] : c.loaded_chunks) effects_->release_chunk_batch(key);
  c.loaded_chunks.clear();
  c.chunks_with_sprites.clear();
  c.chunk_tile_build_queue.clear();
  c.chunk_tile_build_enqueued.clear();
  c.chunk_tile_build_active_key.reset();

  c.biome_assets_loaded = false;
  const std::string assets_id = resolve_biome_assets_id();
  state_.environment.sound_assets_id = assets_id;
  effects_->set_sound_biome(assets_id);
  effects_->load_biome_resources(assets_id);
  auto& env = state_.environment;
  if (new_layer == 0) {
    if (state_.connection.biome_id == "frozen_world" && env.snow_emitter == EnvironmentState::Snow::Absent) {
      effects_->create_snow_emitter();
      env.snow_emitter = EnvironmentState::Snow::Pending;
    }
  } else if (env.snow_emitter != EnvironmentState::Snow::Absent) {
    effects_->remove_snow_emitter();
    env.snow_emitter = EnvironmentState::Snow::Absent;
  }
  effects_->preload_biome_terrain(assets_id);
  c.biome_assets_loaded = true;
}

}  // namespace morevanth
