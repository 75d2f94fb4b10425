/*
 * Decodes, edits and encodes 8-bit RGBA pictures held in one contiguous byte vector, four bytes a
 * pixel, with no gaps between rows. Compressed bytes go through stb_image into an Image. The
 * operations that build a new picture leave their source untouched, while compositing and filling
 * write into the destination they are given. Byte positions come from one offset helper that does
 * no range check, so each caller clips or tests its coordinates first. Failures are reported by an
 * absent or empty result, never by an error code.
 */
#include "client/gfx/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace morevanth::gfx {

namespace {

// Both limits apply: 16384 x 4096 is exactly 64 Mi pixels and passes, while 16384 x 16384 passes
// the side limit but fails the pixel limit.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// Byte index of a pixel's red component. The operands are widened before multiplying so that the
// product is not computed in int. In a 10-pixel-wide image, (3, 2) gives (2 * 10 + 3) * 4 = 92.
// Coordinates must already be inside the image.
std::size_t offset_of(const Image& image, int x, int y) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) *
         4;
}

void set_error(std::string* error, std::string text) {
  if (error != nullptr) {
    *error = std::move(text);
  }
}

}  // namespace

// The buffer is sized from the clamped members, not the raw arguments, so a negative side gives
// zero bytes and the loop does not run.
Image::Image(int w, int h, Color fill) : width(std::max(0, w)), height(std::max(0, h)) {
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = fill.r;
    rgba[i + 1] = fill.g;
    rgba[i + 2] = fill.b;
    rgba[i + 3] = fill.a;
  }
}

Color Image::pixel(int x, int y) const {
  // Without this test an x equal to width would silently address the first pixel of the next row.
  if (x < 0 || y < 0 || x >= width || y >= height) {
    return kTransparent;
  }
  const std::uint8_t* p = rgba.data() + offset_of(*this, x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Overwrites all four components without blending; coordinates outside the image are ignored.
void Image::set_pixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width || y >= height) {
    return;
  }
  std::uint8_t* p = rgba.data() + offset_of(*this, x, y);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

std::optional<Image> decode_image(std::span<const std::uint8_t> bytes, std::string* error) {
  // stb_image takes the length as an int, so the size has to fit before the cast below.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    set_error(error, "empty or oversized input");
    return std::nullopt;
  }
  int w = 0;
  int h = 0;
  int channels = 0;
  const int len = static_cast<int>(bytes.size());
  // Only the header is examined here, so an oversized picture is refused before memory for its
  // pixels is allocated.
  if (stbi_info_from_memory(bytes.data(), len, &w, &h, &channels) == 0) {
    set_error(error, stbi_failure_reason() != nullptr ? stbi_failure_reason() : "unknown format");
    return std::nullopt;
  }
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || static_cast<long long>(w) * h > kMaxPixels) {
    set_error(error, "image too large");
    return std::nullopt;
  }
  // The final 4 asks for RGBA output whatever the file holds; `channels` receives the file's own
  // count and is not used afterwards.
  unsigned char* data = stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 4);
  if (data == nullptr) {
    set_error(error, stbi_failure_reason() != nullptr ? stbi_failure_reason() : "decode failed");
    return std::nullopt;
  }
  Image image;
  image.width = w;
  image.height = h;
  // The pixels are copied into the vector because stb_image owns its buffer, which must go back
  // through stbi_image_free.
  image.rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(data);
  return image;
}

std::optional<Image> load_image(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    set_error(error, "cannot open file");
    return std::nullopt;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. An empty file yields no bytes and is then refused by decode_image.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decode_image(bytes, error);
}

std::vector<std::uint8_t> encode_png(const Image& image) {
  std::vector<std::uint8_t> out;
  if (image.empty()) {
    return out;
  }
  // The lambda captures nothing so that it converts to the C callback stb_image_write expects; the
  // output vector travels through `context`. It appends, so the data may arrive in several pieces.
  auto sink = [](void* context, void* data, int size) {
    auto* vec = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    vec->insert(vec->end(), bytes, bytes + size);
  };
  if (stbi_write_png_to_func(sink, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4) ==
      0) {
    // Drops whatever was written before a failure, so callers never receive a partial PNG.
    out.clear();
  }
  return out;
}

Image crop(const Image& image, PixelRect rect) {
  // Both edges are worked out from the unclipped rectangle and clamped separately. With an image
  // 10 wide, x = -3 and width = 5 give x0 = 0 and x1 = 2: the three columns outside are lost, not
  // shifted inward. A negative width or height counts as 0 and leads to the empty result.
  const int x0 = std::clamp(rect.x, 0, image.width);
  const int y0 = std::clamp(rect.y, 0, image.height);
  const int x1 = std::clamp(rect.x + std::max(0, rect.width), 0, image.width);
  const int y1 = std::clamp(rect.y + std::max(0, rect.height), 0, image.height);
  if (x1 <= x0 || y1 <= y0) {
    return Image();
  }
  Image out(x1 - x0, y1 - y0);
  for (int y = y0; y < y1; ++y) {
    // Each row is contiguous, so one copy per row is enough; the source row y lands on output row
    // y - y0.
    std::memcpy(out.rgba.data() + offset_of(out, 0, y - y0), image.rgba.data() + offset_of(image, x0, y),
                static_cast<std::size_t>(x1 - x0) * 4);
  }
  return out;
}

