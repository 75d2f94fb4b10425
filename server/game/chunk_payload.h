// The wire form of a chunk: four arrays (tiles, corners, floor_tiles, wall_tiles).
#pragma once

#include "server/world/chunk.h"
#include "shared/value.h"

namespace morevanth {

// A building layer with nothing on it travels as an empty array.
Map chunk_payload(const Chunk& chunk);

}  // namespace morevanth
