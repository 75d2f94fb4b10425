#include "client/view/day_night.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morevanth {
namespace {

TEST(DayNight, MinuteTableGivesAlphaAmbientAndLights) {
  struct Case {
    double minute;
    std::int64_t layer;
    int alpha;
    int ambient;
    bool lights;
  };
  const Case cases[] = {
      {0, 0, 240, 15, true},                                      // midnight
      {300, 0, 240, 15, true},                                    // 05:00, the last minute of deep night
      {329, 0, 148, 107, true},                                   // 05:29: lights still on
      {330, 0, 145, 110, false},                                  // 05:30: lights off although still dark
      {359, 0, 53, 202, false},  {360, 0, 50, 205, false},        // 06:00, continuous with the night ramp
      {390, 0, 25, 230, false},  {420, 0, 0, 255, false},         // day
      {720, 0, 0, 255, false},                                    // noon
      {1020, 0, 0, 255, false},                                   // 17:00
      {1029, 0, 20, 235, false},                                  // first 30 % of dusk
      {1038, 0, 40, 215, false}, {1079, 0, 98, 157, false},       // 17:59: lights still off
      {1080, 0, 100, 155, true},                                  // 18:00: lights on
      {1200, 0, 170, 85, true},  {1320, 0, 240, 15, true},        // 22:00
      {1439, 0, 240, 15, true},  {1440 + 720, 0, 0, 255, false},  // the next day's noon
      {-60, 0, 240, 15, true},                                    // 23:00 of the day before
      {720, 1, 185, 70, true},                                    // underground at noon
      {0, 1, 185, 70, true},     {390.5, 0, 24, 231, false},      // 24.58 truncates to 24
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "minute " << c.minute << " layer " << c.layer);
    const int alpha = darkness_alpha(c.minute, c.layer);
    EXPECT_EQ(alpha, c.alpha);
    EXPECT_EQ(ambient_brightness(alpha), c.ambient);
    EXPECT_EQ(flashlights_on(c.minute, c.layer), c.lights);
  }
}

TEST(DayNight, AmbientNeverFallsBelowTenAndOddTimesCountAsMorning) {
  EXPECT_EQ(ambient_brightness(255), MIN_AMBIENT_BRIGHTNESS);
  EXPECT_EQ(ambient_brightness(250), MIN_AMBIENT_BRIGHTNESS);
  EXPECT_EQ(ambient_brightness(0), 255);
  EXPECT_EQ(surface_darkness_alpha(std::numeric_limits<double>::quiet_NaN()), 50);
  EXPECT_EQ(surface_darkness_alpha(std::numeric_limits<double>::infinity()), 50);
  // Every minute of the day stays within the schedule's range, with no jump
  // larger than the steepest ramp (190 over 60 minutes) between two minutes.
  int previous = surface_darkness_alpha(1439.0);
  for (int m = 0; m < 1440; ++m) {
    const int a = surface_darkness_alpha(m);
    EXPECT_GE(a, 0);
    EXPECT_LE(a, 240);
    EXPECT_LE(std::abs(a - previous), 4) << "minute " << m;
    previous = a;
  }
}

}  // namespace
}  // namespace morevanth

namespace morevanth {
namespace {

TEST(DayNight, RoomDarknessFollowsTheAmbient) {
  EXPECT_EQ(room_darkness_alpha(255), 85);
  EXPECT_EQ(room_darkness_alpha(155), 143);  // 18:00: 85 + 150 * 100/255 = 143.8
  EXPECT_EQ(room_darkness_alpha(70), 193);   // underground
  EXPECT_EQ(room_darkness_alpha(15), 200);   // 226 clamped
  EXPECT_EQ(room_darkness_alpha(120), 164);
  EXPECT_EQ(room_darkness_alpha(-500), 200);  // clamped
}

TEST(DayNight, BiomeTintTable) {
  struct Case {
    const char* biome;
    bool fog;
    double radiation, cold;
    std::int64_t layer;
    std::optional<WorldTint> tint;
  };
  const Case cases[] = {
      {"toxic_wasteland", true, 0, 0, 0, WorldTint{110, 180, 50, 25}},
      {"toxic_wasteland", true, 100, 0, 0, WorldTint{110, 245, 50, 100}},
      {"toxic_wasteland", true, 50, 0, 0, WorldTint{110, 212, 50, 62}},
      {"toxic_wasteland", true, 400, 0, 0, WorldTint{110, 245, 50, 100}},  // clamped to 100
      {"toxic_wasteland", false, 50, 0, 0, std::nullopt},                  // fog off
      {"toxic_wasteland", true, 50, 0, 1, std::nullopt},                   // underground
      {"frozen_world", false, 0, 0, 0, std::nullopt},                      // alpha 0 is not drawn
      {"frozen_world", false, 0, 100, 0, WorldTint{255, 255, 255, 150}},
      {"frozen_world", false, 0, 40, 0, WorldTint{234, 234, 255, 60}},
      {"frozen_world", false, 0, 40, 1, std::nullopt},
      {"other", true, 100, 100, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.biome << " rad " << c.radiation << " cold " << c.cold);
    EXPECT_EQ(biome_tint(c.biome, c.fog, c.radiation, c.cold, c.layer), c.tint);
  }
}

}  // namespace
}  // namespace morevanth
