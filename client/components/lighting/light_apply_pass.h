// The one full-screen pass that lights the finished world picture on the
// window: ambient plus cone light, the rooms' darkness and the biome tint, by
// dual-source blending (no copy of the scene, no second buffer).
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "client/gfx/render_core.h"
#include "client/gfx/shader_program.h"
#include "client/gfx/texture.h"

namespace morevanth {

struct LightApplyInput {
  float ambient = 1.0F;                 // 0..1
  const gfx::Texture* light = nullptr;  // the light buffer, or none by day
  const gfx::Texture* dark_floor = nullptr;
  const gfx::Texture* dark_wall = nullptr;
  glm::vec2 mask_origin{0.0F, 0.0F};  // world px
  glm::vec2 mask_size{0.0F, 0.0F};    // tiles
  float dark_alpha = 0.0F;            // 0..1
  glm::vec4 tint{0.0F, 0.0F, 0.0F, 0.0F};
  glm::vec2 cam_center{0.0F, 0.0F};
  glm::vec2 view_size{1.0F, 1.0F};

  // Both darkness masks (they always come together) and a visible alpha.
  bool has_darkness() const { return dark_floor != nullptr && dark_wall != nullptr && dark_alpha > 0.0F; }
  // False when the pass would leave every pixel as it is.
  bool changes_anything() const;
};

class LightApplyPass {
 public:
  // Builds the program from fullscreen.vert and lights/light_apply.frag.
  static std::unique_ptr<LightApplyPass> create(const std::filesystem::path& shader_dir,
                                                std::string* error = nullptr);

  // Draws over the window's pass that is open; the pass's blending is
  // restored to alpha afterwards.
  void draw(gfx::RenderCore& core, const LightApplyInput& in);

 private:
  LightApplyPass() = default;
  gfx::ShaderProgram program_;
};

}  // namespace morevanth
