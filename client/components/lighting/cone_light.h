// Flashlight cones and the layer that draws them into the light buffer.
//
// A cone lights the world within its radius and within half its opening angle
// either side of its direction, brighter near the apex, with a sharp edge for a
// hard light. Each light is drawn as the one triangle that bounds its sector
// (not a full-screen quad), all lights of the layer in one instanced draw:
// on a software renderer the fill is the cost, and the sector is a fraction of
// the screen.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/gfx/camera2d.h"
#include "client/gfx/shader_program.h"
#include "client/gfx/texture.h"

namespace morevanth {

inline constexpr float CONE_HARD = 1.0F;
inline constexpr float CONE_SOFT = 0.0F;

class ConeLightLayer;

struct ConeLight {
  float x = 0.0F;
  float y = 0.0F;
  float radius = 150.0F;
  float attenuation = CONE_SOFT;
  std::array<std::uint8_t, 3> color{255, 255, 255};
  float angle = 0.0F;        // degrees, 0 = +x, 90 = +y
  float cone_angle = 60.0F;  // full opening, degrees
  ConeLightLayer* layer = nullptr;

  // `color` holds three or four components 0..255 (red, green, blue, alpha
  // ignored); `mode` is "soft" or "hard". Throws std::invalid_argument naming
  // the offending argument otherwise.
  static ConeLight make(float x, float y, float radius, const std::vector<int>& color, std::string_view mode,
                        float angle, float cone_angle);

  glm::vec2 position() const { return {x, y}; }
  void set_position(glm::vec2 p) {
    x = p.x;
    y = p.y;
  }
};

struct MaskBinding {
  const gfx::Texture* texture = nullptr;  // R8, one texel per tile
  glm::vec2 origin{0.0F, 0.0F};           // world px of texel (0, 0)'s lower-left corner
  glm::vec2 size{0.0F, 0.0F};             // tiles
  float tile_size = 32.0F;
};

class ConeLightLayer {
 public:
  // Loads cone_light_vs.glsl and cone_light_fs.glsl from `shader_dir`; null
  // (with the reason in `error`) when they are missing or broken.
  static std::unique_ptr<ConeLightLayer> create(const std::filesystem::path& shader_dir,
                                                std::string* error = nullptr);
  ~ConeLightLayer();
  ConeLightLayer(const ConeLightLayer&) = delete;
  ConeLightLayer& operator=(const ConeLightLayer&) = delete;

  // Appends the light and records this layer in it.
  void add(ConeLight& light);
  // Takes the light out and clears its record; throws std::invalid_argument
  // when it is not in this layer (callers test contains() first).
  void remove(ConeLight& light);
  bool contains(const ConeLight& light) const;
  const std::vector<ConeLight*>& lights() const { return lights_; }

  // 0..1; 0.5 until first set.
  void set_ambient_brightness(float brightness) { ambient_ = brightness; }
  float ambient_brightness() const { return ambient_; }
  // A null texture removes the mask. A tile size of 0 counts as 32.
  void set_room_mask(const gfx::Texture* texture, glm::vec2 origin, glm::vec2 size, float tile_size);
  void set_wall_mask(const gfx::Texture* texture);
  bool has_room_mask() const { return room_.texture != nullptr; }

  // Lights whose reach touches the view of `camera` (the rest are skipped).
  std::size_t visible_count(const gfx::Camera2D& camera) const;
  // Adds every visible light into the bound target, which shows the view of
  // `camera`, shifted by `offset` world px; blending is the caller's
  // (additive). Returns the number of lights drawn.
  std::size_t render(const gfx::Camera2D& camera, glm::vec2 offset = {0.0F, 0.0F});

 private:
  ConeLightLayer() = default;

  std::vector<ConeLight*> lights_;
  float ambient_ = 0.5F;
  MaskBinding room_;
  const gfx::Texture* wall_ = nullptr;
  gfx::ShaderProgram program_;
  std::vector<float> instances_;
  std::uint32_t vao_ = 0;
  std::uint32_t quad_vbo_ = 0;
  std::uint32_t instance_vbo_ = 0;
  std::size_t instance_capacity_ = 0;
};

}  // namespace morevanth
