/*
 * Turns a chunk's tile, corner and building grids into their wire form, either as a Map of values
 * or directly as MessagePack bytes. Both routes list the same four keys in the same order and
 * share the test for an empty building layer, so a change to one must be made in the other. The
 * encoded bytes are cached on the chunk by revision, and chunk_data_message joins such ready
 * payloads into one message without encoding them again.
 */
#include "server/game/chunk_payload.h"

#include "server/replication/list_message.h"
#include "shared/protocol.h"

namespace morevanth {

namespace {

Array grid_to_array(const std::vector<TileRow>& grid) {
  Array rows;
  rows.reserve(grid.size());
  for (const TileRow& row : grid) {
    Array cells;
    cells.reserve(row.size());
    for (int v : row) cells.emplace_back(v);
    rows.emplace_back(std::move(cells));
  }
  return rows;
}

// Any nonzero cell counts as a building; a grid without rows, or with zeros only, has none.
bool has_building(const std::vector<TileRow>& grid) {
  for (const TileRow& row : grid) {
    for (int v : row) {
      if (v != 0) return true;
    }
  }
  return false;
}

Array building_layer(const std::vector<TileRow>& grid) {
  return has_building(grid) ? grid_to_array(grid) : Array{};
}

void put_int(std::string& out, std::int64_t v) {
  Protocol::pack_into(out, Value(v));
}

void put_key(std::string& out, std::string_view key) {
  Protocol::pack_into(out, Value(key));
}

// Each header announces how many items follow, so it must be written from the same container that
// the loop walks. Rows carry their own length and may differ in size.
void put_grid(std::string& out, const std::vector<TileRow>& grid) {
  append_array_header(out, grid.size());
  for (const TileRow& row : grid) {
    append_array_header(out, row.size());
    for (int v : row) put_int(out, v);
  }
}

}  // namespace

Map chunk_payload(const Chunk& chunk) {
  Array corners;
  corners.reserve(chunk.tile_corners.size());
  for (const CornerRow& row : chunk.tile_corners) {
    Array cells;
    cells.reserve(row.size());
    for (const TileCorners& c : row) cells.emplace_back(Array{c.nw, c.ne, c.sw, c.se});
    corners.emplace_back(std::move(cells));
  }
  return Map{{"tiles", grid_to_array(chunk.tiles)},
             {"corners", std::move(corners)},
             {"floor_tiles", building_layer(chunk.floor_tiles)},
             {"wall_tiles", building_layer(chunk.wall_tiles)}};
}

std::string encode_chunk_payload(const Chunk& chunk) {
  std::string out;
  // About two bytes per cell for terrain and six per corner set.
  out.reserve(64 + chunk.tiles.size() * CHUNK_SIZE * 2 + chunk.tile_corners.size() * CHUNK_SIZE * 6);
  // The 4 must equal the number of key and value pairs written below; with a wrong count a reader
  // would take the following bytes for something else.
  append_map_header(out, 4);
  put_key(out, "tiles");
  put_grid(out, chunk.tiles);
  put_key(out, "corners");
  append_array_header(out, chunk.tile_corners.size());
  for (const CornerRow& row : chunk.tile_corners) {
    append_array_header(out, row.size());
    for (const TileCorners& c : row) {
      append_array_header(out, 4);
      put_int(out, c.nw);
      put_int(out, c.ne);
      put_int(out, c.sw);
      put_int(out, c.se);
    }
  }
  put_key(out, "floor_tiles");
  if (has_building(chunk.floor_tiles)) {
    put_grid(out, chunk.floor_tiles);
  } else {
    // An array header of zero is the whole value, matching the empty Array that building_layer
    // gives.
    append_array_header(out, 0);
  }
  put_key(out, "wall_tiles");
  if (has_building(chunk.wall_tiles)) {
    put_grid(out, chunk.wall_tiles);
  } else {
    append_array_header(out, 0);
  }
  return out;
}

std::shared_ptr<const std::string> cached_chunk_payload(const Chunk& chunk) {
  // Whoever changes the grids must also move the revision, or the old bytes keep being served.
  // Replacing the pointer leaves earlier holders with their own intact copy.
  if (!chunk.wire_payload || chunk.wire_revision != chunk.revision) {
    chunk.wire_payload = std::make_shared<const std::string>(encode_chunk_payload(chunk));
    chunk.wire_revision = chunk.revision;
  }
  return chunk.wire_payload;
}

std::string chunk_data_message(
    int layer_id, const std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>& chunks) {
  std::size_t bytes = 48;
  for (const auto& [key, payload] : chunks) bytes += key.size() + 2 + payload->size();
  std::string out;
  out.reserve(bytes);
  append_map_header(out, 3);
  put_key(out, "type");
  put_key(out, "chunk_data");
  put_key(out, "layer_id");
  put_int(out, layer_id);
  put_key(out, "chunks");
  append_map_header(out, chunks.size());
  for (const auto& [key, payload] : chunks) {
    put_key(out, key);
    // The payload is already a complete MessagePack value, so it is appended raw; packing it would
    // wrap it as a string.
    out += *payload;
  }
  return out;
}

}  // namespace morevanth