Image rotate_quarter_turns(const Image& image, int quarter_turns) {
  // The remainder of a negative number is negative in C++, so 4 is added before reducing again: -1
  // becomes 3 and 5 becomes 1.
  const int turns = ((quarter_turns % 4) + 4) % 4;
  if (turns == 0) {
    return image;
  }
  // An odd number of turns exchanges the sides. A 3 x 2 image turned once becomes 2 x 3, and its
  // bottom-left pixel (0, 1) moves to (2 - 1 - 1, 0) = (0, 0).
  const bool swap = turns % 2 == 1;
  Image out(swap ? image.height : image.width, swap ? image.width : image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      int nx = x;
      int ny = y;
      switch (turns) {
        case 1:  // clockwise: the left column becomes the top row
          nx = image.height - 1 - y;
          ny = x;
          break;
        case 2:
          nx = image.width - 1 - x;
          ny = image.height - 1 - y;
          break;
        default:  // three turns clockwise = one anti-clockwise
          nx = y;
          ny = image.width - 1 - x;
          break;
      }
      std::memcpy(out.rgba.data() + offset_of(out, nx, ny), image.rgba.data() + offset_of(image, x, y), 4);
    }
  }
  return out;
}

// Copies whole rows in reverse order, so row 0 of a three-row image lands on row 2.
Image flip_vertical(const Image& image) {
  if (image.empty()) {
    return Image();
  }
  Image out(image.width, image.height);
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(out.rgba.data() + offset_of(out, 0, image.height - 1 - y),
                image.rgba.data() + offset_of(image, 0, y), row);
  }
  return out;
}

// The order changes within each row, so pixels are copied one at a time, all four bytes together.
Image flip_horizontal(const Image& image) {
  Image out(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      std::memcpy(out.rgba.data() + offset_of(out, image.width - 1 - x, y),
                  image.rgba.data() + offset_of(image, x, y), 4);
    }
  }
  return out;
}

Image resize_nearest(const Image& image, int width, int height) {
  if (width <= 0 || height <= 0 || image.empty()) {
    // An empty source with a positive target size gives a transparent image of that size, as there
    // is nothing to sample.
    return Image(std::max(0, width), std::max(0, height));
  }
  Image out(width, height);
  for (int y = 0; y < height; ++y) {
    // Rounds down, so the result stays below image.height for every y below height. Going from 2
    // rows to 3, output rows 0, 1 and 2 read source rows 0, 0 and 1. The product is formed in 64
    // bits to avoid int overflow.
    const int sy = static_cast<int>(static_cast<long long>(y) * image.height / height);
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x) * image.width / width);
      std::memcpy(out.rgba.data() + offset_of(out, x, y), image.rgba.data() + offset_of(image, sx, sy), 4);
    }
  }
  return out;
}

std::optional<PixelRect> alpha_bbox(const Image& image, std::uint8_t threshold) {
  // The bounds start inverted, so the first matching pixel sets all four; max_x still at -1 after
  // the scan means nothing matched.
  int min_x = image.width;
  int min_y = image.height;
  int max_x = -1;
  int max_y = -1;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.rgba.data() + offset_of(image, 0, y);
    for (int x = 0; x < image.width; ++x) {
      // The comparison is strict: threshold 0 accepts any pixel that is not fully transparent, and
      // 255 accepts none.
      if (row[x * 4 + 3] > threshold) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
      }
    }
  }
  if (max_x < 0) {
    return std::nullopt;
  }
  // The maxima are inclusive, hence the + 1: a single matching pixel gives a 1 x 1 rectangle.
  return PixelRect{min_x, min_y, max_x - min_x + 1, max_y - min_y + 1};
}

void composite_over(Image& dst, const Image& src, int x, int y) {
  // Loops over source coordinates that land inside the destination. With y = -3 it starts at
  // source row 3, which falls on destination row 0.
  for (int sy = std::max(0, -y); sy < src.height && sy + y < dst.height; ++sy) {
    for (int sx = std::max(0, -x); sx < src.width && sx + x < dst.width; ++sx) {
      const std::uint8_t* s = src.rgba.data() + offset_of(src, sx, sy);
      std::uint8_t* d = dst.rgba.data() + offset_of(dst, sx + x, sy + y);
      const int sa = s[3];
      // Besides saving work, this guarantees a non-zero divisor below, even over a fully
      // transparent destination.
      if (sa == 0) {
        continue;
      }
      if (sa == 255) {
        std::memcpy(d, s, 4);
        continue;
      }
      // Straight alpha: out_a = sa + da (1 - sa); out_c = (sc sa + dc da (1 - sa)) / out_a.
      const int da = d[3];
      const int keep = da * (255 - sa);  // scaled by 255^2
      // Source alpha 128 over opaque gives keep = 255 * 127 = 32385 and out_a255 = 32640 + 32385 =
      // 65025. Source colour 200 over 100 then yields (9766500 + 32512) / 65025 = 150, and the
      // alpha stays 255. The largest numerator is about 16.6 million, well within int.
      const int out_a255 = sa * 255 + keep;
      for (int c = 0; c < 3; ++c) {
        const int num = s[c] * sa * 255 + d[c] * keep;
        d[c] = static_cast<std::uint8_t>((num + out_a255 / 2) / out_a255);
      }
      // Written after the colour loop and rounded to nearest by adding half the divisor.
      d[3] = static_cast<std::uint8_t>((out_a255 + 127) / 255);
    }
  }
}

// Clips the way crop does, then replaces pixels including their alpha, so filling with a
// transparent colour erases.
void fill_rect(Image& dst, PixelRect rect, Color c) {
  const int x0 = std::clamp(rect.x, 0, dst.width);
  const int y0 = std::clamp(rect.y, 0, dst.height);
  const int x1 = std::clamp(rect.x + std::max(0, rect.width), 0, dst.width);
  const int y1 = std::clamp(rect.y + std::max(0, rect.height), 0, dst.height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      dst.set_pixel(x, y, c);
    }
  }
}

}  // namespace morevanth::gfx
