/*
 * Sets the world clock to chosen minutes of a 1440-minute day, then checks how it advances and
 * wraps at midnight and how it is written as hours and minutes.
 */
#include <gtest/gtest.h>

#include "world/world_test_support.h"

namespace morevanth {
namespace {

class WorldClock : public ::testing::Test {
 protected:
  testing::LoopQueue loop;
  World world{1, nullptr, nullptr, testing::executors_for(loop)};
};

TEST_F(WorldClock, StartsAtSunriseAndWrapsOnce) {
  EXPECT_DOUBLE_EQ(world.game_time(), 360.0);
  struct Case {
    double start;
    double dt;
    double expected;
  };
  // The step is added as game minutes: 1439.5 + 1.0 is 1440.5 and becomes 0.5, while exactly 1440
  // must become 0.0.
  const Case cases[] = {
      {1439.5, 1.0, 0.5},        {360.0, 1.0 / 60.0, 360.0 + 1.0 / 60.0}, {1439.0, 1.0, 0.0}, {0.0, 0.0, 0.0},
      {1000.0, 439.75, 1439.75},
  };
  for (const Case& c : cases) {
    world.set_game_time(c.start);
    world.update_time(c.dt);
    EXPECT_DOUBLE_EQ(world.game_time(), c.expected) << c.start << " + " << c.dt;
  }
}

TEST_F(WorldClock, TimeOfDayText) {
  // Fractions are cut, not rounded: 754.9 is 12 * 60 + 34.9 and reads 12:34.
  const std::pair<double, const char*> cases[] = {
      {0.0, "00:00"},    {360.0, "06:00"},   {754.9, "12:34"},
      {1080.0, "18:00"}, {1439.99, "23:59"}, {59.999, "00:59"},
  };
  for (const auto& [minutes, text] : cases) {
    world.set_game_time(minutes);
    EXPECT_EQ(world.get_time_of_day(), text) << minutes;
  }
}

}  // namespace
}  // namespace morevanth
