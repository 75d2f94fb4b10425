#include "client/components/terrain/terrain_component.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "client/view/game_view.h"
#include "client/view/terrain_variant.h"
#include "client_gfx/gl_test_window.h"
#include "terrain_test_biome.h"

namespace morevanth {
namespace {

using gfx::testing::GlTest;
using gfx::testing::kWindowHeight;
using gfx::testing::kWindowWidth;
using namespace morevanth::testing;

// Corner ids of every tile from a vertex function v(x, y) over world vertices.
template <class VertexFn>
ClientChunk chunk_from_vertices(std::int64_t cx, std::int64_t cy, VertexFn v) {
  Array rows, corners;
  for (int ly = 0; ly < 16; ++ly) {
    Array row, corner_row;
    for (int lx = 0; lx < 16; ++lx) {
      const std::int64_t tx = cx * 16 + lx, ty = cy * 16 + ly;
      row.emplace_back(v(tx, ty));
      // nw, ne, sw, se are the vertices (tx, ty), (tx+1, ty), (tx, ty+1), (tx+1, ty+1).
      corner_row.emplace_back(Array{v(tx, ty), v(tx + 1, ty), v(tx, ty + 1), v(tx + 1, ty + 1)});
    }
    rows.emplace_back(std::move(row));
    corners.emplace_back(std::move(corner_row));
  }
  const Value tiles(std::move(rows)), corner_value(std::move(corners));
  return ClientChunk(cx, cy, &tiles, &corner_value);
}

class TerrainGl : public GlTest {
 protected:
  struct Scene {
    GameView view;
    gfx::Camera2D world{kWindowWidth, kWindowHeight};
    gfx::Camera2D ui = gfx::Camera2D::for_ui(kWindowWidth, kWindowHeight);
    double clock = 100.0;
    TerrainComponent terrain;
    FrameContext frame;

    Scene(const std::filesystem::path& root, std::int64_t seed, ChunkBuildSettings settings = quiet())
        : terrain(
              root, [this] { return clock; }, settings),
          frame{view, *core_, world, ui, kWindowWidth, kWindowHeight, 0.0, 0.0, 0} {
      terrain.setup(frame);
      view.state().connection.world_seed = seed;
    }
    static ChunkBuildSettings quiet() {
      ChunkBuildSettings s;
      s.gpu_prewarm = false;
      return s;
    }
    void add_chunk(ClientChunk chunk) {
      const ChunkKey key{0, chunk.chunk_x(), chunk.chunk_y()};
      auto& c = view.state().chunks;
      c.loaded_chunks.insert_or_assign(key, std::move(chunk));
      if (c.chunk_tile_build_enqueued.insert(key).second) c.chunk_tile_build_queue.push_back(key);
    }
    // One frame: the update builds, the ground pass draws; the window read back.
    std::vector<std::uint8_t> frame_pixels(float cam_x, float cam_y, float zoom = 1.0F) {
      terrain.update(frame);
      world.set_position({cam_x, cam_y});
      world.set_zoom(zoom);
      core_->begin_frame({0, 0, 0, 255});
      core_->begin_pass(world, gfx::BlendMode::kAlpha);
      terrain.draw(DrawPass::kGround, frame);
      core_->end_pass();
      auto pixels = read_window();
      core_->end_frame();
      return pixels;
    }
  };

