// RGBA images in memory (row 0 is the top row) and the small operations the
// client composes its pictures from. No GL here: everything is testable headless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/gfx/color.h"

namespace morevanth::gfx {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom

  Image() = default;
  // A width x height image filled with `fill`; negative sizes count as 0.
  Image(int width, int height, Color fill = kTransparent);

  bool empty() const { return width <= 0 || height <= 0; }
  Color pixel(int x, int y) const;
  void set_pixel(int x, int y, Color c);
};

// Pixel rectangle; x grows right, y grows down (image rows).
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Decodes PNG (or any format stb_image reads) into RGBA. Absent on failure, with
// the decoder's reason in `error` when given. Images over 16384 px a side or
// 64 M pixels are refused.
std::optional<Image> decode_image(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
std::optional<Image> load_image(const std::string& path, std::string* error = nullptr);

// Encodes as PNG (used by tests and screenshots). Empty on failure.
std::vector<std::uint8_t> encode_png(const Image& image);

// The part of `image` inside `rect`, clipped to the image; empty when nothing is left.
Image crop(const Image& image, PixelRect rect);

// Rotated by `quarter_turns` x 90 degrees clockwise (negative turns go anti-clockwise).
Image rotate_quarter_turns(const Image& image, int quarter_turns);

// Flipped top to bottom / left to right.
Image flip_vertical(const Image& image);
Image flip_horizontal(const Image& image);

// Nearest-neighbour resize to width x height (empty for non-positive sizes).
Image resize_nearest(const Image& image, int width, int height);

// Smallest rectangle holding every pixel whose alpha exceeds `threshold`; absent
// when there is none.
std::optional<PixelRect> alpha_bbox(const Image& image, std::uint8_t threshold = 0);

// Draws `src` over `dst` with its top-left corner at (x, y) (source-over alpha
// compositing, straight alpha); parts outside `dst` are dropped.
void composite_over(Image& dst, const Image& src, int x, int y);

// Fills a rectangle (clipped) with a colour, replacing what was there.
void fill_rect(Image& dst, PixelRect rect, Color c);

}  // namespace morevanth::gfx
