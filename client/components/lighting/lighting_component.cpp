/*
 * Keeps one cone per player and turns cones, hour and room masks into blends over the world. Each
 * update places the cones, registers or removes them with the cone layer and hands that layer the
 * masks; each draw then renders the visible cones into the light buffer and multiplies the window
 * by it, before room darkness and tint go on top. The layer refers to lights owned here, so a
 * light has to leave the layer before it is freed. If either shader pass is missing, both are
 * dropped and a plain veil is used underground.
 */
#include "client/components/lighting/lighting_component.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "client/view/day_night.h"
#include "client/view/game_view.h"
#include "shared/console.h"
#include "shared/constants.h"
#include "shared/environment.h"
#include "shared/geometry.h"

namespace morevanth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr gfx::Color kUndergroundVeil{15, 20, 35, 165};
constexpr gfx::Color kDebugSquare{255, 0, 0, 90};

// Takes y before x, as atan2 does: (1, 0) gives 90 and (-1, 0) gives -90, in degrees.
double degrees_of(double y, double x) {
  return std::atan2(y, x) * 180.0 / kPi;
}

// The angle of a direction name ("north-east" -> 45), or nothing.
std::optional<double> direction_angle(std::string_view name) {
  // The position in the table is the angle in steps of 45 degrees, so reordering the table would
  // turn the cones.
  for (std::size_t i = 0; i < DIRECTION_INDEX_TO_STRING.size(); ++i) {
    if (DIRECTION_INDEX_TO_STRING[i] == name) return static_cast<double>(i) * 45.0;
  }
  return std::nullopt;
}

// Puts the light FLASHLIGHT_OFFSET ahead along the facing: at 90 degrees the cosine is 0 and the
// sine 1, so (100, 200) becomes (100, 230).
void place_cone(ConeLight& light, double x, double y, double facing) {
  const double rad = facing * kPi / 180.0;
  light.x = static_cast<float>(x + FLASHLIGHT_OFFSET * std::cos(rad));
  light.y = static_cast<float>(y + FLASHLIGHT_OFFSET * std::sin(rad));
  light.angle = static_cast<float>(facing);
}

ConeLight flashlight(double facing) {
  return ConeLight::make(0.0F, 0.0F, FLASHLIGHT_RADIUS, {255, 255, 255}, "hard", static_cast<float>(facing),
                         FLASHLIGHT_CONE_ANGLE);
}

}  // namespace

void LightingComponent::setup(FrameContext& frame) {
  std::string error;
  cones_ = ConeLightLayer::create(frame.core.shader_dir(), &error);
  // The second pass is tried only once the first exists, so the error still tells of the first
  // failure.
  if (cones_) multiply_ = LightMultiplyPass::create(frame.core.shader_dir(), &error);
  if (!ready()) {
    console_print("❌ Lighting unavailable, the world is drawn unlit: {}", error);
    cones_.reset();
    multiply_.reset();
  }
  local_ = flashlight(-90.0);
  // Registered whatever the hour; the next update takes it out again if flashlights are off.
  if (cones_) cones_->add(local_);
  // Creates the light buffer, which needs both passes to be in place already.
  resized(frame.window_width, frame.window_height);
  const auto debug = process_environment()("MOREVANTH_DEBUG_WALL_MASK");
  debug_wall_mask_ = debug && !trim_blanks(*debug).empty();
}

void LightingComponent::resized(int width, int height) {
  if (!ready()) return;
  // Half the window, rounded up: 1281 gives 641. The floor of 1 keeps a zero-sized window from
  // asking for an empty target.
  const int w = std::max(1, (width + 1) / 2), h = std::max(1, (height + 1) / 2);
  if (!light_buffer_) {
    light_buffer_ = std::make_unique<gfx::RenderTarget>(w, h);
  } else {
    light_buffer_->resize(w, h);
  }
}

void LightingComponent::shutdown() {
  // The layer goes before the remote lights it points at.
  cones_.reset();
  remotes_.clear();
  multiply_.reset();
  light_buffer_.reset();
}

const ConeLight* LightingComponent::remote_cone(std::int64_t entity_id) const {
  const auto it = remotes_.find(entity_id);
  // Each remote is allocated on its own, so the pointer survives growth of the map but not the
  // erasing of that entry.
  return it == remotes_.end() ? nullptr : &it->second->light;
}

void LightingComponent::switch_light(ConeLight& light, bool on) {
  if (!cones_) return;
  // Asking the layer first makes repeated calls harmless, so update can call this each frame
  // without adding a light twice.
  const bool in = cones_->contains(light);
  if (on && !in) cones_->add(light);
  if (!on && in) cones_->remove(light);
}

