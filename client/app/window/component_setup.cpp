// The window's components, in drawing order: a component added later draws
// above the earlier ones within a pass and is offered input before them.
#include <memory>

#include "client/app/window/morevanth_game.h"
#include "client/components/bench/bench_route.h"
#include "client/components/buildings/buildings_component.h"
#include "client/components/characters/characters_component.h"
#include "client/components/hud/chat_component.h"
#include "client/components/hud/death_screen_component.h"
#include "client/components/hud/hud_component.h"
#include "client/components/input/world_keys_component.h"
#include "client/components/interaction/interaction_component.h"
#include "client/components/lighting/lighting_component.h"
#include "client/components/minimap/minimap_component.h"
#include "client/components/movement/movement_component.h"
#include "client/components/objects/furniture_component.h"
#include "client/components/objects/ground_markers_component.h"
#include "client/components/objects/resources_component.h"
#include "client/components/objects/world_feedback_component.h"
#include "client/components/overlay/overlay_component.h"
#include "client/components/sound/sound_component.h"
#include "client/components/terrain/terrain_component.h"

namespace morevanth {

void MorevanthGame::add_components() {
  // 1. terrain: chunk pictures, the ground pass (and the benchmark's fixed walk and zoom)
  effects_.set_terrain(&components_.add(std::make_unique<TerrainComponent>(runtime_root_)));
  components_.add(
      std::make_unique<BenchRouteComponent>(BenchRouteSettings::from_environment(process_environment())));
  // 2. buildings: floors, walls for the y-sort, room masks
  components_.add(std::make_unique<BuildingsComponent>(runtime_root_ / "assets"));
  // 3. objects: holes and item drops on the ground, resource nodes and
  // furniture (sorted with the characters), resource health bars
  components_.add(std::make_unique<GroundMarkersComponent>(*assets_));
  ResourcesComponent& resources = components_.add(std::make_unique<ResourcesComponent>(*assets_));
  effects_.set_resources(&resources);
  FurnitureComponent& furniture = components_.add(std::make_unique<FurnitureComponent>(*assets_));
  const OverlayKeys keys = overlay_keys_from_settings();
  // bursts, loot pop-ups, the [E] hint, ladder and hover labels (after the lighting)
  components_.add(
      std::make_unique<WorldFeedbackComponent>(*assets_, resources, furniture, keys.interact_label));
  // 4. Characters (local and remote players, name labels, snow).
  auto& characters = components_.add(std::make_unique<CharactersComponent>(*assets_));
  effects_.set_characters(&characters);
  characters_ = &characters;
  // 5. lighting: day and night, flashlights, room darkness, biome tint
  components_.add(std::make_unique<LightingComponent>());
  // 7. HUD and sound
  sound_ = &components_.add(std::make_unique<SoundComponent>(runtime_root_));
  effects_.set_sound(sound_);
  HudComponent& hud = components_.add(std::make_unique<HudComponent>(
      HudWiring{runtime_root_, &requests_, [this] { sound_->play_health_damage(); }}));
  // 8. movement: the local player walks, predicted, and the camera follows
  auto& movement = components_.add(std::make_unique<MovementComponent>());

  // From here on the order is also the input order, from the last added down:
  // death screen, drill lock, chat line, hotbar and overlay (an open overlay
  // takes every click), minimap, the world's clicks, E and R, then the world's
  // own keys.
  components_.add(std::make_unique<WorldKeysComponent>([this] { sound_->toggle_sound(); }));
  // interaction: what the mouse points at and clicks on in the world, E and R
  auto& interaction = components_.add(std::make_unique<InteractionComponent>(
      InteractionWiring{runtime_root_, &effects_, &characters, &movement.controller().shapes(),
                        overlay_keys_from_settings().interact, assets_.get()}));
  components_.add(std::make_unique<MinimapComponent>());
  effects_.set_overlay(&components_.add(std::make_unique<OverlayComponent>(OverlayWiring{
      runtime_root_, assets_.get(), &requests_, keys, [&hud](float y) { hud.set_hotbar_y(y); }})));
  components_.add(std::make_unique<ChatComponent>(&requests_));
  // drill lock: while drilling only Escape acts (below the death screen only)
  components_.add(std::make_unique<DrillLockGateComponent>(interaction.controller()));
  components_.add(std::make_unique<DeathScreenComponent>(&requests_));
}

FrameContext MorevanthGame::frame_context(double dt_s) {
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - options_.started_at).count();
  return FrameContext{*view_, *core_, world_camera_,  ui_camera_,   window_->width(), window_->height(),
                      now,    dt_s,   frame_counter_, window_.get()};
}

}  // namespace morevanth
