/*
 * Blends a full-screen shader's two outputs with the picture already on the window. The sampler
 * units are fixed once when the program is built, and each draw binds its textures to those same
 * numbers, so the two places must change together.
 */
#include "client/components/lighting/light_apply_pass.h"

#include <epoxy/gl.h>

#include "shared/constants.h"

namespace morevanth {

bool LightApplyInput::changes_anything() const {
  // A light texture counts even at full ambient; the answer is false only with ambient at 1 or
  // more, no light, no darkness and a tint alpha of 0.
  return ambient < 1.0F || light != nullptr || has_darkness() || tint.a > 0.0F;
}

std::unique_ptr<LightApplyPass> LightApplyPass::create(const std::filesystem::path& shader_dir,
                                                       std::string* error) {
  auto program = gfx::ShaderProgram::from_files((shader_dir / "fullscreen.vert").string(),
                                                (shader_dir / "lights" / "light_apply.frag").string(), error);
  if (!program) return nullptr;
  std::unique_ptr<LightApplyPass> pass(new LightApplyPass());
  pass->program_ = std::move(*program);
  pass->program_.use();
  pass->program_.set("light_buffer", 1);
  pass->program_.set("dark_floor_mask", 3);
  pass->program_.set("dark_wall_mask", 4);
  return pass;
}

void LightApplyPass::draw(gfx::RenderCore& core, const LightApplyInput& in) {
  program_.use();
  program_.set("ambient", in.ambient);
  program_.set("use_light", in.light != nullptr ? 1.0F : 0.0F);
  const bool dark = in.has_darkness();
  program_.set("darkness_enabled", dark ? 1.0F : 0.0F);
  program_.set("room_origin", in.mask_origin);
  // Without darkness the size goes in as zero and the masks stay unbound, so the shader has to
  // rely on darkness_enabled before it reads them.
  program_.set("room_size", dark ? in.mask_size : glm::vec2{0.0F, 0.0F});
  program_.set("tile_size", static_cast<float>(TILE_SIZE));
  program_.set("cam_center", in.cam_center);
  program_.set("view_size", in.view_size);
  program_.set("dark_alpha", in.dark_alpha);
  program_.set("tint", in.tint);
  if (in.light != nullptr) in.light->bind(1);
  if (dark) {
    in.dark_floor->bind(3);
    in.dark_wall->bind(4);
  }
  glActiveTexture(GL_TEXTURE0);
  // destination = first output + destination * second output; alpha kept.
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // For example, a first output of 0.1, a second of 0.5 and a window colour of 0.8 give 0.1 + 0.8
  // * 0.5 = 0.5.
  glBlendFuncSeparate(GL_ONE, GL_SRC1_COLOR, GL_ZERO, GL_ONE);
  core.draw_fullscreen(program_);
  core.set_blend(gfx::BlendMode::kAlpha);
}

}  // namespace morevanth
