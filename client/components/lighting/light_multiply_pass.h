// The full-screen pass that lights the finished world picture on the window at
// night: the picture times (ambient + cone light), by multiplying blending (no
// copy of the scene, no second buffer). Room darkness and the biome tint are
// plain alpha blends drawn after it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "client/gfx/render_core.h"
#include "client/gfx/shader_program.h"
#include "client/gfx/texture.h"

namespace morevanth {

class LightMultiplyPass {
 public:
  // Builds the program from fullscreen.vert and lights/light_multiply.frag.
  static std::unique_ptr<LightMultiplyPass> create(const std::filesystem::path& shader_dir,
                                                   std::string* error = nullptr);

  // Draws over the window's pass that is open, with multiplying blending; the
  // pass's blending is restored to alpha afterwards. `ambient` is 0..1.
  void draw(gfx::RenderCore& core, const gfx::Texture& light, float ambient);

 private:
  LightMultiplyPass() = default;
  gfx::ShaderProgram program_;
};

}  // namespace morevanth
