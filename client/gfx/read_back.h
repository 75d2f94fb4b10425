// Reading pixels of the bound framebuffer back to the CPU. Tests and debug views
// only: a read-back stalls the pipeline.
#pragma once

#include <cstdint>
#include <vector>

namespace morevanth::gfx {

// RGBA of the rectangle whose bottom-left corner is (x, y) in GL coordinates of
// the framebuffer bound for reading, returned with the top row first.
std::vector<std::uint8_t> read_bound_framebuffer(int x, int y, int width, int height);

}  // namespace morevanth::gfx