void LightingComponent::update(FrameContext& frame) {
  GameViewState& state = frame.view.state();
  const LocalPlayerState& p = state.player;
  const std::int64_t layer = state.connection.layer();
  const bool on = flashlights_on(p.game_time, layer);
  // The frame update turns the player's facing with its movement (and towards
  // what it works on); the cone follows that facing.
  place_cone(local_, p.x, p.y, p.facing_angle);
  switch_light(local_, on);
  update_remote_cones(frame, on);

  if (!cones_) return;
  // Synced before the low GPU check, so the masks are current as soon as that mode is switched
  // off; while it is on, the cones are not clipped.
  masks_.sync(state.room_masks);
  if (state.environment.low_gpu_mode) {
    cones_->set_room_mask(nullptr, {}, {}, 0.0F);
    cones_->set_wall_mask(nullptr);
    return;
  }
  cones_->set_room_mask(masks_.room(), masks_.origin(), masks_.size(), static_cast<float>(TILE_SIZE));
  cones_->set_wall_mask(masks_.wall());
}

void LightingComponent::update_remote_cones(FrameContext& frame, bool on) {
  const GameViewState& state = frame.view.state();
  const std::int64_t local_id = frame.view.local_player_id();
  // An entry held under the id that is now the local player's would give the player a second cone.
  if (const auto it = remotes_.find(local_id); it != remotes_.end()) {
    switch_light(it->second->light, false);
    remotes_.erase(it);
  }
  std::unordered_set<std::int64_t> seen;
  for (const auto& [id, ref] : state.world.entities) {
    if (!ref || id == local_id) continue;
    const Map& e = *ref;
    // Only type 0 gets a cone; an entity without a type reads as -1 and is skipped.
    if (e.get_int("type", -1) != 0) continue;
    const std::string username = e.get_str("username");
    // Also catches the player's own entity when it is listed under a different id.
    if (!username.empty() && username == state.connection.player_username) continue;
    seen.insert(id);
    auto& slot = remotes_[id];
    if (!slot) {
      slot = std::make_unique<Remote>();
      slot->light = flashlight(-90.0);
    }
    const double vx = e.get_number("vx"), vy = e.get_number("vy");
    // Movement decides the facing first, then the direction name. If neither gives an angle, the
    // last facing stays, so a cone does not snap round when its player stops.
    if (vx != 0.0 || vy != 0.0) {
      slot->facing = degrees_of(vy, vx);
    } else if (const auto a = direction_angle(e.get_str("facing_direction"))) {
      slot->facing = *a;
    }
    // The cone follows the character as drawn: its eased display position.
    double x = e.get_number("x"), y = e.get_number("y");
    if (const auto d = state.remote_players.display.find(id); d != state.remote_players.display.end()) {
      x = d->second.x;
      y = d->second.y;
    }
    place_cone(slot->light, std::round(x), std::round(y), slot->facing);
    switch_light(slot->light, on);
  }
  for (auto it = remotes_.begin(); it != remotes_.end();) {
    if (seen.contains(it->first)) {
      ++it;
      continue;
    }
    // Taken out of the layer first, since erasing the entry frees the light.
    switch_light(it->second->light, false);
    it = remotes_.erase(it);
  }
}

void LightingComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass != DrawPass::kLight) return;
  // Cleared before any early return, because draw_light takes a count above zero as proof that the
  // buffer was filled in this frame.
  lights_drawn_ = 0;
  const GameViewState& state = frame.view.state();
  if (!ready()) {
    if (state.connection.layer() != 0) {
      const gfx::ViewRect v = frame.world_camera.view_rect();
      frame.core.begin_pass(frame.world_camera, gfx::BlendMode::kAlpha);
      frame.core.scratch_shapes().add_rect(v.left, v.bottom, v.right - v.left, v.top - v.bottom,
                                           kUndergroundVeil);
      frame.core.end_pass();
    }
    return;
  }
  draw_light(frame);
}

