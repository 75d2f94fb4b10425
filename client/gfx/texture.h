// A GL texture the caller owns; nearest-neighbour sampling for minification and
// magnification, edges clamped. Row 0 of the uploaded data is texture row 0,
// which is the top of an image (v = 0) and the bottom of a render target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "client/gfx/image.h"

namespace morevanth::gfx {

enum class PixelFormat { kRgba8, kR8 };

// A rectangle of a texture: the texture's GL name, its UVs (v0 is the top edge
// of the region as drawn) and its size in texels.
struct TextureRegion {
  std::uint32_t texture = 0;
  float u0 = 0.0F;
  float v0 = 0.0F;
  float u1 = 1.0F;
  float v1 = 1.0F;
  int width = 0;
  int height = 0;

  bool valid() const { return texture != 0; }
  // The same texels with top and bottom exchanged.
  TextureRegion flipped_vertically() const;
  // The sub-rectangle `rect` (texels, y down from the region's top edge).
  TextureRegion sub(PixelRect rect) const;
};

class Texture {
 public:
  Texture() = default;
  // An uninitialised or filled texture; `data` (tightly packed rows) may be null.
  Texture(int width, int height, PixelFormat format = PixelFormat::kRgba8,
          const std::uint8_t* data = nullptr);
  explicit Texture(const Image& image);
  ~Texture();
  Texture(Texture&& other) noexcept;
  Texture& operator=(Texture&& other) noexcept;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Decodes an image file and uploads it; absent (with the reason) on failure.
  static std::optional<Texture> from_file(const std::string& path, std::string* error = nullptr);

  // Replaces the texels of `rect` with `data` (tightly packed rows of rect.width).
  void update_region(PixelRect rect, const std::uint8_t* data);
  // Replaces the whole content; a different size reallocates.
  void upload(int width, int height, const std::uint8_t* data);

  void bind(int unit) const;
  // Linear filtering for a texture drawn scaled (nearest is the default, for
  // pixel art drawn 1:1 or enlarged by whole steps).
  void set_linear_filter(bool linear);

  std::uint32_t id() const { return id_; }
  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  bool valid() const { return id_ != 0; }
  // The whole texture as a region (v0 = row 0).
  TextureRegion region() const;

 private:
  void release();

  std::uint32_t id_ = 0;
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::kRgba8;
};

}  // namespace morevanth::gfx
