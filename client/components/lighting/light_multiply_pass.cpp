/*
 * Draws the light buffer over the window from texture unit 1, the unit its sampler is tied to when
 * the program is built. A failed build yields null instead of a pass, so callers must check before
 * drawing.
 */
#include "client/components/lighting/light_multiply_pass.h"

#include <epoxy/gl.h>

namespace morevanth {

std::unique_ptr<LightMultiplyPass> LightMultiplyPass::create(const std::filesystem::path& shader_dir,
                                                             std::string* error) {
  auto program =
      gfx::ShaderProgram::from_files((shader_dir / "fullscreen.vert").string(),
                                     (shader_dir / "lights" / "light_multiply.frag").string(), error);
  if (!program) return nullptr;
  std::unique_ptr<LightMultiplyPass> pass(new LightMultiplyPass());
  pass->program_ = std::move(*program);
  pass->program_.use();
  pass->program_.set("light_buffer", 1);
  return pass;
}

void LightMultiplyPass::draw(gfx::RenderCore& core, const gfx::Texture& light, float ambient) {
  program_.use();
  program_.set("ambient", ambient);
  light.bind(1);
  // Makes unit 0 active again, so later texture calls that pick no unit do not land on the light
  // buffer's.
  glActiveTexture(GL_TEXTURE0);
  core.set_blend(gfx::BlendMode::kMultiply);
  core.draw_fullscreen(program_);
  core.set_blend(gfx::BlendMode::kAlpha);
}

}  // namespace morevanth
