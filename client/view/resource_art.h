// What the rules of the window need to know about a resource's picture: its
// size, the point where it meets the ground (its horizon) and which pixels are
// visible. The object loader fills the table from the biome's tilesets and
// images; harvest targeting and hover read it without touching the GPU.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/shape_types.h"

namespace morevanth {

struct ResourceArtInfo {
  int width = 0;  // image pixels
  int height = 0;
  // Where the resource meets the ground, in image pixels from the top-left
  // corner (y down); absent when the tileset records none.
  std::optional<ShapePoint> horizon;
  // One alpha value per pixel, rows from the top; empty for an image without
  // alpha (every pixel counts as visible).
  std::vector<std::uint8_t> alpha;

  // Whether the pixel (column, row from the top) is visible; outside the image
  // it is not.
  bool visible_pixel(int column, int row, std::uint8_t threshold = 10) const;
};

class ResourceArtTable {
 public:
  // Keys are the resource type as snapshots name it ("tree"; plural folder
  // names are read as their singular) and the variant id.
  const ResourceArtInfo* find(std::string_view resource_type, std::int64_t variant_id) const;
  void set(std::string_view resource_type, std::int64_t variant_id, ResourceArtInfo info);
  void clear();
  bool empty() const { return entries_.empty(); }
  // Grows whenever the table changes.
  std::uint64_t revision() const { return revision_; }

 private:
  std::map<std::pair<std::string, std::int64_t>, ResourceArtInfo, std::less<>> entries_;
  std::uint64_t revision_ = 0;
};

}  // namespace morevanth
