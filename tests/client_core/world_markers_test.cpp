// Drill holes, resource squares, shakes and health bars as the markers draw
// them, and the spreading of resource sprite building over frames.
#include "client/view/world_markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "client/services/i18n.h"
#include "client/view/resource_build_queue.h"

namespace morevanth {
namespace {

TEST(HoleLookTest, FrameFileAndProgressFollowTheSnapshot) {
  struct Case {
    const char* name;
    Map hole;
    std::int64_t current_layer;
    HoleState state;
    int frame;
    const char* file;
    double progress;
  };
  // While digging, the frame is 1 plus the whole part of progress * 7: 0.5 gives 3.5, so frame 4,
  // and 1.0 gives frame 8. Without a progress value it is worked back from the frame, (5 - 1) / 7.
  // A `trough` that is present and not nil ends the digging: true means open, false blocked, and
  // both report frame 8 and progress 1.0 whatever `dig_progress` says. An open hole's layer picks
  // the ladder picture.
  const Case cases[] = {
      {"just started", Map{{"dig_progress", 0.0}}, 0, HoleState::kDigging, 1, "drill_hole_01.png", 0.0},
      {"half dug", Map{{"dig_progress", 0.5}}, 0, HoleState::kDigging, 4, "drill_hole_04.png", 0.5},
      {"one seventh lands on frame 2 despite rounding", Map{{"dig_progress", 1.0 / 7.0}}, 0,
       HoleState::kDigging, 2, "drill_hole_02.png", 1.0 / 7.0},
      {"full but still digging", Map{{"dig_progress", 1.0}}, 0, HoleState::kDigging, 8, "drill_hole_08.png",
       1.0},
      {"beyond full is clamped", Map{{"dig_progress", 3.5}}, 0, HoleState::kDigging, 8, "drill_hole_08.png",
       1.0},
      {"negative is clamped", Map{{"dig_progress", -2.0}}, 0, HoleState::kDigging, 1, "drill_hole_01.png",
       0.0},
      {"a nil trough is still digging", Map{{"dig_progress", 0.5}, {"trough", Value()}}, 0,
       HoleState::kDigging, 4, "drill_hole_04.png", 0.5},
      {"no progress: from the frame", Map{{"frame", 5}}, 0, HoleState::kDigging, 5, "drill_hole_05.png",
       4.0 / 7.0},
      {"neither: the first frame", Map{}, 0, HoleState::kDigging, 1, "drill_hole_01.png", 0.0},
      {"open underground: ladder up to the ground", Map{{"trough", true}, {"layer_id", 1}}, 0,
       HoleState::kOpen, 8, "drill_hole_ground_ladder.png", 1.0},
      {"open on the surface", Map{{"trough", true}, {"layer_id", 0}}, 1, HoleState::kOpen, 8,
       "drill_hole_success_ladder.png", 1.0},
      {"open without a layer: the current one", Map{{"trough", true}}, 1, HoleState::kOpen, 8,
       "drill_hole_ground_ladder.png", 1.0},
      {"blocked", Map{{"trough", false}, {"dig_progress", 0.3}}, 0, HoleState::kBlocked, 8,
       "drill_hole_failed_blocked.png", 1.0},
  };
  for (const Case& c : cases) {
    const HoleLook look = hole_look(c.hole, c.current_layer);
    EXPECT_EQ(look.state, c.state) << c.name;
    EXPECT_EQ(look.frame, c.frame) << c.name;
    EXPECT_EQ(look.file, c.file) << c.name;
    // Sevenths have no exact binary form, so progress is compared with a tolerance while the frame
    // and the file must match exactly.
    EXPECT_NEAR(look.progress, c.progress, 1e-12) << c.name;
  }
}

TEST(HoleLookTest, ProgressBarSitsAboveThePictureAndFillsFromTheLeft) {
  // The shipped hole pictures are 64 x 64: the bar is 46 wide (0.75 x 64 = 48 is capped).
  const ProgressBar half = hole_progress_bar(100.0, 200.0, 64.0, 64.0, 0.5);
  // The width is the smaller of 46 and three quarters of the picture, and the bar is centred on
  // the hole: x = 100 - 46 / 2 = 77. The fill starts at the same left edge and takes progress *
  // width, 0.5 * 46 = 23.
  EXPECT_DOUBLE_EQ(half.back.w, 46.0);
  EXPECT_DOUBLE_EQ(half.back.h, 5.0);
  EXPECT_DOUBLE_EQ(half.back.x, 77.0);
  EXPECT_DOUBLE_EQ(half.back.y, 200.0 + 32.0 + 6.0);  // 6 px above the picture's top edge
  EXPECT_DOUBLE_EQ(half.fill.x, half.back.x);
  EXPECT_DOUBLE_EQ(half.fill.w, 23.0);
  // A narrow picture gets a narrower bar; full progress fills it.
  const ProgressBar full = hole_progress_bar(0.0, 0.0, 40.0, 20.0, 1.0);
  // 0.75 * 40 = 30 lies below the cap of 46, so the picture's width decides here.
  EXPECT_DOUBLE_EQ(full.back.w, 30.0);
  EXPECT_DOUBLE_EQ(full.fill.w, 30.0);
}

TEST(ResourceLookTest, FallbackColoursAndItemsByType) {
  EXPECT_EQ(resource_fallback_color("tree"), (Rgb{45, 80, 22}));
  EXPECT_EQ(resource_fallback_color("toxic_crystal"), (Rgb{127, 255, 0}));
  EXPECT_EQ(resource_fallback_color("coal_ore"), (Rgb{26, 26, 26}));
  // An unknown type still gets a colour, a neutral grey, but further down it gets an empty item
  // id, which callers have to check for.
  EXPECT_EQ(resource_fallback_color("mushroom"), (Rgb{102, 102, 102}));
  // The item id is not simply the type with a prefix: iron ore gives `resource_metal`.
  EXPECT_EQ(resource_item_id("iron_ore"), "resource_metal");
  EXPECT_EQ(resource_item_id("scrap_pile"), "resource_scrap_pile");
  EXPECT_EQ(resource_item_id("mushroom"), "");
}

TEST(ResourceLookTest, EveryResourceTypeIsNamedInBothShippedLanguages) {
  const std::filesystem::path base = std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets" / "i18n";
  const LogSink quiet = [](std::string_view) {};
  for (const char* language : {"en", "cs"}) {
    const I18n table(base, language, quiet);
    for (const char* type : {"tree", "rock", "scrap_pile", "iron_ore", "copper_ore", "toxic_crystal",
                             "ice_crystal", "coal_ore"}) {
      // The item id comes from the same mapping the markers use, so a type added to this list
      // needs both a mapping and a name in each language. The assertion on the empty id stops the
      // test before a meaningless key is looked up.
      const std::string id(resource_item_id(type));
      ASSERT_FALSE(id.empty()) << type;
      EXPECT_TRUE(table.has("items." + id + ".name")) << language << ": " << type;
    }
  }
}

TEST(ResourceLookTest, ShakeFadesOutAndIsWeakerForOtherPlayers) {
  ShakeInput in;
  in.resource_id = 42;
  in.now_s = 10.0;
  in.harvest_progress = 0.4;
  // Before the hit shows and after the shake ended: still.
  for (double e : {-0.01, 0.14, 0.5}) {
    // The shake covers 0 <= since_hit_s < 0.14: the end point itself is already still, and a
    // negative time means the hit has yet to show.
    in.since_hit_s = e;
    const Offset o = resource_shake(in);
    EXPECT_EQ(o.x, 0.0) << e;
    EXPECT_EQ(o.y, 0.0) << e;
  }
  // Right after the hit the offset is within the full amplitude and not zero.
  double largest = 0.0;
  // One instant could fall on a zero of the sine, so the clock is swept. Each 3 ms step turns the
  // phase by 78 * 0.003 = 0.234 rad, and 50 samples span nearly two full waves, so one of them
  // comes close to the 0.75 peak. The hit age stays 0 to keep the fade out of it.
  for (int i = 0; i < 50; ++i) {
    in.now_s = 10.0 + i * 0.003;
    in.since_hit_s = 0.0;
    const Offset o = resource_shake(in);
    EXPECT_LE(std::abs(o.x), 0.75 + 1e-12);
    // The vertical shake reaches at most 0.6 of the horizontal one, 0.45 against 0.75.
    EXPECT_LE(std::abs(o.y), 0.6 * 0.75 + 1e-12);
    largest = std::max(largest, std::abs(o.x));
  }
  EXPECT_GT(largest, 0.5);
  // Halfway through, half the amplitude; another player's hit: 85 % of that.
  in.now_s = 10.0;
  // 0.07 s is half of the 0.14 s shake, so the amplitude has faded in a straight line to 0.75 *
  // 0.5 = 0.375.
  in.since_hit_s = 0.07;
  const Offset local = resource_shake(in);
  in.by_local_player = false;
  const Offset other = resource_shake(in);
  // Both offsets are taken at the same time, for the same resource and progress, so their phases
  // agree and only the factor of 0.85 separates them.
  EXPECT_NEAR(other.x, 0.85 * local.x, 1e-12);
  EXPECT_NEAR(other.y, 0.85 * local.y, 1e-12);
  // The phase mixes the time, the resource id and the harvest progress, so two resources hit at
  // the same moment do not swing in step. Here it is 780 + 7.14 + 3.6 = 790.74 rad.
  EXPECT_NEAR(local.x, 0.375 * std::sin(78.0 * 10.0 + 0.17 * 42 + 9.0 * 0.4), 1e-12);
}

TEST(ResourceLookTest, HealthBarOnlyBelowFullHealthAndSizedBySprite) {
  // No bar comes back for full health, health above the maximum, a maximum of zero, which leaves
  // no ratio to draw, or a health that is not a number. Callers must test the result before using
  // it.
  EXPECT_FALSE(resource_health_bar(0, 0, 100, 100, 192.0, 192.0));
  EXPECT_FALSE(resource_health_bar(0, 0, 120, 100, std::nullopt, std::nullopt));
  EXPECT_FALSE(resource_health_bar(0, 0, 10, 0, std::nullopt, std::nullopt));
  EXPECT_FALSE(resource_health_bar(0, 0, std::nan(""), 100, std::nullopt, std::nullopt));

  // The bar is 0.8 of the sprite's width, 0.8 * 192 = 153.6, and centred on x. Its middle line
  // lies 5 px above the sprite's top edge: 100 + 96 + 5. The fill is the health ratio times the
  // width.
  const auto tree = resource_health_bar(500.0, 100.0, 40.0, 100.0, 192.0, 192.0);
  ASSERT_TRUE(tree);
  EXPECT_NEAR(tree->back.w, 153.6, 1e-9);
  EXPECT_NEAR(tree->back.x, 500.0 - 76.8, 1e-9);
  EXPECT_NEAR(tree->back.y + tree->back.h / 2.0, 100.0 + 96.0 + 5.0, 1e-9);
  EXPECT_NEAR(tree->fill_w, 0.4 * 153.6, 1e-9);

  // Without sprite sizes the measures are those of a square with 25.6 px sides: the bar is as wide
  // as the square, and its middle lies 5 px above the top edge at 12.8.
  const auto square = resource_health_bar(0.0, 0.0, 50.0, 100.0, std::nullopt, std::nullopt);
  ASSERT_TRUE(square);
  EXPECT_NEAR(square->back.w, 25.6, 1e-9);
  EXPECT_NEAR(square->back.y + square->back.h / 2.0, 12.8 + 5.0, 1e-9);

  // A sliver under half a pixel is not drawn.
  const auto sliver = resource_health_bar(0.0, 0.0, 1.0, 100.0, std::nullopt, std::nullopt);
  // One percent of 25.6 px is 0.256 px, under the half-pixel limit. Only the fill becomes zero;
  // the bar itself is still returned, so its empty background can be drawn.
  ASSERT_TRUE(sliver);
  EXPECT_EQ(sliver->fill_w, 0.0);
}

TEST(ResourceLookTest, HealthBarKeyChangesOnlyWithWhatIsDrawn) {
  const auto bar = [](double health, double x) {
    // The optional is dereferenced without a check, which holds only because each health passed in
    // this test is below the maximum of 100.
    return *resource_health_bar(x, 50.0, health, 100.0, 48.0, 48.0);
  };
  // The key is compared to decide whether the drawn bar is out of date, so it must contain
  // whatever changes the picture and nothing finer. Health 40.4 and x 10.4 fall on the same whole
  // steps as 40 and 10.
  const HealthBarKey base = health_bar_key(7, 10.0, bar(40.0, 10.0), 40.0, 100.0);
  // Less than a percent of health or of a pixel changes nothing.
  EXPECT_EQ(health_bar_key(7, 10.4, bar(40.4, 10.4), 40.4, 100.0), base);
  // A whole percent, a pixel to the side or another resource does.
  EXPECT_NE(health_bar_key(7, 10.0, bar(39.0, 10.0), 39.0, 100.0), base);
  EXPECT_NE(health_bar_key(7, 11.0, bar(40.0, 11.0), 40.0, 100.0), base);
  EXPECT_NE(health_bar_key(8, 10.0, bar(40.0, 10.0), 40.0, 100.0), base);
  // Another sprite size moves and widens the bar.
  EXPECT_NE(health_bar_key(7, 10.0, *resource_health_bar(10.0, 50.0, 40.0, 100.0, 64.0, 64.0), 40.0, 100.0),
            base);
}

TEST(ResourceBuildLimitsTest, EnvironmentValuesAreClamped) {
  struct Case {
    const char* budget;
    const char* count;
    double want_budget;
    int want_count;
  };
  // The two settings are judged separately, so a bad one does not spoil the other. A value that is
  // not a number, infinite, zero or negative falls back to 3.0 ms or 128 sprites, while a count
  // that is too large is cut to 4096 and not replaced by the default. "12.0" is accepted as the
  // count 12.
  const Case cases[] = {
      {nullptr, nullptr, 3.0, 128}, {"1.5", "64", 1.5, 64},     {"nan", "0", 3.0, 128},
      {"0", "-5", 3.0, 128},        {"-1", "99999", 3.0, 4096}, {"inf", "12.0", 3.0, 12},
      {"fast", "many", 3.0, 128},
  };
  for (const Case& c : cases) {
    EnvironmentMap vars;
    // A null pointer leaves the variable out of the map, which tests the unset case and not an
    // empty value.
    if (c.budget != nullptr) vars["MOREVANTH_RESOURCE_BUILD_BUDGET_MS"] = c.budget;
    if (c.count != nullptr) vars["MOREVANTH_RESOURCES_PER_FRAME"] = c.count;
    const ResourceBuildLimits limits = ResourceBuildLimits::from_environment(map_environment(vars));
    EXPECT_DOUBLE_EQ(limits.budget_ms, c.want_budget) << (c.budget ? c.budget : "unset");
    EXPECT_EQ(limits.per_frame, c.want_count) << (c.count ? c.count : "unset");
  }
}

class ResourceBuildQueueTest : public ::testing::Test {
 protected:
  // Keeps the three places in step: the snapshot entry, the queue that gives the order, and the
  // set of ids already waiting.
  void add(std::int64_t id, Map m) {
    resources[id] = std::make_shared<const Map>(std::move(m));
    sprites.build_queue.push_back(id);
    sprites.build_enqueued.insert(id);
  }
  // Runs one frame's worth of building with a scripted clock and art check. With `ms_per_read` at
  // 0 the clock stands still, so the time budget cannot end the run and only the cap or an empty
  // queue does.
  ResourceBuildReport run(const ResourceBuildLimits& limits, double ms_per_read = 0.0) {
    return build_queued_resource_sprites(
        sprites, resources, limits,
        [this, ms_per_read] {
          // Advances before returning, so the first read gives one step and not zero; the budget
          // test below counts on this.
          clock += ms_per_read;
          return clock;
        },
        [](const std::string& type, std::int64_t variant) { return type == "tree" && variant <= 10; },
        [this](std::int64_t id, const Map&, const std::string&, std::int64_t) {
          // Records the order of the builds and reports success each time, so the skips counted by
          // the tests come from the checks made before this callback.
          built.push_back(id);
          return true;
        });
  }
  EntityTable resources;
  ResourceSpriteState sprites;
  std::vector<std::int64_t> built;
  double clock = 0.0;
};

TEST_F(ResourceBuildQueueTest, SkipsWhatCannotBeBuiltAndStopsAtTheCap) {
  add(1, Map{{"resource_type", "tree"}, {"variant_id", 3}});
  add(2, Map{{"resource_type", "tree"}});                      // no variant
  add(3, Map{{"resource_type", "rock"}, {"variant_id", 3}});   // no art
  add(4, Map{{"resource_type", "tree"}, {"variant_id", 11}});  // no art for the variant
  // Pushed straight into the queue without a snapshot entry, which `add` would have created.
  sprites.build_queue.push_back(99);                           // gone from the snapshot
  add(5, Map{{"resource_type", "tree"}, {"variant_id", 1}});
  add(6, Map{{"resource_type", "tree"}, {"variant_id", 2}});
  ResourceBuildLimits limits;
  // The cap counts built sprites only. The run builds 1, passes over 2, 3, 4 and 99, builds 5 and
  // stops, leaving 6 queued: two built and four skipped.
  limits.per_frame = 2;
  const ResourceBuildReport first = run(limits);
  EXPECT_EQ(first.built, 2);
  EXPECT_EQ(first.skipped, 4);
  EXPECT_EQ(built, (std::vector<std::int64_t>{1, 5}));
  ASSERT_EQ(sprites.build_queue.size(), 1u);
  EXPECT_EQ(sprites.build_queue.front(), 6);
  // A handled id leaves the waiting set and gets an entry in `resource_sprites`.
  EXPECT_FALSE(sprites.build_enqueued.contains(5));
  EXPECT_TRUE(sprites.resource_sprites.contains(5));
  // Queued twice: built once.
  sprites.build_queue.push_back(6);
  // The queue now holds 6 twice, and the cap of 2 would allow two builds, so it is not the cap
  // that holds back the second one. The duplicate is still taken off the queue.
  EXPECT_EQ(run(limits).built, 1);
  EXPECT_EQ(built.back(), 6);
  EXPECT_TRUE(sprites.build_queue.empty());
}

TEST_F(ResourceBuildQueueTest, TimeBudgetIsCheckedBeforeEachSprite) {
  for (std::int64_t id = 1; id <= 10; ++id) add(id, Map{{"resource_type", "tree"}, {"variant_id", 1}});
  ResourceBuildLimits limits;
  // Time spent is measured from the first read. Reads at 2 and 3 give 1 and 2 ms, under the
  // budget; the read at 4 gives exactly 3 ms, and reaching the budget is enough to stop. The eight
  // sprites left over stay queued for a later run.
  limits.budget_ms = 3.0;
  // Each clock read advances 1 ms: reads at 1 (start), 2, 3 build two sprites; 4 stops.
  EXPECT_EQ(run(limits, 1.0).built, 2);
  EXPECT_EQ(sprites.build_queue.size(), 8u);
}

}  // namespace
}  // namespace morevanth
