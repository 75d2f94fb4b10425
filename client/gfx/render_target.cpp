/*
 * Keeps a framebuffer object and its colour texture matched in size and attachment. Construction
 * and real size changes both go through attach(), which also records whether the framebuffer is
 * usable. Binding for drawing sets the viewport as well, while attaching and reading put back the
 * binding they replaced.
 */
#include "client/gfx/render_target.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "client/gfx/gl_garbage.h"
#include "client/gfx/read_back.h"
#include "shared/console.h"

namespace morevanth::gfx {

// Sides are raised to at least 1, so a minimised window cannot ask for an empty texture.
RenderTarget::RenderTarget(int width, int height) : color_(std::max(1, width), std::max(1, height)) {
  glGenFramebuffers(1, &fbo_);
  attach();
}

RenderTarget::~RenderTarget() {
  gl_garbage().push(GlGarbage::Kind::kFramebuffer, fbo_);
}

void RenderTarget::attach() {
  GLint previous = 0;
  // The binding is saved and restored so that creating or resizing a target during a pass does not
  // redirect later draws.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_.id(), 0);
  complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!complete_) {
    console_print("❌ Off-screen buffer {}x{} is incomplete", color_.width(), color_.height());
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void RenderTarget::resize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  // Compared after clamping, so asking a 1 x 1 target for 0 x 0 does not reallocate.
  if (width == color_.width() && height == color_.height()) {
    return;
  }
  color_.upload(width, height, nullptr);
  // Completeness is checked again because it depends on the new storage.
  attach();
}

void RenderTarget::bind() {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, color_.width(), color_.height());
}

std::vector<std::uint8_t> RenderTarget::read_pixels() {
  GLint previous = 0;
  // Only the read binding is changed and restored; the draw target stays as it is.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  auto pixels = read_bound_framebuffer(0, 0, color_.width(), color_.height());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return pixels;
}

}  // namespace morevanth::gfx
