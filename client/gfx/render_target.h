// An off-screen framebuffer with one colour texture (RGBA8, nearest sampling)
// of any size, e.g. a light buffer at half the window's resolution. Texture row
// 0 is the bottom row of what was drawn: region() accounts for that, so the
// target's picture draws upright through a sprite batch.
#pragma once

#include <cstdint>
#include <vector>

#include "client/gfx/texture.h"

namespace morevanth::gfx {

class RenderTarget {
 public:
  RenderTarget(int width, int height);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Reallocates the colour texture (content undefined) when the size differs.
  void resize(int width, int height);
  // Draws go here, over the whole target. The render core restores the window.
  void bind();
  bool complete() const { return complete_; }

  const Texture& texture() const { return color_; }
  int width() const { return color_.width(); }
  int height() const { return color_.height(); }
  // The colour texture as an upright region.
  TextureRegion region() const { return color_.region().flipped_vertically(); }

  // Tests only: the target's pixels, top row first.
  std::vector<std::uint8_t> read_pixels();

 private:
  void attach();

  std::uint32_t fbo_ = 0;
  Texture color_;
  bool complete_ = false;
};

}  // namespace morevanth::gfx