void LightingComponent::draw_light(FrameContext& frame) {
  const GameViewState& state = frame.view.state();
  gfx::RenderCore& core = frame.core;
  const gfx::Camera2D& camera = frame.world_camera;
  const std::int64_t layer = state.connection.layer();
  const int ambient = ambient_brightness(darkness_alpha(state.player.game_time, layer));
  cones_->set_ambient_brightness(static_cast<float>(ambient) / 255.0F);

  // The lit picture is world x min(1, ambient + light) x (1 - room darkness),
  // with the tint drawn over: each factor is its own plain blend. A software
  // rasteriser does multiply and alpha blends on fast paths, while one pass
  // with two-source blending cost it several times the rest of the frame.
  if (light_buffer_ && light_buffer_->complete() && cones_->visible_count(camera) > 0) {
    core.begin_pass(camera, gfx::BlendMode::kAdditive, light_buffer_.get());
    // Cones are added up, so light left from an earlier frame would otherwise build up.
    core.clear_target(gfx::kTransparent);
    core.set_blend(gfx::BlendMode::kAdditive);
    lights_drawn_ = cones_->render(camera);
    core.end_pass();
  }
  if (lights_drawn_ > 0) {
    core.begin_pass(camera, gfx::BlendMode::kMultiply);
    multiply_->draw(core, light_buffer_->texture(), static_cast<float>(ambient) / 255.0F);
    core.end_pass();
  } else if (ambient < 255) {
    const auto a = static_cast<std::uint8_t>(std::clamp(ambient, 0, 255));
    cover_view(frame, gfx::BlendMode::kMultiply, gfx::Color{a, a, a, 255});
  }
  if (!state.environment.low_gpu_mode) draw_room_darkness(frame, room_darkness_alpha(ambient));
  if (const auto tint = biome_tint(state.connection.biome_id.value_or(""), state.environment.fog_enabled,
                                   state.player.radiation, state.player.cold, layer)) {
    if (tint->a > 0) {
      const auto byte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
      cover_view(frame, gfx::BlendMode::kAlpha,
                 gfx::Color{byte(tint->r), byte(tint->g), byte(tint->b), byte(tint->a)});
    }
  }
  if (debug_wall_mask_) {
    core.begin_pass(camera, gfx::BlendMode::kAlpha);
    draw_wall_mask_debug(frame);
    core.end_pass();
  }
}

void LightingComponent::cover_view(FrameContext& frame, gfx::BlendMode mode, gfx::Color colour) {
  const gfx::ViewRect v = frame.world_camera.view_rect();
  frame.core.begin_pass(frame.world_camera, mode);
  frame.core.scratch_shapes().add_rect(v.left, v.bottom, v.right - v.left, v.top - v.bottom, colour);
  frame.core.end_pass();
}

// The rectangles change with the masks (a wall placed or broken, the player
// stepping into or out of a room) and their shade with the hour, so the batch
// is rebuilt only then and otherwise drawn as it was uploaded.
void LightingComponent::draw_room_darkness(FrameContext& frame, int alpha) {
  const RoomMaskState& masks = frame.view.state().room_masks;
  if (!masks.masks.has_darkness() || alpha <= 0) return;
  const auto a = static_cast<std::uint8_t>(std::clamp(alpha, 0, 255));
  // The shade is stored in each rectangle, so a new alpha needs a rebuild just as new masks do.
  // The revision starts empty, which forces the first build.
  if (darkness_revision_ != masks.revision || darkness_alpha_ != a) {
    darkness_.clear();
    for (const DarkRect& r : darkness_rects(masks.masks))
      darkness_.add_rect(r.x, r.y, r.w, r.h, {0, 0, 0, a});
    darkness_revision_ = masks.revision;
    darkness_alpha_ = a;
  }
  frame.core.begin_pass(frame.world_camera, gfx::BlendMode::kAlpha);
  frame.core.draw(darkness_);
  frame.core.end_pass();
}

void LightingComponent::draw_wall_mask_debug(FrameContext& frame) {
  const RoomMasks& m = frame.view.state().room_masks.masks;
  debug_shapes_.clear();
  if (m.wall.empty()) return;
  const gfx::ViewRect v = frame.world_camera.view_rect();
  // Floor rather than truncation, so that -1 px falls in tile -1 and not in tile 0.
  const auto tile = [](double px) { return static_cast<std::int64_t>(std::floor(px / TILE_SIZE)); };
  // One tile of margin round the view, cut to the mask's bounds: min_x 10 and width 5 allow tiles
  // 10 to 14.
  const std::int64_t x0 = std::max(tile(v.left) - 1, m.bounds.min_x);
  const std::int64_t x1 = std::min(tile(v.right) + 1, m.bounds.min_x + m.bounds.width - 1);
  const std::int64_t y0 = std::max(tile(v.bottom) - 1, m.bounds.min_y);
  const std::int64_t y1 = std::min(tile(v.top) + 1, m.bounds.min_y + m.bounds.height - 1);
  for (std::int64_t ty = y0; ty <= y1; ++ty) {
    for (std::int64_t tx = x0; tx <= x1; ++tx) {
      if (m.at(m.wall, tx, ty) == 0) continue;
      debug_shapes_.add_rect(static_cast<float>(tx * TILE_SIZE), static_cast<float>(ty * TILE_SIZE),
                             static_cast<float>(TILE_SIZE), static_cast<float>(TILE_SIZE), kDebugSquare);
    }
  }
  frame.core.draw(debug_shapes_);
}

}  // namespace morevanth
