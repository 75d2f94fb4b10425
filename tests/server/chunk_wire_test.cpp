// Chunk payloads written straight from the grids, and chunk_data messages put
// together from them, are byte for byte what encoding the map forms gives.
#include <gtest/gtest.h>

#include "server/game/chunk_payload.h"
#include "server/world/chunk_ops.h"
#include "shared/protocol.h"

namespace morevanth {
namespace {

Chunk sample_chunk(int seed) {
  Chunk c;
  c.tiles.resize(CHUNK_SIZE);
  c.tile_corners.resize(CHUNK_SIZE);
  for (int y = 0; y < CHUNK_SIZE; ++y) {
    for (int x = 0; x < CHUNK_SIZE; ++x) {
      c.tiles[y][x] = (x * 7 + y * 3 + seed) % 3;
      c.tile_corners[y][x] = TileCorners{(x + seed) % 3, y % 3, (x * y) % 3, 1};
    }
  }
  return c;
}

TEST(ChunkWire, EncodedPayloadEqualsTheMapForm) {
  struct Case {
    const char* name;
    Chunk chunk;
  };
  std::vector<Case> cases;
  cases.push_back({"terrain only", sample_chunk(1)});
  Chunk floors = sample_chunk(2);
  floors.floor_tiles.assign(CHUNK_SIZE, TileRow{});
  floors.floor_tiles[3][4] = 300;                   // beyond a positive fixint
  floors.wall_tiles.assign(CHUNK_SIZE, TileRow{});  // all zero: travels as an empty array
  cases.push_back({"floors, empty walls", floors});
  Chunk walls = sample_chunk(0);
  walls.wall_tiles.assign(CHUNK_SIZE, TileRow{});
  walls.wall_tiles[15][15] = 70000;
  walls.tiles[0][0] = -40;  // a negative code below the negative fixints
  cases.push_back({"walls, odd codes", walls});
  cases.push_back({"empty grids", Chunk{}});
  for (const Case& c : cases) {
    EXPECT_EQ(encode_chunk_payload(c.chunk), Protocol::pack(chunk_payload(c.chunk))) << c.name;
  }
}

TEST(ChunkWire, MessageEqualsTheMapForm) {
  const Chunk a = sample_chunk(1);
  const Chunk b = sample_chunk(2);
  // Counts on both sides of the fixmap / map16 boundary, several layers.
  for (std::size_t n : {0u, 1u, 2u, 15u, 16u, 64u}) {
    for (int layer : {0, 1, -1, 200, 100000}) {
      std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> parts;
      Map chunks;
      for (std::size_t i = 0; i < n; ++i) {
        const Chunk& c = i % 2 ? a : b;
        const std::string key = std::to_string(i) + ",-" + std::to_string(i * 3);
        parts.emplace_back(key, std::make_shared<const std::string>(encode_chunk_payload(c)));
        chunks.set(key, chunk_payload(c));
      }
      const std::string expected =
          Protocol::pack(Map{{"type", "chunk_data"}, {"layer_id", layer}, {"chunks", std::move(chunks)}});
      EXPECT_EQ(chunk_data_message(layer, parts), expected) << n << " chunks, layer " << layer;
    }
  }
}

TEST(ChunkWire, CachedPayloadFollowsTheRevision) {
  Chunk c = sample_chunk(3);
  c.revision = 4;
  const auto first = cached_chunk_payload(c);
  EXPECT_EQ(cached_chunk_payload(c), first) << "unchanged chunk: the same encoding";
  ASSERT_TRUE(set_wall_tile(c, 2, 5, 12));
  const auto after = cached_chunk_payload(c);
  EXPECT_NE(after, first);
  EXPECT_EQ(*after, Protocol::pack(chunk_payload(c))) << "the new wall is in the payload";
}

}  // namespace
}  // namespace morevanth
