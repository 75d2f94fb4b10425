// GL objects are not deleted when their owner goes away but queued here and
// deleted at one point of the frame, on the thread that owns the context. An
// owner may therefore be dropped anywhere (another thread, a callback in the
// middle of a draw) without touching GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace morevanth::gfx {

class GlGarbage {
 public:
  enum class Kind { kTexture, kBuffer, kVertexArray, kFramebuffer, kProgram };

  // Queues the object for deletion; 0 is ignored. Any thread.
  void push(Kind kind, std::uint32_t id);

  // Deletes everything queued. Main thread with the context current.
  void flush();

  // Forgets everything queued without touching GL (the context is already gone).
  void discard();

  std::size_t pending() const;

 private:
  struct Entry {
    Kind kind;
    std::uint32_t id;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> queue_;
  std::vector<Entry> taking_;
};

// The process-wide queue; the window flushes it once per frame and before its
// context is destroyed.
GlGarbage& gl_garbage();

}  // namespace morevanth::gfx
