// Identity of a loaded chunk: its layer and chunk coordinates.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>

namespace morevanth {

struct ChunkKey {
  int layer_id = 0;
  int chunk_x = 0;
  int chunk_y = 0;

  friend auto operator<=>(const ChunkKey&, const ChunkKey&) = default;
};

struct ChunkKeyHash {
  std::size_t operator()(const ChunkKey& k) const noexcept {
    std::size_t h = std::hash<int>{}(k.layer_id);
    h = h * 1000003u ^ std::hash<int>{}(k.chunk_x);
    h = h * 1000003u ^ std::hash<int>{}(k.chunk_y);
    return h;
  }
};

}  // namespace morevanth