  static std::filesystem::path test_root() {
    static const std::filesystem::path root = [] {
      const auto dir =
          std::filesystem::temp_directory_path() / ("morevanth_terrain_gl_" + std::to_string(::getpid()));
      std::filesystem::remove_all(dir);
      return write_test_biome(dir);
    }();
    return root;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(test_root());
    GlTest::TearDownTestSuite();
  }
};

// A world point (x, y) as window pixel (column, row from the top) at zoom 1
// with the camera at (cam_x, cam_y).
gfx::Color world_pixel(const std::vector<std::uint8_t>& px, float cam_x, float cam_y, float x, float y) {
  const int col = static_cast<int>(x - cam_x + kWindowWidth / 2.0F);
  const int row = static_cast<int>(kWindowHeight / 2.0F - (y - cam_y));
  return gfx::testing::pixel_at(px, kWindowWidth, col, row);
}

TEST_F(TerrainGl, WaterAtOneVertexShowsAtThatCornerOnScreen) {
  Scene s(test_root(), 7);
  s.terrain.preload_biome_terrain("test_biome");
  // Land everywhere except two vertices: (0, 0), the lower-left corner of tile
  // (0, 0), and (4, 1), the upper-right corner of tile (3, 0).
  s.add_chunk(chunk_from_vertices(
      0, 0, [](std::int64_t x, std::int64_t y) { return (x == 0 && y == 0) || (x == 4 && y == 1) ? 0 : 1; }));
  const auto px = s.frame_pixels(64.0F, 16.0F);
  ASSERT_NE(s.terrain.picture({0, 0, 0}), nullptr);
  // Tile (0, 0) spans x 0-32, y 0-32 (y up): blue only in its lower-left quarter.
  EXPECT_EQ(world_pixel(px, 64, 16, 4, 4), kLowerBlue);
  EXPECT_EQ(world_pixel(px, 64, 16, 28, 4), kUpperRed);
  EXPECT_EQ(world_pixel(px, 64, 16, 4, 28), kUpperRed);
  EXPECT_EQ(world_pixel(px, 64, 16, 28, 28), kUpperRed);
  // Tile (3, 0) spans x 96-128: blue only in its upper-right quarter.
  EXPECT_EQ(world_pixel(px, 64, 16, 124, 28), kLowerBlue);
  EXPECT_EQ(world_pixel(px, 64, 16, 100, 28), kUpperRed);
  EXPECT_EQ(world_pixel(px, 64, 16, 124, 4), kUpperRed);
  // The land tiles around are the lower base tile of their primary set (its
  // solid image is missing), blue throughout.
  EXPECT_EQ(world_pixel(px, 64, 16, 48 + 8, 16 + 40), kLowerBlue);
}

TEST_F(TerrainGl, PlainTilesTurnAsTheirHashSaysUnlessTheTerrainForbidsIt) {
  const std::filesystem::path shipped = MOREVANTH_SOURCE_DIR;
  Scene s(shipped, 12345);
  s.terrain.preload_biome_terrain("toxic_wasteland");
  EXPECT_EQ(s.terrain.transition_count(), 78u);
  EXPECT_EQ(s.terrain.variant_count(), 45u);
  s.add_chunk(chunk_from_vertices(0, -1, [](std::int64_t, std::int64_t) { return 2; }));
  s.terrain.update(s.frame);
  gfx::RenderTarget* picture = s.terrain.picture({0, 0, -1});
  ASSERT_NE(picture, nullptr);
  const auto pixels = picture->read_pixels();  // top row first: world y 0 at row 511
  TerrainComposer composer(shipped / "assets" / "biomes");
  ASSERT_TRUE(composer.load_biome("toxic_wasteland"));
  const ComposedTerrain composed = composer.compose_all(12345);
  const auto& variants = composed.variants.at({2, 2, 2, 2});
  int turned = 0;
  for (int ly = 0; ly < 16; ly += 5) {
    for (int lx = 0; lx < 16; lx += 3) {
      const std::int64_t gx = lx, gy = -16 + ly;
      const UniformTileChoice c = choose_uniform_tile(12345, gx, gy, 15, true);
      turned += c.rotation != 0 ? 1 : 0;
      const gfx::Image want =
          gfx::rotate_quarter_turns(variants[static_cast<std::size_t>(c.variant)], -c.rotation);
      for (int y = 0; y < 32; y += 7) {
        for (int x = 0; x < 32; x += 5) {
          const int row = (15 - ly) * 32 + y, col = lx * 32 + x;
          EXPECT_EQ(gfx::testing::pixel_at(pixels, 512, col, row), want.pixel(x, y))
              << "tile " << gx << "," << gy << " pixel " << x << "," << y;
        }
      }
    }
  }
  EXPECT_GT(turned, 0);

  // Water of the test biome never turns: every water tile is one of its
  // unturned variants, whose decoration sits at the top-left when present.
  Scene w(test_root(), 3);
  w.terrain.preload_biome_terrain("test_biome");
  w.add_chunk(chunk_from_vertices(0, 0, [](std::int64_t, std::int64_t) { return 0; }));
  w.terrain.update(w.frame);
  ASSERT_NE(w.terrain.picture({0, 0, 0}), nullptr);
  const auto water = w.terrain.picture({0, 0, 0})->read_pixels();
  int decorated = 0;
  for (int t = 0; t < 256; ++t) {
    const int row = (t / 16) * 32, col = (t % 16) * 32;
    const gfx::Color top_left = gfx::testing::pixel_at(water, 512, col, row);
    EXPECT_TRUE(top_left == kLowerDecoration || top_left == kLowerSolid);
    EXPECT_EQ(gfx::testing::pixel_at(water, 512, col + 31, row + 31), kLowerSolid);
    EXPECT_EQ(gfx::testing::pixel_at(water, 512, col, row + 31), kLowerSolid);
    decorated += top_left == kLowerDecoration ? 1 : 0;
  }
  EXPECT_GT(decorated, 0);
}

std::uint64_t hash_pixels(const std::vector<std::uint8_t>& px) {
  std::uint64_t h = 1469598103934665603ull;
  for (const std::uint8_t b : px) h = (h ^ b) * 1099511628211ull;
  return h;
}

TEST_F(TerrainGl, SameSeedSameFrameAndChunksStayWithinTheBudget) {
  const std::filesystem::path shipped = MOREVANTH_SOURCE_DIR;
  // Mostly plain land and sand (whose variants depend on the seed) with a few
  // water and sand patches for transitions.
  const auto vertices = [](std::int64_t x, std::int64_t y) {
    const std::int64_t r = ((x * 7 + y * 13) % 23 + 23) % 23;
    return r == 0 ? 0 : (r < 3 ? 2 : 1);
  };
  std::uint64_t hashes[3] = {};
  const std::int64_t seeds[3] = {42, 42, 43};
  for (int i = 0; i < 3; ++i) {
    ChunkBuildSettings settings = Scene::quiet();
    settings.startup_boost_s = 0.0;  // one chunk a frame
    Scene s(shipped, seeds[i], settings);
    s.terrain.preload_biome_terrain("toxic_wasteland");
    for (int cx = -1; cx <= 0; ++cx) {
      for (int cy = -1; cy <= 0; ++cy) s.add_chunk(chunk_from_vertices(cx, cy, vertices));
    }
    for (int f = 0; f < 3; ++f) {
      s.frame_pixels(0, 0);
      EXPECT_EQ(s.terrain.last_build().tiles_done, 256);
      EXPECT_EQ(s.terrain.chunk_pictures(), static_cast<std::size_t>(f + 1));
    }
    hashes[i] = hash_pixels(s.frame_pixels(0.0F, 0.0F));
    EXPECT_EQ(s.terrain.chunk_pictures(), 4u);
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_NE(hashes[0], hashes[2]);
}

TEST_F(TerrainGl, AHugePoolBoundMakesOnlySoManyPicturesAhead) {
  ChunkBuildSettings settings = Scene::quiet();
  settings.sprite_pool_max = std::int64_t{256} * 1000000;  // as an edited environment may say
  Scene s(test_root(), 1, settings);
  s.terrain.preload_biome_terrain("test_biome");
  EXPECT_EQ(s.terrain.pooled_pictures(), 64u);
}

TEST_F(TerrainGl, ReleasedPicturesGoToTheBoundedPoolAndAreReused) {
  ChunkBuildSettings settings = Scene::quiet();
  settings.sprite_pool_max = 256;  // one chunk's worth
  Scene s(test_root(), 1, settings);
  s.terrain.preload_biome_terrain("test_biome");
  EXPECT_EQ(s.terrain.pooled_pictures(), 1u);  // made while loading, not while walking
  for (int x = 0; x < 3; ++x)
    s.add_chunk(chunk_from_vertices(x, 0, [](std::int64_t, std::int64_t) { return 1; }));
  s.terrain.update(s.frame);
  ASSERT_EQ(s.terrain.chunk_pictures(), 3u);
  EXPECT_EQ(s.terrain.pool_capacity(), 1u);
  gfx::RenderTarget* first = s.terrain.picture({0, 0, 0});
  for (int x = 0; x < 3; ++x) {
    s.view.state().chunks.loaded_chunks.erase({0, x, 0});
    s.view.state().chunks.chunks_with_sprites.erase({0, x, 0});
    s.terrain.release_chunk_batch({0, x, 0});
  }
  EXPECT_EQ(s.terrain.chunk_pictures(), 0u);
  EXPECT_EQ(s.terrain.pooled_pictures(), 1u);
  s.add_chunk(chunk_from_vertices(5, 5, [](std::int64_t, std::int64_t) { return 0; }));
  s.terrain.update(s.frame);
  EXPECT_EQ(s.terrain.picture({0, 5, 5}), first);
  EXPECT_EQ(s.terrain.pooled_pictures(), 0u);
  // The reused picture was cleared and redrawn: water now, not land.
  const auto px = s.terrain.picture({0, 5, 5})->read_pixels();
  EXPECT_EQ(gfx::testing::pixel_at(px, 512, 100, 100).b, kLowerSolid.b);
}

}  // namespace
}  // namespace morevanth
