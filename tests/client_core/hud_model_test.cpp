// The head-up display's rules without a window: formats, icon choices, the
// status column's refresh, the vitals steps, which chat lines show, and the
// death screen's button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/view/chat_display.h"
#include "client/view/death_screen_layout.h"
#include "client/view/hud_format.h"
#include "client/view/hud_texts.h"
#include "client/view/vitals_display.h"
#include "view_fixture.h"

namespace morevanth {
namespace {

// Both tables feed the formatter edge values on each side of a change, so a switch from cutting to
// rounding, or a lost wrap, fails on a named input.
TEST(HudFormat, ClockPlaytimeAndZoom) {
  struct ClockCase {
    double minutes;
    const char* text;
  };
  // Parts of a minute are dropped, so 359.99 still reads 05:59. Minutes wrap at 1440 in both
  // directions: 1500.5 - 1440 = 60.5 gives 01:00, and -1 + 1440 = 1439 gives 23:59.
  for (const ClockCase& c : std::vector<ClockCase>{{0.0, "00:00"},
                                                   {359.99, "05:59"},
                                                   {360.0, "06:00"},
                                                   {1439.99, "23:59"},
                                                   {1440.0, "00:00"},
                                                   {1500.5, "01:00"},
                                                   {-1.0, "23:59"}}) {
    EXPECT_EQ(format_hud_clock(c.minutes), c.text) << c.minutes;
  }
  struct PlayCase {
    double seconds;
    const char* text;
  };
  // Seconds are cut to whole ones, and the hour part appears only from 3600 on. Hours do not roll
  // over into days: 90061 = 25 * 3600 + 61, so 25h 1m 1s. A negative time counts as zero.
  for (const PlayCase& c : std::vector<PlayCase>{{0.0, "0m 0s"},
                                                 {59.9, "0m 59s"},
                                                 {3599.0, "59m 59s"},
                                                 {3600.0, "1h 0m 0s"},
                                                 {3723.0, "1h 2m 3s"},
                                                 {90061.0, "25h 1m 1s"},
                                                 {-5.0, "0m 0s"}}) {
    EXPECT_EQ(format_playtime(c.seconds), c.text) << c.seconds;
  }
  // Unlike the clock, the zoom is rounded to its one decimal: 2.26 goes up to 2.3 and 1.04 down to
  // 1.0.
  EXPECT_EQ(format_zoom(1.0), "1.0");
  EXPECT_EQ(format_zoom(2.26), "2.3");
  EXPECT_EQ(format_zoom(1.04), "1.0");
  EXPECT_EQ(format_zoom(0.5), "0.5");
}

// Each period includes its first minute and ends just before the next: sunrise from 300, day from
// 420, sunset from 1020, night from 1080 round to 300 again. Minutes past a day wrap, so 1440 +
// 500 counts as 500, which is day.
TEST(HudFormat, IconBoundaries) {
  struct Case {
    double minutes;
    const char* icon;
  };
  for (const Case& c : std::vector<Case>{{299.99, "night"},
                                         {300.0, "sunrise"},
                                         {419.99, "sunrise"},
                                         {420.0, "day"},
                                         {1019.99, "day"},
                                         {1020.0, "sunset"},
                                         {1079.99, "sunset"},
                                         {1080.0, "night"},
                                         {0.0, "night"},
                                         {1440.0 + 500.0, "day"}}) {
    EXPECT_EQ(time_of_day_icon(c.minutes), c.icon) << c.minutes;
  }
  EXPECT_EQ(capitalised("sunrise"), "Sunrise");
  // 50 ms is the last ping that still gets the green dot. Without a connection the ping is
  // ignored, so even 10 ms shows red.
  EXPECT_EQ(connection_dot_icon(true, 50), "dot_green");
  EXPECT_EQ(connection_dot_icon(true, 51), "dot_orange");
  EXPECT_EQ(connection_dot_icon(true, 0), "dot_green");
  EXPECT_EQ(connection_dot_icon(false, 10), "dot_red");

  // The biome decides which of the two numbers is read: the first (radiation) in the wasteland,
  // the second (cold) in the frozen world. The value is cut, not rounded, so 80.7 gives 80.
  // Another biome gives an empty icon even at 99.
  EXPECT_EQ(environment_reading("toxic_wasteland", 42.9, 80.0).icon, "radiation");
  EXPECT_EQ(environment_reading("toxic_wasteland", 42.9, 80.0).value, 42);
  EXPECT_EQ(environment_reading("frozen_world", 42.9, 80.7).icon, "cold");
  EXPECT_EQ(environment_reading("frozen_world", 42.9, 80.7).value, 80);
  EXPECT_TRUE(environment_reading("plains", 99.0, 99.0).icon.empty());
}

// Case does not matter, but the whole word must match: "warnings" falls back to white, as do an
// empty and an unlisted level.
TEST(HudFormat, ChatLevelColours) {
  EXPECT_EQ(chat_level_color("WARNING"), (Rgba{255, 215, 0, 255}));
  EXPECT_EQ(chat_level_color("Success"), (Rgba{50, 205, 50, 255}));
  EXPECT_EQ(chat_level_color("error"), (Rgba{250, 128, 114, 255}));
  EXPECT_EQ(chat_level_color("info"), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(chat_level_color(""), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(chat_level_color("warnings"), (Rgba{255, 255, 255, 255}));
}

// The fractions are picked to tell rounding from cutting: 59.6 fps must show as 60 and y -3.6 as
// -4, while radiation 61.7 must show as 61. The layer and the network flag keep their defaults,
// which the tests read as surface and online.
HudInputs connected_inputs() {
  HudInputs in;
  in.seed = 1234;
  in.fps = 59.6;
  in.x = 10.4;
  in.y = -3.6;
  in.game_time = 1439.99;
  in.zoom = 1.0;
  in.connected = true;
  in.ping_ms = 51;
  in.biome = "toxic_wasteland";
  in.radiation = 61.7;
  return in;
}

TEST(HudTexts, RefreshEveryFifteenthCallAndOnlyOnChange) {
  // Without a translator the model uses its built-in English texts.
  HudTextModel model(nullptr);
  HudInputs in = connected_inputs();
  // The very first call must refresh, or the column would stay empty for fourteen more calls.
  ASSERT_TRUE(model.tick(in));
  // This is a reference into the model, so the later checks see each refresh without asking for
  // the texts again.
  const HudTexts& t = model.texts();
  EXPECT_EQ(t.seed, "Seed: 1234");
  EXPECT_EQ(t.fps, "FPS: 60");
  EXPECT_EQ(t.position, "Pos: (10, -4)");
  EXPECT_EQ(t.layer, "Layer: Surface");
  EXPECT_EQ(t.time, "Time: 23:59");
  EXPECT_EQ(t.zoom, "Zoom: 1.0x");
  EXPECT_EQ(t.status, "Connected: 51ms");
  EXPECT_EQ(t.environment, "Radiation: 61%");
  // All eight texts go from empty to filled, one write each. The later checks count from this
  // number.
  const std::size_t first_writes = model.writes();
  EXPECT_EQ(first_writes, 8u);

  // Calls 2..15 look at nothing, even when the values moved.
  in.x = 500.0;
  // The loop starts at 1 because the first call above already used one of the fifteen.
  for (int i = 1; i < HudTextModel::kRefreshEvery; ++i) EXPECT_FALSE(model.tick(in));
  EXPECT_EQ(t.position, "Pos: (10, -4)");
  // The 16th call refreshes, and rewrites only the one text that changed.
  EXPECT_TRUE(model.tick(in));
  EXPECT_EQ(t.position, "Pos: (500, -4)");
  EXPECT_EQ(model.writes(), first_writes + 1);
  // Unchanged values: no writes at all.
  for (int i = 0; i < HudTextModel::kRefreshEvery; ++i) model.tick(in);
  EXPECT_EQ(model.writes(), first_writes + 1);

  // Three inputs change together and one refresh picks them all up: the ping disappears from the
  // status once disconnected, and a seed that is not set shows as dots.
  in.layer = 1;
  in.connected = false;
  in.seed.reset();
  for (int i = 0; i < HudTextModel::kRefreshEvery; ++i) model.tick(in);
  EXPECT_EQ(t.layer, "Layer: Underground");
  EXPECT_EQ(t.status, "Disconnected");
  EXPECT_EQ(t.seed, "Seed: ...");
}

TEST(HudTexts, OfflineAndTranslated) {
  // Only three keys are translated, so every other text exercises the fallback. The std::less<>
  // comparator lets find() take a string_view without building a string first.
  std::map<std::string, std::string, std::less<>> table{{"ui.layer.status", "Vrstva: {layer}"},
                                                        {"ui.layer.surface", "Povrch"},
                                                        {"ui.environment.cold_status", "Zima: {value} %"}};
  // Stands in for the real translator: look the key up, else take the fallback, then fill in the
  // placeholders. The layer's name is translated by its own key before it goes into "{layer}",
  // hence "Vrstva: Povrch".
  HudTextModel model([&](std::string_view key, std::string_view fallback, const Map& params) {
    auto it = table.find(key);
    return testing::fill(it != table.end() ? it->second : std::string(fallback), params);
  });
  HudInputs in = connected_inputs();
  in.biome = "frozen_world";
  in.cold = 12.5;
  model.tick(in);
  EXPECT_EQ(model.texts().layer, "Vrstva: Povrch");
  EXPECT_EQ(model.texts().environment, "Zima: 12 %");
  // A missing network outranks the connected flag, which is still true here, and it also blanks
  // the environment text although the biome has not changed.
  in.has_network = false;
  for (int i = 0; i < HudTextModel::kRefreshEvery; ++i) model.tick(in);
  EXPECT_EQ(model.texts().status, "OFFLINE MODE");
  EXPECT_EQ(model.texts().environment, "");
}

// Carries one player through a series of updates. Popups pile up over the whole run and are not
// cleared between steps, and sounds counts the updates that asked for the damage sound.
struct VitalsRun {
  VitalsDisplay display;
  LocalPlayerState player;
  std::vector<VitalsPopup> popups;
  int sounds = 0;
  void step(double t, const char* biome = "toxic_wasteland") {
    if (update_vitals_display(display, player, biome, t, popups).damage_sound) ++sounds;
  }
};

TEST(VitalsDisplay, RadiationDrainShowsMinusTenEveryFiveSeconds) {
  VitalsRun run;
  run.player.health = 100.0;
  run.player.radiation = 60.0;
  // The first update sets the starting point: the bar shows 100 and the later losses are measured
  // from there.
  run.step(0.0);
  // 2 HP a second, sampled every frame at 60 FPS for 15 s.
  std::vector<double> bar_values;
  for (int frame = 1; frame <= 15 * 60; ++frame) {
    const double t = frame / 60.0;
    run.player.health = 100.0 - 2.0 * t;
    run.step(t);
    // One sample a second, so index k holds the bar at k + 1 seconds: index 3 is 4 s, just before
    // the first flush, and index 4 is 5 s.
    if (frame % 60 == 0) bar_values.push_back(run.display.hp);
  }
  // 15 s with a flush every 5 s makes three popups. The sum below indexes them, so a wrong count
  // has to stop the test here.
  ASSERT_EQ(run.popups.size(), 3u);
  for (const VitalsPopup& p : run.popups) {
    EXPECT_EQ(p.vital, "hp");
    EXPECT_EQ(p.icon, "radiation");
    EXPECT_GE(p.amount, -10);  // frames land a hair past each 5 s mark
    EXPECT_LE(p.amount, -9);
  }
  // With each amount between -10 and -9, this sum holds only if all three are exactly -10: nothing
  // of the 30 HP is lost between flushes.
  EXPECT_EQ(run.popups[0].amount + run.popups[1].amount + run.popups[2].amount, -30);
  EXPECT_EQ(run.sounds, 3);
  // The bar holds between flushes and steps down at each.
  EXPECT_DOUBLE_EQ(bar_values[0], 100.0);
  EXPECT_DOUBLE_EQ(bar_values[3], 100.0);
  EXPECT_NEAR(bar_values[4], 90.0, 0.1);  // t = 5 s: the first step
  EXPECT_NEAR(bar_values[8], 90.0, 0.1);
  EXPECT_NEAR(bar_values[9], 80.0, 0.1);  // t = 10 s
}

// An HP loss gets a popup only when the biome explains it: radiation above 50 in the wasteland or
// cold above 50 in the frozen world. A food loss gets one in every case.
TEST(VitalsDisplay, LossesWithoutCauseAndFoodAndGains) {
  struct Case {
    const char* name;
    const char* biome;
    double radiation;
    double cold;
    const char* icon;  // empty: no HP popup
  };
  for (const Case& c : std::vector<Case>{{"starving", "toxic_wasteland", 10.0, 0.0, ""},
                                         {"radiation at 50 is no cause", "toxic_wasteland", 50.0, 0.0, ""},
                                         {"radiation in the frozen world", "frozen_world", 90.0, 0.0, ""},
                                         {"cold", "frozen_world", 0.0, 51.0, "cold"},
                                         {"cold in the wasteland", "toxic_wasteland", 0.0, 90.0, ""}}) {
    VitalsRun run;
    run.player.health = 80.0;
    run.player.hunger = 50.0;
    run.step(0.0, c.biome);
    run.player.radiation = c.radiation;
    run.player.cold = c.cold;
    // The popup compares whole numbers: 80 to 74.5 loses 5.5, but 80 minus 74 reads -6.
    run.player.health = 74.5;
    run.player.hunger = 47.2;
    run.step(1.0, c.biome);
    EXPECT_TRUE(run.popups.empty()) << c.name;  // nothing before the flush
    EXPECT_DOUBLE_EQ(run.display.hp, 80.0) << c.name;
    run.step(5.0, c.biome);
    EXPECT_DOUBLE_EQ(run.display.hp, 74.5) << c.name;  // the bar moves either way
    std::vector<std::string> seen;
    for (const VitalsPopup& p : run.popups)
      seen.push_back(p.vital + " " + std::to_string(p.amount) + " " + p.icon);
    std::vector<std::string> want;
    // The order counts as well: the HP popup comes before the food one of the same flush.
    if (*c.icon != '\0') want.push_back(std::string("hp -6 ") + c.icon);
    want.push_back("food -3 food");  // whole 50 minus whole 47
    EXPECT_EQ(seen, want) << c.name;
    // The sound belongs to an explained HP loss. Food alone stays silent.
    EXPECT_EQ(run.sounds, *c.icon != '\0' ? 1 : 0) << c.name;
  }

  // A gain shows at once and makes no popup of its own.
  VitalsRun run;
  run.player.health = 40.0;
  run.step(0.0);
  // The rise reaches the bar at 0.5 s instead of waiting for the flush, and the flush at 5 s then
  // finds no loss to report.
  run.player.health = 60.0;
  run.step(0.5);
  EXPECT_DOUBLE_EQ(run.display.hp, 60.0);
  run.step(5.0);
  EXPECT_TRUE(run.popups.empty());
}

// Fractions are held between 0 and 1, and a maximum of zero gives an empty bar rather than a
// division by zero.
TEST(VitalsDisplay, FillsAndPulse) {
  EXPECT_DOUBLE_EQ(vital_fraction(50.0, 100.0), 0.5);
  EXPECT_DOUBLE_EQ(vital_fraction(150.0, 100.0), 1.0);
  EXPECT_DOUBLE_EQ(vital_fraction(-1.0, 100.0), 0.0);
  EXPECT_DOUBLE_EQ(vital_fraction(10.0, 0.0), 0.0);
  // Widths are cut to whole pixels: 0.999 * 174 = 173.8 gives 173, so a bar looks full only when
  // it is, and 0.004 * 174 = 0.7 gives none.
  EXPECT_EQ(vital_fill_width(0.5, 174), 87);
  EXPECT_EQ(vital_fill_width(0.999, 174), 173);
  EXPECT_EQ(vital_fill_width(0.004, 174), 0);
  // HP from 25 to 15 of 100 pulses; food at half does not.
  EXPECT_FALSE(vital_pulses(vital_fraction(25.0, 100.0)));
  EXPECT_TRUE(vital_pulses(vital_fraction(15.0, 100.0)));
  // The limit itself is outside: a vital pulses below a fifth, not at exactly 20 of 100.
  EXPECT_FALSE(vital_pulses(vital_fraction(20.0, 100.0)));
  EXPECT_FALSE(vital_pulses(vital_fraction(50.0, 100.0)));
  // The three values fit 160 + 95 * sin(8t): the middle at 0, the peak 255 at pi/16 and the low 65
  // at 3pi/16. The alpha therefore stays within a byte and never reaches zero.
  EXPECT_EQ(vital_pulse_alpha(0.0), 160);
  EXPECT_EQ(vital_pulse_alpha(3.14159265358979 / 16.0), 255);  // sin(pi/2) = 1
  EXPECT_EQ(vital_pulse_alpha(3.0 * 3.14159265358979 / 16.0), 65);
  EXPECT_EQ(vitals_popup_text(-10), "-10");
  // Zero takes the plus sign too; only losses show a minus.
  EXPECT_EQ(vitals_popup_text(0), "+0");
  EXPECT_EQ(vitals_popup_text(25), "+25");
}

TEST(ChatDisplay, AgeCountsFromLocalReceiptNotTheSendersClock) {
  testing::ViewFixture f;
  // The sender's clock is an hour behind ours: its timestamp must not hide the line.
  f.apply(Map{{"type", "chat"}, {"username", "a"}, {"message", "hello"}, {"timestamp", f.wall - 3600.0}});
  // The two seconds between the receipts let the lines expire one at a time below.
  f.mono += 2.0;
  // And one an hour ahead must not keep a line up forever.
  f.apply(Map{{"type", "chat"}, {"username", "b"}, {"message", "later"}, {"timestamp", f.wall + 3600.0}});
  const ChatState& chat = f.s().chat;
  ASSERT_EQ(chat.messages.size(), 2u);
  const double t0 = chat.messages[0].received_at;
  // A line shows while its age is under 10 s and is gone at exactly 10. At t0 + 12 the second
  // line, received 2 s later, reaches that age as well.
  EXPECT_EQ(visible_chat_lines(chat, t0 + 9.99), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(visible_chat_lines(chat, t0 + 10.0), (std::vector<std::size_t>{1}));
  EXPECT_EQ(visible_chat_lines(chat, t0 + 12.0), (std::vector<std::size_t>{}));
  f.s().chat.active = true;  // while typing, age does not matter
  EXPECT_EQ(visible_chat_lines(chat, t0 + 500.0), (std::vector<std::size_t>{0, 1}));
}

TEST(ChatDisplay, HowManyLinesShow) {
  ChatState chat;
  // Line i arrives at 100 + i seconds, so its age is easy to work out. The results are indexes
  // into messages, oldest first.
  for (int i = 0; i < 20; ++i) chat.messages.push_back({"n", std::to_string(i), 0.0, "info", 100.0 + i});
  const auto idle = visible_chat_lines(chat, 120.0);
  EXPECT_EQ(idle, (std::vector<std::size_t>{15, 16, 17, 18, 19}));  // last 5, all younger than 10 s
  const auto idle_late = visible_chat_lines(chat, 127.5);
  EXPECT_EQ(idle_late, (std::vector<std::size_t>{18, 19}));
  chat.active = true;
  // Typing lifts the age limit and raises the count to fifteen, so of twenty lines the first five
  // stay hidden.
  const auto typing = visible_chat_lines(chat, 1000.0);
  ASSERT_EQ(typing.size(), 15u);
  EXPECT_EQ(typing.front(), 5u);
  EXPECT_EQ(typing.back(), 19u);
}

TEST(DeathScreen, ButtonGeometryAndClicks) {
  // Layout y runs upwards from the bottom edge. The 200 wide button is centred, (1280 - 200) / 2 =
  // 540, and its lower edge lies 75 below the middle, 360 - 75 = 285. The title and stats sit 60
  // and 10 above the middle.
  const DeathScreenLayout l = death_screen_layout(1280, 720);
  EXPECT_EQ(l.button, (ScreenRect{540.0F, 285.0F, 200.0F, 50.0F}));
  EXPECT_FLOAT_EQ(l.title_y, 420.0F);
  EXPECT_FLOAT_EQ(l.stats_y, 370.0F);
  // y counted from the top: the button spans rows 720-335 = 385 to 720-285 = 435.
  struct Case {
    int button;
    int x;
    int y_down;
    bool respawn;
  };
  for (const Case& c : std::vector<Case>{{1, 640, 410, true},
                                         {1, 540, 385, true},  // corner, edges count
                                         {1, 740, 435, true},
                                         {1, 539, 410, false},
                                         {1, 640, 436, false},
                                         {3, 640, 410, false},  // right button
                                         {2, 640, 410, false}}) {
    // Clicks count y downwards, so the call needs the window height to flip it: 720 - 410 = 310
    // lies within 285 to 335, while 720 - 436 = 284 misses by one.
    EXPECT_EQ(death_click_requests_respawn(l, 720, c.button, c.x, c.y_down), c.respawn)
        << c.button << " " << c.x << "," << c.y_down;
  }
  // Odd sizes are halved to whole pixels, 801 to 400 and 601 to 300, so the button keeps whole
  // coordinates: 400 - 100 = 300 and 300 - 75 = 225.
  const DeathScreenLayout odd = death_screen_layout(801, 601);
  EXPECT_EQ(odd.button, (ScreenRect{300.0F, 225.0F, 200.0F, 50.0F}));
}

}  // namespace
}  // namespace morevanth
