/*
 * Wraps stb_rect_pack to place one rectangle per call, with the skyline kept in State between
 * calls. Space is only ever taken, not given back.
 */
#include "client/gfx/atlas_packer.h"

#include <stb_rect_pack.h>

#include <algorithm>
#include <vector>

namespace morevanth::gfx {

// The context holds pointers into itself and into nodes; living on the heap, it keeps its address
// when the packer is moved.
struct AtlasPacker::State {
  stbrp_context context{};
  std::vector<stbrp_node> nodes;
};

AtlasPacker::AtlasPacker(int width, int height, int padding)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      padding_(std::max(0, padding)),
      state_(std::make_unique<State>()) {
  // The packer works on the padded page, so a rectangle touching the right or
  // bottom edge still fits without its padding.
  const int w = width_ + padding_;
  const int h = height_ + padding_;
  // One node per column is enough for stb never to run out of them.
  state_->nodes.resize(static_cast<std::size_t>(w));
  stbrp_init_target(&state_->context, w, h, state_->nodes.data(), w);
}

AtlasPacker::~AtlasPacker() = default;
AtlasPacker::AtlasPacker(AtlasPacker&&) noexcept = default;
AtlasPacker& AtlasPacker::operator=(AtlasPacker&&) noexcept = default;

std::optional<PixelRect> AtlasPacker::place(int width, int height) {
  if (width <= 0 || height <= 0 || width > width_ || height > height_) {
    return std::nullopt;
  }
  stbrp_rect rect{};
  rect.w = width + padding_;
  rect.h = height + padding_;
  if (stbrp_pack_rects(&state_->context, &rect, 1) == 0 || rect.was_packed == 0) {
    return std::nullopt;
  }
  // Counts the area without padding.
  used_area_ += static_cast<long long>(width) * height;
  return PixelRect{rect.x, rect.y, width, height};
}

}  // namespace morevanth::gfx
