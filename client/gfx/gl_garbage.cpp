/*
 * Collects GL object names under a mutex so they can be dropped without a GL call; flush() deletes
 * them later and needs a current context.
 */
#include "client/gfx/gl_garbage.h"

#include <epoxy/gl.h>

namespace morevanth::gfx {

void GlGarbage::push(Kind kind, std::uint32_t id) {
  // Zero names no GL object.
  if (id == 0) {
    return;
  }
  std::lock_guard lock(mutex_);
  queue_.push_back({kind, id});
}

void GlGarbage::flush() {
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short and the GL calls outside it. taking_ is then used unlocked, so
    // flush() must not run on two threads at once.
    taking_.swap(queue_);
  }
  for (const Entry& e : taking_) {
    GLuint id = e.id;
    switch (e.kind) {
      case Kind::kTexture:
        glDeleteTextures(1, &id);
        break;
      case Kind::kBuffer:
        glDeleteBuffers(1, &id);
        break;
      case Kind::kVertexArray:
        glDeleteVertexArrays(1, &id);
        break;
      case Kind::kFramebuffer:
        glDeleteFramebuffers(1, &id);
        break;
      case Kind::kProgram:
        glDeleteProgram(id);
        break;
    }
  }
  taking_.clear();
}

void GlGarbage::discard() {
  std::lock_guard lock(mutex_);
  queue_.clear();
}

std::size_t GlGarbage::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

GlGarbage& gl_garbage() {
  static GlGarbage instance;
  return instance;
}

}  // namespace morevanth::gfx
