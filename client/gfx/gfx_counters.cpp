/*
 * Keeps three process-wide atomic totals that only grow; callers subtract two readings to see what
 * happened between them.
 */
#include "client/gfx/gfx_counters.h"

namespace morevanth::gfx {
namespace {

std::atomic<std::uint64_t> g_textures_created{0};
std::atomic<std::uint64_t> g_texture_allocations{0};
std::atomic<std::uint64_t> g_glyphs_rasterised{0};

}  // namespace

// Relaxed loads keep each total exact but do not make the three one consistent snapshot while
// other threads are counting.
GfxCounts gfx_counts() {
  return {g_textures_created.load(std::memory_order_relaxed),
          g_texture_allocations.load(std::memory_order_relaxed),
          g_glyphs_rasterised.load(std::memory_order_relaxed)};
}

namespace counters {
void texture_created() {
  g_textures_created.fetch_add(1, std::memory_order_relaxed);
}
void texture_allocated() {
  g_texture_allocations.fetch_add(1, std::memory_order_relaxed);
}
void glyph_rasterised() {
  g_glyphs_rasterised.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace counters

}  // namespace morevanth::gfx
