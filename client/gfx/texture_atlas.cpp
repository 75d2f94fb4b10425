/*
 * Packs images into shared textures and returns the texture coordinates to draw them with. The
 * unkeyed add picks a page, uploads the pixels and turns the pixel rectangle into coordinates from
 * 0 to 1; the keyed add puts a cache in front of it, which find reads. Pages are appended and not
 * removed, so regions handed out earlier keep their place.
 */
#include "client/gfx/texture_atlas.h"

#include <algorithm>

namespace morevanth::gfx {

TextureAtlas::TextureAtlas(int page_size, int padding)
    : page_size_(std::clamp(page_size, 16, 8192)), padding_(std::max(0, padding)) {}

TextureAtlas::Page& TextureAtlas::new_page(int width, int height) {
  // Cleared so the padding between images samples as transparent.
  const std::vector<std::uint8_t> zeros(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  auto page = std::make_unique<Page>(
      Page{Texture(width, height, PixelFormat::kRgba8, zeros.data()), AtlasPacker(width, height, padding_)});
  // Pages sit behind unique_ptr, so the returned reference stays valid when the vector grows
  // later.
  pages_.push_back(std::move(page));
  return *pages_.back();
}

TextureRegion TextureAtlas::add(const Image& image) {
  if (image.empty()) {
    return {};
  }
  Page* target = nullptr;
  std::optional<PixelRect> spot;
  if (image.width > page_size_ || image.height > page_size_) {
    target = &new_page(image.width, image.height);
    spot = target->packer.place(image.width, image.height);
  } else {
    // Earlier pages first, so small images fill the gaps left there.
    for (auto& page : pages_) {
      // Pages made for oversized images differ from page_size_ in at least one dimension and are
      // left alone.
      if (page->texture.width() != page_size_ || page->texture.height() != page_size_) {
        continue;
      }
      spot = page->packer.place(image.width, image.height);
      if (spot) {
        target = page.get();
        break;
      }
    }
    if (!spot) {
      target = &new_page(page_size_, page_size_);
      spot = target->packer.place(image.width, image.height);
    }
  }
  if (!spot || target == nullptr) {
    return {};
  }
  target->texture.update_region(*spot, image.rgba.data());
  ++image_count_;
  const auto pw = static_cast<float>(target->texture.width());
  const auto ph = static_cast<float>(target->texture.height());
  TextureRegion region;
  region.texture = target->texture.id();
  // On a page 1024 wide, an image 64 wide at x 256 gets u0 0.25 and u1 0.3125.
  region.u0 = static_cast<float>(spot->x) / pw;
  region.v0 = static_cast<float>(spot->y) / ph;
  region.u1 = static_cast<float>(spot->x + spot->width) / pw;
  region.v1 = static_cast<float>(spot->y + spot->height) / ph;
  region.width = spot->width;
  region.height = spot->height;
  return region;
}

TextureRegion TextureAtlas::add(const std::string& key, const Image& image) {
  if (auto it = by_key_.find(key); it != by_key_.end()) {
    return it->second;
  }
  TextureRegion region = add(image);
  // An invalid region is not stored, so a later call with the same key tries again.
  if (region.valid()) {
    by_key_.emplace(key, region);
  }
  return region;
}

std::optional<TextureRegion> TextureAtlas::find(const std::string& key) const {
  if (auto it = by_key_.find(key); it != by_key_.end()) {
    return it->second;
  }
  return std::nullopt;
}

}  // namespace morevanth::gfx
