/*
 * Owns a GL texture name through creation, upload, partial update and move, and computes UV
 * rectangles for parts of a texture. The constructors create the name and pass the pixels to
 * upload(), which picks between reusing the storage and allocating it anew. An id_ of 0 means no
 * texture, and the upload, update and filter methods then do nothing. These methods bind the
 * texture on whichever unit is active and leave it bound.
 */
#include "client/gfx/texture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <utility>

#include "client/gfx/gfx_counters.h"
#include "client/gfx/gl_garbage.h"

namespace morevanth::gfx {

namespace {

GLenum internal_format(PixelFormat f) {
  return f == PixelFormat::kR8 ? GL_R8 : GL_RGBA8;
}
GLenum data_format(PixelFormat f) {
  return f == PixelFormat::kR8 ? GL_RED : GL_RGBA;
}

}  // namespace

TextureRegion TextureRegion::flipped_vertically() const {
  TextureRegion r = *this;
  std::swap(r.v0, r.v1);
  return r;
}

TextureRegion TextureRegion::sub(PixelRect rect) const {
  TextureRegion r = *this;
  // Without a size there is no UV step per texel, so the region comes back unchanged instead of
  // dividing by zero.
  if (width <= 0 || height <= 0) {
    return r;
  }
  // The steps are signed, so a flipped region works too, with y still counted from its drawn top.
  // For a region 64 wide with u from 0 to 0.5, x = 16 and width 16 give u from 0.125 to 0.25.
  const float du = (u1 - u0) / static_cast<float>(width);
  const float dv = (v1 - v0) / static_cast<float>(height);
  r.u0 = u0 + du * static_cast<float>(rect.x);
  r.u1 = u0 + du * static_cast<float>(rect.x + rect.width);
  r.v0 = v0 + dv * static_cast<float>(rect.y);
  r.v1 = v0 + dv * static_cast<float>(rect.y + rect.height);
  r.width = rect.width;
  r.height = rect.height;
  return r;
}

Texture::Texture(int width, int height, PixelFormat format, const std::uint8_t* data) : format_(format) {
  glGenTextures(1, &id_);
  counters::texture_created();
  glBindTexture(GL_TEXTURE_2D, id_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Only level 0 exists; this limit tells GL not to expect further mipmap levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  upload(width, height, data);
}

void Texture::set_linear_filter(bool linear) {
  if (id_ == 0) return;
  glBindTexture(GL_TEXTURE_2D, id_);
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

Texture::Texture(const Image& image)
    : Texture(image.width, image.height, PixelFormat::kRgba8, image.rgba.data()) {}

Texture::~Texture() {
  release();
}

Texture::Texture(Texture&& other) noexcept
    : id_(std::exchange(other.id_, 0)),
      width_(other.width_),
      height_(other.height_),
      format_(other.format_) {}

Texture& Texture::operator=(Texture&& other) noexcept {
  // On self-move, release() would give up the texture and zero the id before it could be taken
  // over.
  if (this != &other) {
    release();
    id_ = std::exchange(other.id_, 0);
    width_ = other.width_;
    height_ = other.height_;
    format_ = other.format_;
  }
  return *this;
}

void Texture::release() {
  gl_garbage().push(GlGarbage::Kind::kTexture, id_);
  id_ = 0;
}

std::optional<Texture> Texture::from_file(const std::string& path, std::string* error) {
  auto image = load_image(path, error);
  if (!image) {
    return std::nullopt;
  }
  return Texture(*image);
}

void Texture::upload(int width, int height, const std::uint8_t* data) {
  if (id_ == 0) {
    return;
  }
  glBindTexture(GL_TEXTURE_2D, id_);
  // GL's default alignment of 4 would expect padded rows: a kR8 row 5 texels wide would be read as
  // 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The same size overwrites the existing storage. Null data goes to the other branch, which
  // allocates afresh and leaves the texels undefined.
  if (width == width_ && height == height_ && data != nullptr) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, data_format(format_), GL_UNSIGNED_BYTE, data);
  } else {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    counters::texture_allocated();
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal_format(format_)), width_, height_, 0,
                 data_format(format_), GL_UNSIGNED_BYTE,
                 width == width_ && height == height_ ? data : nullptr);
  }
}

void Texture::update_region(PixelRect rect, const std::uint8_t* data) {
  if (id_ == 0 || data == nullptr || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
      rect.x + rect.width > width_ || rect.y + rect.height > height_) {
    return;
  }
  glBindTexture(GL_TEXTURE_2D, id_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, data_format(format_),
                  GL_UNSIGNED_BYTE, data);
}

void Texture::bind(int unit) const {
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, id_);
}

TextureRegion Texture::region() const {
  return {id_, 0.0F, 0.0F, 1.0F, 1.0F, width_, height_};
}

}  // namespace morevanth::gfx
