// Snow over time: emitter states, spawn rate and cap, per-frame movement,
// retirement into the pool, none underground; the flake image and its alpha
// over rooms.
#include "client/view/snow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/view/game_view_state.h"

namespace morevanth {
namespace {

using Snow = EnvironmentState::Snow;

TEST(SnowTest, PendingEmitterStartsThenSpawnsOneFlakePerIntervalUpToTheCap) {
  EnvironmentState env;
  env.snow_emitter = Snow::Pending;
  SnowState snow;
  std::vector<std::string> log;
  const SnowView view{100.0, 200.0, 1280.0, 720.0};
  update_snow(env, snow, 0, 0.05, view, true, [&](std::string_view l) { log.emplace_back(l); });
  EXPECT_EQ(env.snow_emitter, Snow::Initialized);
  ASSERT_EQ(log.size(), 2U);
  EXPECT_EQ(log[0], "❄️ Initializing snow emitter...");
  ASSERT_EQ(snow.flakes.size(), 1U);
  const SnowFlake& f = snow.flakes[0];
  // Spawned above the view's top, anywhere across it; it has moved once already.
  EXPECT_GE(f.x - f.dx, 100.0 - 640.0);
  EXPECT_LE(f.x - f.dx, 100.0 + 640.0);
  EXPECT_DOUBLE_EQ(f.y - f.dy, 200.0 + 360.0 + 50.0);
  EXPECT_GE(f.dx, -0.3);
  EXPECT_LE(f.dx, 0.3);
  EXPECT_GE(f.dy, -2.0);
  EXPECT_LE(f.dy, -1.0);
  EXPECT_GE(f.scale, 0.3);
  EXPECT_LE(f.scale, 0.5);
  EXPECT_EQ(f.alpha, 200);

  // 0.03 s frames: one flake on every second frame (the timer restarts at 0).
  for (int i = 0; i < 10; ++i) update_snow(env, snow, 0, 0.03, view, true, nullptr);
  EXPECT_EQ(snow.flakes.size(), 6U);
  // Falling at most 2 px a frame through 870 px (50 above the view to 100
  // below it), no flake retires within these frames: the cap binds.
  for (int i = 0; i < 400; ++i) update_snow(env, snow, 0, 0.05, view, true, nullptr);
  EXPECT_EQ(snow.flakes.size(), SnowState::kMaxFlakes);
}

TEST(SnowTest, FlakesMovePerFrameAndRetireBelowTheViewIntoThePool) {
  EnvironmentState env;
  env.snow_emitter = Snow::Initialized;
  SnowState snow;
  const SnowView view{0.0, 0.0, 200.0, 100.0};  // bottom edge at -50, retired below -150
  update_snow(env, snow, 0, 0.0, view, true, nullptr);
  snow.flakes = {{0, -148.0, 0.1, -1.5, 0.4, 200}, {5, 0.0, -0.2, -1.0, 0.3, 200}};
  // The same per-frame step whatever dt is.
  update_snow(env, snow, 0, 0.0, view, true, nullptr);
  update_snow(env, snow, 0, 0.0, view, true, nullptr);
  ASSERT_EQ(snow.flakes.size(), 1U);
  EXPECT_DOUBLE_EQ(snow.flakes[0].y, -2.0);
  EXPECT_DOUBLE_EQ(snow.flakes[0].x, 4.6);
  ASSERT_EQ(snow.pool.size(), 1U);
  // The next spawn reuses the pooled flake.
  update_snow(env, snow, 0, 0.05, view, true, nullptr);
  EXPECT_EQ(snow.flakes.size(), 2U);
  EXPECT_TRUE(snow.pool.empty());
}

TEST(SnowTest, NoSnowUndergroundAndAFailedImageDropsTheEmitter) {
  EnvironmentState env;
  env.snow_emitter = Snow::Initialized;
  SnowState snow;
  const SnowView view{0.0, 0.0, 1280.0, 720.0};
  for (int i = 0; i < 5; ++i) update_snow(env, snow, 0, 0.05, view, true, nullptr);
  EXPECT_EQ(snow.flakes.size(), 5U);
  update_snow(env, snow, 1, 0.05, view, true, nullptr);
  EXPECT_EQ(env.snow_emitter, Snow::Absent);
  EXPECT_TRUE(snow.flakes.empty());
  // The welcome or a layer change back makes it pending again; nothing spawns before.
  update_snow(env, snow, 0, 0.05, view, true, nullptr);
  EXPECT_TRUE(snow.flakes.empty());

  env.snow_emitter = Snow::Pending;
  std::vector<std::string> log;
  update_snow(env, snow, 0, 0.05, view, false, [&](std::string_view l) { log.emplace_back(l); });
  EXPECT_EQ(env.snow_emitter, Snow::Absent);
  ASSERT_EQ(log.size(), 1U);
  EXPECT_TRUE(log[0].starts_with("❌ Error creating snow texture:"));
}

TEST(SnowTest, FlakeImageAndAlphaOverRooms) {
  const std::vector<std::uint8_t> px = snowflake_pixels();
  ASSERT_EQ(px.size(), 10U * 10U * 4U);
  auto alpha = [&](int x, int y) { return px[static_cast<std::size_t>((y * 10 + x) * 4 + 3)]; };
  for (int i = 0; i < 10; ++i) {  // the one-pixel border is clear
    EXPECT_EQ(alpha(i, 0), 0);
    EXPECT_EQ(alpha(0, i), 0);
    EXPECT_EQ(alpha(i, 9), 0);
    EXPECT_EQ(alpha(9, i), 0);
  }
  EXPECT_EQ(alpha(5, 5), 200);
  EXPECT_EQ(alpha(1, 5), 200);
  EXPECT_EQ(alpha(1, 1), 0);  // a disc, not a square

  // Tile (1, -1) is under a roof.
  auto roof = [](std::int64_t tx, std::int64_t ty) { return tx == 1 && ty == -1; };
  EXPECT_EQ(snowflake_alpha({40, -1, 0, 0, 1, 200}, roof), 0);
  EXPECT_EQ(snowflake_alpha({40, 1, 0, 0, 1, 200}, roof), 200);
  EXPECT_EQ(snowflake_alpha({31.9, -1, 0, 0, 1, 200}, roof), 200);
  EXPECT_EQ(snowflake_alpha({40, -1, 0, 0, 1, 200}, nullptr), 200);  // no masks (low-GPU mode): all drawn
}

}  // namespace
}  // namespace morevanth
