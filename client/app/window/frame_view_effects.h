// The game view's reactions as far as this window carries them out: the time
// spent on each server message goes to the performance monitor; character
// actions, remote visuals and weather go to the characters component; the
// biome's object art and resource sprites to the resources component; terrain
// batches to the terrain component; sounds to the sound component; known
// items, furniture states and closing to the overlay. The rest keep the
// do-nothing defaults until their components exist.
#pragma once

#include "client/components/characters/characters_component.h"
#include "client/components/objects/resources_component.h"
#include "client/components/overlay/overlay_component.h"
#include "client/components/sound/sound_component.h"
#include "client/components/terrain/terrain_component.h"
#include "client/services/performance_monitor.h"
#include "client/view/view_effects.h"

namespace morevanth {

// Each override forwards to a component through a pointer that is null until its setter has run.
// Calls that arrive earlier do nothing, or return a neutral answer where a result is needed, so
// the order in which components are added does not matter to the callers.
class FrameViewEffects final : public ViewEffects {
 public:
  // The monitor is held by reference and is needed from the start, so it has no null check and
  // must outlive this object.
  explicit FrameViewEffects(PerformanceMonitor& monitor) : monitor_(monitor) {}
  // The message type is dropped here: the monitor receives durations without knowing which kind of
  // message took them.
  void record_network(std::string_view /*type*/, double seconds) override {
    monitor_.record_network(seconds);
  }

  // The pointer is borrowed. add_components() passes the address of a component held by the
  // component list, which therefore has to stay alive as long as calls can arrive here.
  void set_terrain(TerrainComponent* terrain) { terrain_ = terrain; }
  void preload_biome_terrain(const std::string& assets_id) override {
    if (terrain_ != nullptr) terrain_->preload_biome_terrain(assets_id);
  }
  void release_chunk_batch(const ChunkKey& key) override {
    if (terrain_ != nullptr) terrain_->release_chunk_batch(key);
  }

  // Resource nodes and the biome's object art.
  void set_resources(ResourcesComponent* resources) { resources_ = resources; }
  void load_biome_resources(const std::string& assets_id) override {
    if (resources_ != nullptr) resources_->load_biome_resources(assets_id);
  }
  // Without a resources component the answer is false, the same as for a missing texture, so a
  // caller cannot tell the two cases apart.
  bool has_resource_texture(const std::string& resource_type, std::int64_t variant_id) const override {
    return resources_ != nullptr && resources_->has_resource_texture(resource_type, variant_id);
  }
  void remove_resource_sprite(std::int64_t resource_id) override {
    if (resources_ != nullptr) resources_->remove_resource_sprite(resource_id);
  }

  // Characters.
  void set_characters(CharactersComponent* characters) { characters_ = characters; }
  // The null test comes first and && stops there, so the component is not touched before
  // set_characters() has run.
  bool has_character(std::string_view name) const override {
    return characters_ != nullptr && characters_->has_character(name);
  }
  void play_remote_action(std::int64_t player_id, std::string_view action, bool restart) override {
    if (characters_ != nullptr) characters_->play_remote_action(player_id, action, restart);
  }
  void play_local_action(std::string_view action, bool hold_last_frame) override {
    if (characters_ != nullptr) characters_->play_local_action(action, hold_last_frame);
  }
  void stop_local_action() override {
    if (characters_ != nullptr) characters_->stop_local_action();
  }
  void remove_remote_visuals(std::int64_t entity_id) override {
    if (characters_ != nullptr) characters_->remove_remote_visuals(entity_id);
  }
  // A request made before the characters component is set is dropped, not remembered. Whoever
  // needs snow after that has to ask again.
  void create_snow_emitter() override {
    if (characters_ != nullptr) characters_->create_snow_emitter();
  }
  void remove_snow_emitter() override {
    if (characters_ != nullptr) characters_->remove_snow_emitter();
  }
  void enable_fog() override {
    if (characters_ != nullptr) characters_->enable_fog();
  }

  // Sound.
  void set_sound(SoundComponent* sound) { sound_ = sound; }
  void set_sound_biome(const std::string& assets_id) override {
    if (sound_ != nullptr) sound_->set_biome(assets_id);
  }
  // The position goes along with the resource type, so the sound component can take into account
  // where the harvest happens.
  void play_harvest_sound(const std::string& resource_type, double x, double y) override {
    if (sound_ != nullptr) sound_->play_harvest_at(resource_type, x, y);
  }
  // `attenuated` is passed on unchanged, and what it does to the volume is left to the sound
  // component.
  void play_harvest_complete_sound(const std::string& resource_type, double x, double y,
                                   bool attenuated) override {
    if (sound_ != nullptr) sound_->play_harvest_complete_at(resource_type, x, y, attenuated);
  }
  void update_geiger(int radiation) override {
    if (sound_ != nullptr) sound_->update_geiger(radiation);
  }
  void play_death_sound() override {
    if (sound_ != nullptr) sound_->play_death();
  }
  // Falls back to the base class's value when there is no sound component, so the caller gets a
  // usable cooldown either way. Returning zero here instead would change the harvest timing
  // whenever sound is absent.
  double harvest_cooldown_s() const override {
    return sound_ != nullptr ? sound_->harvest_cooldown_s() : ViewEffects::harvest_cooldown_s();
  }

  // Panels.
  void set_overlay(OverlayComponent* overlay) { overlay_ = overlay; }
  void set_known_items(const std::vector<std::string>& items) override {
    if (overlay_ != nullptr) overlay_->set_known_items(items);
  }
  void add_known_item(const std::string& item_id) override {
    if (overlay_ != nullptr) overlay_->add_known_item(item_id);
  }
  // The overlay finds the furniture by entity id alone, so the furniture id is not forwarded.
  void apply_furniture_state(std::int64_t entity_id, const std::string& /*furniture_id*/,
                             const Map& state) override {
    if (overlay_ != nullptr) overlay_->apply_furniture_state(entity_id, state);
  }
  void close_overlay() override {
    if (overlay_ != nullptr) overlay_->close_overlay();
  }

 private:
  PerformanceMonitor& monitor_;
  // Five borrowed pointers, none deleted here. Each starts as null, and the overrides above rely
  // on that to recognise a component that has not been set.
  TerrainComponent* terrain_ = nullptr;
  ResourcesComponent* resources_ = nullptr;
  CharactersComponent* characters_ = nullptr;
  SoundComponent* sound_ = nullptr;
  OverlayComponent* overlay_ = nullptr;
};

}  // namespace morevanth
