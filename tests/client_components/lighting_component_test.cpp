// The lit picture, read back: ambient by time and layer, the flashlight cone,
// room darkness from walls, and the cones of other players.
#include "client/components/lighting/lighting_component.h"

#include <stdexcept>

#include "client/components/buildings/buildings_component.h"
#include "lighting_fixture.h"

namespace morevanth::testing {
namespace {

class LightingTest : public ComponentGlTest {
 protected:
  void SetUp() override {
    ComponentGlTest::SetUp();
    if (IsSkipped()) return;
    FrameContext frame = context();
    lighting.setup(frame);
    ASSERT_TRUE(lighting.ready());
  }
  void TearDown() override { lighting.shutdown(); }

  std::vector<std::uint8_t> lit_frame(double now = 1.0) {
    FrameContext frame = context(now);
    lighting.update(frame);
    return white_scene([&] { lighting.draw(DrawPass::kLight, frame); });
  }
  void set_time(double minute, std::int64_t layer) {
    view->state().player.game_time = minute;
    view->state().connection.layer_id = layer;
  }

  LightingComponent lighting;
};

TEST_F(LightingTest, AmbientFollowsTheTimeAndTheLayer) {
  struct Case {
    const char* name;
    double minute;
    std::int64_t layer;
    int level;  // behind the player's cone, which faces down at first
  };
  const Case cases[] = {
      {"noon", 720, 0, 255},
      {"midnight", 0, 0, 15},
      {"underground at noon", 720, 1, 70},
      {"18:00", 1080, 0, 155},
  };
  look_at(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_time(c.minute, c.layer);
    const auto pixels = lit_frame();
    EXPECT_NEAR(red_at(pixels, 0, 100), c.level, 2);
    EXPECT_NEAR(red_at(pixels, -120, 80), c.level, 2);
  }
}

TEST_F(LightingTest, TheSceneIsMultipliedAndTheTintLaidOver) {
  look_at(0, 0);
  auto& state = view->state();
  const gfx::Color scene{200, 100, 40, 255};
  const auto frame_with = [&] {
    FrameContext frame = context();
    lighting.update(frame);
    return white_scene([&] { lighting.draw(DrawPass::kLight, frame); }, scene);
  };
  set_time(0, 0);
  gfx::Color c = color_at(frame_with(), 0, 100);
  EXPECT_NEAR(c.r, 200 * 15 / 255, 2);
  EXPECT_NEAR(c.g, 100 * 15 / 255, 2);
  EXPECT_NEAR(c.b, 40 * 15 / 255, 2);
  // By day in the toxic fog at radiation 0: (110, 180, 50) at alpha 25 over the scene.
  set_time(720, 0);
  state.connection.biome_id = "toxic_wasteland";
  state.environment.fog_enabled = true;
  c = color_at(frame_with(), 0, 100);
  const auto over = [](int tint, int dst) { return (tint * 25 + dst * (255 - 25)) / 255; };
  EXPECT_NEAR(c.r, over(110, 200), 2);
  EXPECT_NEAR(c.g, over(180, 100), 2);
  EXPECT_NEAR(c.b, over(50, 40), 2);
  // At 06:30 (ambient 230, flashlights off) the dimmed scene lies under the tint.
  set_time(390, 0);
  c = color_at(frame_with(), 0, 100);
  EXPECT_EQ(lighting.lights_drawn(), 0u);
  EXPECT_NEAR(c.r, over(110, 200 * 230 / 255), 2);
  EXPECT_NEAR(c.g, over(180, 100 * 230 / 255), 2);
  EXPECT_NEAR(c.b, over(50, 40 * 230 / 255), 2);
  state.environment.fog_enabled = false;
}

TEST_F(LightingTest, NoLightBufferByDay) {
  set_time(720, 0);
  look_at(0, 0);
  lit_frame();
  EXPECT_FALSE(lighting.cone_layer()->contains(lighting.local_cone()));
  EXPECT_EQ(lighting.lights_drawn(), 0u);
  set_time(0, 0);
  lit_frame();
  EXPECT_TRUE(lighting.cone_layer()->contains(lighting.local_cone()));
  EXPECT_EQ(lighting.lights_drawn(), 1u);
}

TEST_F(LightingTest, ConeLightsAheadWithAHardEdgeAndKeepsItsFacing) {
  set_time(0, 0);
  look_at(0, 0);
  view->state().player.facing_angle = 0.0;  // east
  auto pixels = lit_frame();
  // Apex 30 px ahead of the player; 100 px further on is well lit, behind is ambient.
  EXPECT_GT(red_at(pixels, 130, 0), 200);
  EXPECT_NEAR(red_at(pixels, -100, 0), 15, 2);
  EXPECT_NEAR(red_at(pixels, 0, 100), 15, 2);
  // Across the cone's upper edge (35 degrees off the axis) the level jumps
  // from lit to ambient within 3 pixels.
  const glm::vec2 column = world_camera.world_to_screen({130.0F, 0.0F});
  int between = 0;
  for (int y = 20; y < 100; ++y) {
    const int r = at(pixels, kWindowWidth, static_cast<int>(column.x), y).r;
    if (r > 25 && r < 190) ++between;
  }
  EXPECT_LE(between, 3);
  EXPECT_NEAR(red_at(pixels, 130, 90), 15, 2);
  EXPECT_GT(red_at(pixels, 130, 55), 190);

  // Facing north turns the cone: its apex 30 px above the player.
  view->state().player.facing_angle = 90.0;
  pixels = lit_frame();
  EXPECT_FLOAT_EQ(lighting.local_cone().angle, 90.0F);
  EXPECT_FLOAT_EQ(lighting.local_cone().y, 30.0F);
  EXPECT_GT(red_at(pixels, 0, 100), 200);
  EXPECT_NEAR(red_at(pixels, 130, 0), 15, 2);
}

TEST_F(LightingTest, RemotePlayersGetConesFacingTheirWay) {
  auto& state = view->state();
  state.connection.welcome_player_id = 7;
  state.connection.player_username = "me";
  const auto put = [&](std::int64_t id, Map m) {
    m.set("id", Value(id));
    m.set("type", Value(0));
    state.world.entities[id] = std::make_shared<const Map>(std::move(m));
  };
  put(7, Map{{"x", Value(0.0)}, {"y", Value(0.0)}, {"username", Value("me")}});   // the local player by id
  put(8, Map{{"x", Value(10.0)}, {"y", Value(0.0)}, {"username", Value("me")}});  // by name
  put(9, Map{{"x", Value(100.4)}, {"y", Value(50.0)}, {"vx", Value(0.0)}, {"vy", Value(3.0)}});
  put(10, Map{{"x", Value(-50.0)}, {"y", Value(0.0)}, {"facing_direction", Value("west")}});
  put(11, Map{{"x", Value(0.0)}, {"y", Value(-80.0)}});
  Map resource{{"x", Value(5.0)}, {"y", Value(5.0)}, {"type", Value(5)}};
  state.world.entities[12] = std::make_shared<const Map>(resource);

  set_time(1079, 0);
  lit_frame();
  ASSERT_EQ(lighting.remote_cone_count(), 3u);
  EXPECT_EQ(lighting.remote_cone(7), nullptr);
  EXPECT_EQ(lighting.remote_cone(8), nullptr);
  EXPECT_FALSE(lighting.cone_layer()->contains(*lighting.remote_cone(9)));  // 17:59: off

  set_time(1080, 0);
  lit_frame();
  const ConeLight* walking = lighting.remote_cone(9);
  ASSERT_NE(walking, nullptr);
  EXPECT_TRUE(lighting.cone_layer()->contains(*walking));
  EXPECT_FLOAT_EQ(walking->angle, 90.0F);
  EXPECT_FLOAT_EQ(walking->x, 100.0F);  // whole pixels, then 30 px along the facing
  EXPECT_FLOAT_EQ(walking->y, 80.0F);
  EXPECT_FLOAT_EQ(lighting.remote_cone(10)->angle, 180.0F);
  EXPECT_FLOAT_EQ(lighting.remote_cone(11)->angle, -90.0F);
  EXPECT_EQ(lighting.cone_layer()->lights().size(), 4u);  // the local cone and three remote ones

  // A player who leaves takes its cone along.
  state.world.entities.erase(10);
  lit_frame();
  EXPECT_EQ(lighting.remote_cone(10), nullptr);
  EXPECT_EQ(lighting.cone_layer()->lights().size(), 3u);
}

TEST(ConeLight, ConstructionChecksColourAndMode) {
  const ConeLight soft = ConeLight::make(1, 2, 150, {10, 20, 30, 40}, "soft", 0, 60);
  EXPECT_EQ(soft.attenuation, CONE_SOFT);
  EXPECT_EQ(soft.color, (std::array<std::uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(ConeLight::make(1, 2, 150, {1, 2, 3}, "hard", 0, 60).attenuation, CONE_HARD);
  const auto message = [](auto&& make) {
    try {
      make();
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(message([] {
              ConeLight::make(0, 0, 1, {1, 2}, "soft", 0, 60);
            }).find("color"),
            std::string::npos);
  EXPECT_NE(message([] {
              ConeLight::make(0, 0, 1, {1, 2, 3, 4, 5}, "soft", 0, 60);
            }).find("color"),
            std::string::npos);
  EXPECT_NE(message([] {
              ConeLight::make(0, 0, 1, {1, 2, 300}, "soft", 0, 60);
            }).find("color"),
            std::string::npos);
  EXPECT_NE(message([] {
              ConeLight::make(0, 0, 1, {1, 2, 3}, "dim", 0, 60);
            }).find("mode"),
            std::string::npos);
}

TEST_F(LightingTest, RemovingALightThatIsNotInTheLayerIsAnError) {
  ConeLight stray = ConeLight::make(0, 0, 10, {255, 255, 255}, "hard", 0, 60);
  EXPECT_THROW(lighting.cone_layer()->remove(stray), std::invalid_argument);
  lighting.cone_layer()->add(stray);
  EXPECT_EQ(stray.layer, lighting.cone_layer());
  lighting.cone_layer()->remove(stray);
  EXPECT_EQ(stray.layer, nullptr);
}

// A 5 x 5 ring of walls around a 3 x 3 floor, lower-left corner on tile (0, 0).
void put_ring(GameViewState& state, bool with_gap) {
  Array walls(256, Value(0)), floors(256, Value(0));
  for (int y = 0; y <= 4; ++y) {
    for (int x = 0; x <= 4; ++x) {
      const bool edge = x == 0 || x == 4 || y == 0 || y == 4;
      (edge ? walls : floors)[static_cast<std::size_t>(y * 16 + x)] = Value(1);
    }
  }
  if (with_gap) walls[2 * 16 + 4] = Value(0);
  const Value tiles(Array(256, Value(1))), w(walls), f(floors);
  ClientChunk chunk(0, 0, &tiles, nullptr);
  chunk.set_wall_tiles(&w);
  chunk.set_floor_tiles(&f);
  state.chunks.loaded_chunks.insert_or_assign(ChunkKey{0, 0, 0}, chunk);
  state.world.world_has_walls = true;
  state.world.room_mask_dirty = true;
}

TEST_F(LightingTest, AWalledRoomIsDarkenedWithTheBandAboveItsNorthWall) {
  BuildingsComponent buildings(MOREVANTH_SOURCE_DIR "/assets");
  set_time(720, 0);
  look_at(-200, 80);  // outside the ring, the ring in view
  world_camera.set_position({80, 80});
  for (const bool gap : {false, true}) {
    SCOPED_TRACE(gap ? "with a gap" : "closed");
    put_ring(view->state(), gap);
    const double now = gap ? 6.0 : 5.0;
    FrameContext frame = context(now);
    buildings.update(frame);
    const auto pixels = lit_frame(now);
    const int dark = gap ? 255 : 170;               // 255 * (1 - 85/255) by day
    EXPECT_NEAR(red_at(pixels, 80, 112), dark, 2);  // upper floor rows
    EXPECT_NEAR(red_at(pixels, 48, 80), dark, 2);
    EXPECT_NEAR(red_at(pixels, 80, 48), 255, 2);    // the bottom row stands on the south wall
    EXPECT_NEAR(red_at(pixels, 80, 144), dark, 2);  // the north wall's tile
    EXPECT_NEAR(red_at(pixels, 80, 165), dark, 2);  // 5 px into the band above it
    EXPECT_NEAR(red_at(pixels, 80, 185), 255, 2);   // above the 18 px band
    EXPECT_NEAR(red_at(pixels, -16, 80), 255, 2);   // outside the ring
    EXPECT_NEAR(red_at(pixels, 80, 16), 255, 2);    // the south wall
  }
}

TEST_F(LightingTest, InsideARoomTheConeStaysInTheRoom) {
  BuildingsComponent buildings(MOREVANTH_SOURCE_DIR "/assets");
  set_time(0, 0);
  look_at(80, 80);                          // the middle of the ring
  view->state().player.facing_angle = 0.0;  // facing the east wall
  put_ring(view->state(), false);
  FrameContext frame = context(5.0);
  buildings.update(frame);
  ASSERT_FALSE(view->state().room_masks.masks.room.empty());
  const auto pixels = lit_frame(5.0);
  // The cone's apex is 30 px east of the player: the floor just ahead of it is
  // lit under the room's darkness, the floor behind the player is not.
  EXPECT_GT(red_at(pixels, 125, 82), red_at(pixels, 40, 80) + 30);
  EXPECT_NEAR(red_at(pixels, 200, 80), 15, 2);  // beyond the east wall: ambient only
  EXPECT_NEAR(red_at(pixels, 230, 60), 15, 2);
}

TEST_F(LightingTest, TheDebugViewMarksTheSouthWallRow) {
  setenv("MOREVANTH_DEBUG_WALL_MASK", " 1 ", 1);
  LightingComponent debug;
  FrameContext frame = context();
  debug.setup(frame);
  unsetenv("MOREVANTH_DEBUG_WALL_MASK");
  RoomMaskState& s = view->state().room_masks;
  s.masks = RoomMasks{};
  s.masks.bounds = TileBounds{0, 0, 4, 4};
  s.masks.wall.assign(16, 0);
  s.masks.wall[1 * 4 + 2] = 255;  // tile (2, 1)
  ++s.revision;
  set_time(720, 0);
  look_at(64, 64);
  debug.update(frame);
  const auto pixels = white_scene([&] { debug.draw(DrawPass::kLight, frame); });
  const gfx::Color marked = color_at(pixels, 2 * 32 + 16, 32 + 16);
  EXPECT_EQ(marked.r, 255);
  EXPECT_NEAR(marked.g, 255 - 90, 2);  // (255, 0, 0, 90) over white
  EXPECT_EQ(color_at(pixels, 16, 16), gfx::kWhite);
  debug.shutdown();
}

TEST_F(LightingTest, AnOddSizedMaskLandsOnItsTiles) {
  // A 113 x 77 darkness mask with every third diagonal set, far from the origin.
  RoomMaskState& s = view->state().room_masks;
  RoomMasks m;
  m.bounds = TileBounds{-40, 20, 113, 77};
  const std::size_t n = 113 * 77;
  m.dark_floor.assign(n, 0);
  m.dark_wall.assign(n, 0);
  m.wall.assign(n, 0);
  for (int j = 0; j < 77; ++j) {
    for (int i = 0; i < 113; ++i) {
      if ((i + 2 * j) % 3 == 0) m.dark_floor[static_cast<std::size_t>(j * 113 + i)] = 255;
    }
  }
  s.masks = m;
  ++s.revision;
  set_time(720, 0);
  // Near the far corner of the mask, where a wrong row pitch would have drifted most.
  const float cx = (-40 + 105) * 32.0F, cy = (20 + 72) * 32.0F;
  look_at(cx, cy);
  const auto pixels = lit_frame();
  int checked = 0;
  for (int j = 69; j <= 74; ++j) {
    for (int i = 101; i <= 109; ++i) {
      const float x = (-40 + i) * 32.0F + 16.0F, y = (20 + j) * 32.0F + 16.0F;
      const bool set = (i + 2 * j) % 3 == 0;
      const int expected = set ? 170 : 255;
      // A set tile's band reaches into the tile above only for wall masks.
      EXPECT_NEAR(red_at(pixels, x, y), expected, 2) << "tile " << i << "," << j;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 54);
}

}  // namespace
}  // namespace morevanth::testing
