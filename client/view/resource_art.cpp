/*
 * Keeps picture facts under one canonical type name, used for storing and lookup alike, and
 * answers whether a pixel is hit. Changes raise a revision.
 */
#include "client/view/resource_art.h"

#include "shared/collision_art.h"

namespace morevanth {

bool ResourceArtInfo::visible_pixel(int column, int row, std::uint8_t threshold) const {
  if (column < 0 || row < 0 || column >= width || row >= height) return false;
  if (alpha.empty()) return true;
  // Rows are stored one after another: in an image 4 wide, column 1 of row 2 is index 9.
  const auto index =
      static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column);
  if (index >= alpha.size()) return true;  // a short mask is an unreadable pixel: counts as a hit
  return alpha[index] > threshold;
}

// The pointer leads into the map: it survives `set`, which overwrites an existing entry in place,
// but dangles after `clear`.
const ResourceArtInfo* ResourceArtTable::find(std::string_view resource_type, std::int64_t variant_id) const {
  const auto it = entries_.find(std::pair{std::string(canonical_resource_type(resource_type)), variant_id});
  return it == entries_.end() ? nullptr : &it->second;
}

void ResourceArtTable::set(std::string_view resource_type, std::int64_t variant_id, ResourceArtInfo info) {
  entries_[std::pair{std::string(canonical_resource_type(resource_type)), variant_id}] = std::move(info);
  ++revision_;
}

void ResourceArtTable::clear() {
  if (entries_.empty()) return;
  entries_.clear();
  ++revision_;
}

}  // namespace morevanth
