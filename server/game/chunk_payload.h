// The wire form of a chunk: four arrays (tiles, corners, floor_tiles, wall_tiles).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/world/chunk.h"
#include "shared/value.h"

namespace morevanth {

// A building layer with nothing on it travels as an empty array.
Map chunk_payload(const Chunk& chunk);

// The MessagePack bytes of chunk_payload(chunk), written straight from the grids.
std::string encode_chunk_payload(const Chunk& chunk);

// The chunk's encoded payload, made when first asked for and kept with the
// chunk until its revision moves on. Loop thread only.
std::shared_ptr<const std::string> cached_chunk_payload(const Chunk& chunk);

// `chunk_data` {type, layer_id, chunks: {key: payload, ...}} from encoded
// payloads: the bytes Protocol::pack gives for that map.
std::string chunk_data_message(
    int layer_id, const std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>& chunks);

}  // namespace morevanth
