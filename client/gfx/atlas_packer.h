// Places rectangles on one fixed-size page, skyline bottom-left, one at a time,
// so images can be added to an atlas long after it was created. No GL here.
#pragma once

#include <memory>
#include <optional>

#include "client/gfx/image.h"

namespace morevanth::gfx {

class AtlasPacker {
 public:
  // `padding` empty pixels are kept to the right of and below each rectangle so
  // neighbours never touch.
  AtlasPacker(int width, int height, int padding = 1);
  ~AtlasPacker();
  AtlasPacker(AtlasPacker&&) noexcept;
  AtlasPacker& operator=(AtlasPacker&&) noexcept;

  // Where a width x height rectangle goes (top-left corner, y down), or absent
  // when it does not fit in the space left.
  std::optional<PixelRect> place(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  long long used_area() const { return used_area_; }

 private:
  struct State;
  int width_;
  int height_;
  int padding_;
  long long used_area_ = 0;
  std::unique_ptr<State> state_;
};

}  // namespace morevanth::gfx
