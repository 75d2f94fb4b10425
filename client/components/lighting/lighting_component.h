// Day, night and flashlights over the finished world picture.
//
// Update: the local player's cone follows the player's facing (the view's
// facing_angle), every remote
// player gets a cone of its own, and all of them burn underground and on the
// surface from 18:00 to 05:30; the room masks worked out by the buildings are
// uploaded when they change and confine the cones to the player's room.
//
// Draw (DrawPass::kLight): when a cone reaches the view, the cones are added
// into a half-resolution light buffer; then one full-screen pass multiplies
// the window by ambient plus light, darkens the rooms and lays the biome tint
// over it. By day with no cone lit there is no light buffer at all. The
// wall-mask debug squares (MOREVANTH_DEBUG_WALL_MASK) follow.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>

#include "client/components/component.h"
#include "client/components/lighting/cone_light.h"
#include "client/components/lighting/light_multiply_pass.h"
#include "client/components/lighting/room_mask_textures.h"
#include "client/gfx/render_target.h"
#include "client/gfx/shape_batch.h"

namespace morevanth {

inline constexpr float FLASHLIGHT_RADIUS = 800.0F;
inline constexpr float FLASHLIGHT_CONE_ANGLE = 70.0F;
inline constexpr float FLASHLIGHT_OFFSET = 30.0F;  // px ahead of the character

class LightingComponent final : public Component {
 public:
  void setup(FrameContext& frame) override;
  void update(FrameContext& frame) override;
  void draw(DrawPass pass, FrameContext& frame) override;
  void resized(int width, int height) override;
  void shutdown() override;

  // False when the cone or light shaders could not be built: the world is
  // then drawn unlit (underground under a dark veil).
  bool ready() const { return cones_ != nullptr && multiply_ != nullptr; }
  ConeLightLayer* cone_layer() { return cones_.get(); }
  const ConeLight& local_cone() const { return local_; }
  // The cone of a remote player, or null.
  const ConeLight* remote_cone(std::int64_t entity_id) const;
  std::size_t remote_cone_count() const { return remotes_.size(); }
  // Lights added into the light buffer on the last frame (0: none was used).
  std::size_t lights_drawn() const { return lights_drawn_; }

 private:
  struct Remote {
    ConeLight light;
    double facing = -90.0;
  };
  void switch_light(ConeLight& light, bool on);
  void update_remote_cones(FrameContext& frame, bool on);
  void draw_light(FrameContext& frame);
  void cover_view(FrameContext& frame, gfx::BlendMode mode, gfx::Color colour);
  void draw_room_darkness(FrameContext& frame, int alpha);
  void draw_wall_mask_debug(FrameContext& frame);

  // The lights are declared before the layer that points at them, so the
  // layer goes first when the component is destroyed.
  ConeLight local_;
  std::unordered_map<std::int64_t, std::unique_ptr<Remote>> remotes_;
  std::unique_ptr<ConeLightLayer> cones_;
  std::unique_ptr<LightMultiplyPass> multiply_;
  std::unique_ptr<gfx::RenderTarget> light_buffer_;
  RoomMaskTextures masks_;
  gfx::ShapeBatch darkness_;
  std::optional<std::uint64_t> darkness_revision_;
  std::uint8_t darkness_alpha_ = 0;
  gfx::ShapeBatch debug_shapes_;
  bool debug_wall_mask_ = false;
  std::size_t lights_drawn_ = 0;
};

}  // namespace morevanth
