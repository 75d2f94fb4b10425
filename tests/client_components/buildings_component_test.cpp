// Built walls as y-sort entries and their per-chunk cache.
#include "client/components/buildings/buildings_component.h"

#include <algorithm>

#include "client/components/buildings/wall_sprites.h"
#include "lighting_fixture.h"

namespace morevanth::testing {
namespace {

// Builds a 16 x 16 chunk with ground everywhere and walls on the given local tiles. Tiles are
// stored row by row, so (x, y) is at y * 16 + x: the wall at (3, 5) goes to index 83. Coordinates
// must be from 0 to 15, or the index would hit another tile or leave the array.
ClientChunk chunk_with(std::int64_t cx, std::int64_t cy, const std::vector<std::pair<int, int>>& walls) {
  Array w(256, Value(0));
  for (const auto& [x, y] : walls) w[static_cast<std::size_t>(y * 16 + x)] = Value(1);
  const Value tiles(Array(256, Value(1))), wv(w);
  ClientChunk chunk(cx, cy, &tiles, nullptr);
  chunk.set_wall_tiles(&wv);
  return chunk;
}

class BuildingsTest : public ComponentGlTest {
 protected:
  void SetUp() override {
    ComponentGlTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so the derived one has to stop
    // itself before it uses what the base did not prepare.
    if (IsSkipped()) return;
    // Stand-in regions: 32 x 64 images, as the shipped walls; nothing is drawn here.
    buildings.art().set_images(std::nullopt, gfx::TextureRegion{1, 0, 0, 1, 1, 32, 64},
                               gfx::TextureRegion{2, 0, 0, 1, 1, 32, 64});
    // The point (16, 64) is the middle of the bottom edge of a 32 x 64 image, measured from the
    // top. A wall therefore sorts by the line where it meets the ground.
    buildings.art().set_horizon({{WALL_VARIANT_FACE, {16, 64}}, {WALL_VARIANT_TOP, {16, 64}}});
    look_at(100, 100);
  }
  std::vector<YSortEntry> collect() {
    std::vector<YSortEntry> out;
    FrameContext frame = context();
    buildings.collect_sorted(frame, out);
    return out;
  }

