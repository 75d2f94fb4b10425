// Running totals of the render core's costly creations: GL texture objects,
// texture storage (re)allocations and glyphs rasterised by FreeType. A frame
// that only redraws what it drew before adds to none of them, so a benchmark
// or a test compares two readings to show that a screen creates nothing once
// warmed up.
#pragma once

#include <atomic>
#include <cstdint>

namespace morevanth::gfx {

struct GfxCounts {
  std::uint64_t textures_created = 0;
  std::uint64_t texture_allocations = 0;  // storage sized anew (creation or a resize)
  std::uint64_t glyphs_rasterised = 0;

  GfxCounts operator-(const GfxCounts& earlier) const {
    return {textures_created - earlier.textures_created, texture_allocations - earlier.texture_allocations,
            glyphs_rasterised - earlier.glyphs_rasterised};
  }
  bool operator==(const GfxCounts&) const = default;
};

// The process's totals so far.
GfxCounts gfx_counts();

namespace counters {
void texture_created();
void texture_allocated();
void glyph_rasterised();
}  // namespace counters

}  // namespace morevanth::gfx
