// Many small images on few textures ("pages"), so a pass draws one batch per page
// instead of one per image. Images are added at any time; an addition uploads
// only its own rectangle of the page it lands on. An image larger than a page
// gets a page of its own size.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/gfx/atlas_packer.h"
#include "client/gfx/texture.h"

namespace morevanth::gfx {

class TextureAtlas {
 public:
  explicit TextureAtlas(int page_size = 1024, int padding = 1);

  // Places and uploads the image; an invalid region for an empty image.
  TextureRegion add(const Image& image);
  // As add, remembered under `key`; a key already present returns its region
  // and ignores the image.
  TextureRegion add(const std::string& key, const Image& image);
  std::optional<TextureRegion> find(const std::string& key) const;

  std::size_t page_count() const { return pages_.size(); }
  const Texture& page(std::size_t index) const { return pages_[index]->texture; }
  int page_size() const { return page_size_; }
  std::size_t image_count() const { return image_count_; }

 private:
  struct Page {
    Texture texture;
    AtlasPacker packer;
  };
  Page& new_page(int width, int height);

  int page_size_;
  int padding_;
  std::size_t image_count_ = 0;
  std::vector<std::unique_ptr<Page>> pages_;
  std::unordered_map<std::string, TextureRegion> by_key_;
};

}  // namespace morevanth::gfx
