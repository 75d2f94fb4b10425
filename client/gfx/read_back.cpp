/*
 * Copies a rectangle out of the framebuffer bound for reading and reverses its rows into image
 * order. The caller chooses the framebuffer and binds it beforehand.
 */
#include "client/gfx/read_back.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace morevanth::gfx {

std::vector<std::uint8_t> read_bound_framebuffer(int x, int y, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // A zero or negative side returns an empty vector before any GL call is made.
  if (bottom_up.empty()) {
    return bottom_up;
  }
  // Rows are packed without padding, matching the width * 4 stride used below; the setting stays
  // in force afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  // GL's row 0 is the bottom row.
  std::vector<std::uint8_t> top_down(bottom_up.size());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int r = 0; r < height; ++r) {
    std::memcpy(top_down.data() + static_cast<std::size_t>(r) * row,
                bottom_up.data() + static_cast<std::size_t>(height - 1 - r) * row, row);
  }
  return top_down;
}

}  // namespace morevanth::gfx