  BuildingsComponent buildings{MOREVANTH_SOURCE_DIR "/assets"};
};

TEST_F(BuildingsTest, WallsStandOnTheirTileAndSortByTheirFoot) {
  auto& chunks = view->state().chunks.loaded_chunks;
  // A column of two walls at (3, 5) and (3, 6), and one in the chunk below whose
  // top row carries the wall under (5, 0).
  chunks.insert_or_assign(ChunkKey{0, 0, 0}, chunk_with(0, 0, {{3, 5}, {3, 6}, {5, 0}}));
  // The chunk's x and y are the second and third values of the key. Local row 15 of chunk (0, -1)
  // is world row -16 + 15 = -1, directly below (5, 0), so this pair of walls crosses a chunk
  // border.
  chunks.insert_or_assign(ChunkKey{0, 0, -1}, chunk_with(0, -1, {{5, 15}}));
  const auto entries = collect();
  ASSERT_EQ(entries.size(), 4u);
  const auto find = [&](std::int64_t tx, std::int64_t ty) {
    return *std::find_if(entries.begin(), entries.end(),
                         [&](const YSortEntry& e) { return e.identity == wall_identity(tx, ty); });
  };
  struct Case {
    std::int64_t tx, ty;
    std::uint32_t texture;  // 1 face, 2 top
  };
  // A wall with another one directly below it shows its top, and one with nothing below shows its
  // face. (5, 0) gets the top only if the lookup reaches into the neighbouring chunk.
  for (const Case c : {Case{3, 5, 1}, Case{3, 6, 2}, Case{5, 0, 2}, Case{5, -1, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.tx << "," << c.ty);
    const YSortEntry e = find(c.tx, c.ty);
    EXPECT_EQ(e.tier, SortTier::kWall);
    EXPECT_EQ(e.region.texture, c.texture);
    EXPECT_FLOAT_EQ(e.width, 32.0F);
    EXPECT_FLOAT_EQ(e.height, 64.0F);
    EXPECT_FLOAT_EQ(e.center_x, static_cast<float>(c.tx * 32 + 16));
    // The world's y grows upwards. For tile (3, 6) the centre is at 6 * 32 + 32 = 224, and half
    // the height of 64 below that lies 192, the tile's lower edge and also the sort key.
    EXPECT_FLOAT_EQ(e.center_y, static_cast<float>(c.ty * 32 + 32));  // bottom edge on the tile's
    EXPECT_DOUBLE_EQ(e.key, static_cast<double>(c.ty * 32));          // the horizon at the tile's foot
  }
  // Without horizon data the key is the sprite's centre.
  buildings.art().set_horizon({});
  chunks.insert_or_assign(ChunkKey{0, 0, 0}, chunk_with(0, 0, {{3, 5}}));
  const auto plain = collect();
  EXPECT_DOUBLE_EQ(find(5, -1).key, -32.0);
  const auto it = std::find_if(plain.begin(), plain.end(),
                               [](const YSortEntry& e) { return e.identity == wall_identity(3, 5); });
  ASSERT_NE(it, plain.end());
  EXPECT_DOUBLE_EQ(it->key, 5 * 32 + 32);
}

TEST_F(BuildingsTest, OnlyAChangedChunkIsRebuilt) {
  auto& chunks = view->state().chunks.loaded_chunks;
  chunks.insert_or_assign(ChunkKey{0, 0, 0}, chunk_with(0, 0, {{1, 1}}));
  chunks.insert_or_assign(ChunkKey{0, 1, 0}, chunk_with(1, 0, {{2, 2}}));
  EXPECT_EQ(collect().size(), 2u);
  // The counter goes up once per chunk built, not per wall or per call: two for the first collect
  // and none for a repeated one.
  EXPECT_EQ(buildings.wall_builds(), 2u);
  collect();
  EXPECT_EQ(buildings.wall_builds(), 2u);  // nothing changed
  // The server sends chunk (1, 0) again with a new wall: that chunk alone is rebuilt.
  chunks.insert_or_assign(ChunkKey{0, 1, 0}, chunk_with(1, 0, {{2, 2}, {3, 2}}));
  EXPECT_EQ(collect().size(), 3u);
  EXPECT_EQ(buildings.wall_builds(), 3u);
  // Without the face image there are no wall sprites at all.
  buildings.art().set_images(std::nullopt, std::nullopt, gfx::TextureRegion{2, 0, 0, 1, 1, 32, 64});
  EXPECT_TRUE(collect().empty());
}

TEST(WallIdentity, RoundTripsAndStaysApartFromEntityIds) {
  // Negative tiles are included because both coordinates share one 64-bit number, and their signs
  // must survive the packing and unpacking.
  for (const auto& [x, y] : {std::pair<std::int64_t, std::int64_t>{0, 0}, {-1, -1}, {123456, -98765}}) {
    const std::uint64_t id = wall_identity(x, y);
    EXPECT_TRUE(is_wall_identity(id));
    EXPECT_EQ(wall_tile_of(id), (std::pair{x, y}));
  }
  EXPECT_FALSE(is_wall_identity(42));
  EXPECT_NE(wall_identity(1, 2), wall_identity(2, 1));
}

TEST(HorizonPoints, TheFirstHorizonPointOfEachTile) {
  const char* tsx = R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset name="t" tilewidth="32" tileheight="64">
 <tile id="0"><objectgroup>
  <object id="1" name="collision" x="0" y="32"><polygon points="0,0 32,0 32,32"/></object>
  <object id="2" name="horizon" x="16" y="64"><point/></object>
 </objectgroup></tile>
 <tile id="1"><objectgroup>
  <object id="1" name="Horizont" x="10.5" y="50"><point/></object>
  <object id="2" name="horizon" x="1" y="1"><point/></object>
 </objectgroup></tile>
 <tile id="2"><objectgroup>
  <object id="1" name="horizon" x="3" y="4"><polygon points="0,0 1,1 2,0"/></object>
 </objectgroup></tile>
 <tile id="3"><objectgroup><object name="horizon" x="nan" y="4"><point/></object></objectgroup></tile>
</tileset>)";
  const auto points = parse_horizon_points(tsx);
  // Tile 0 skips its collision shape. Tile 1 accepts the spelling "Horizont" and keeps that first
  // point over the later one. Tile 2 is left out because its horizon is a polygon, and tile 3
  // because its x is not a number.
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points.at(0), glm::vec2(16, 64));
  EXPECT_EQ(points.at(1), glm::vec2(10.5F, 50));
  EXPECT_TRUE(parse_horizon_points("<tileset><tile id=").empty());
  EXPECT_TRUE(parse_horizon_points("").empty());
}

}  // namespace
}  // namespace morevanth::testing
