// The interaction component in the window's event order: a panel above it
// that takes a left release does not keep a harvest going, clicks reach the
// world only when no panel took them, the pickaxe cursor loads, and the drill
// gate lets only Escape act while drilling.
#include "client/components/interaction/interaction_component.h"

#include <gtest/gtest.h>

#include "client/components/component_list.h"
#include "client/components/input/world_keys_component.h"
#include "client/view/key_codes.h"
#include "client_core/interaction_fixture.h"
#include "client_gfx/gl_test_window.h"

namespace morevanth {
namespace {

using gfx::testing::GlTest;
using gfx::testing::kWindowHeight;
using gfx::testing::kWindowWidth;
using Type = gfx::WindowEvent::Type;

// A panel that takes every mouse and key event while "open", as the overlay does.
class PanelStandIn final : public Component {
 public:
  bool open = false;
  bool on_event(const gfx::WindowEvent& event, FrameContext& /*frame*/) override {
    return open && event.type != Type::kResize;
  }
};

class InteractionComponentTest : public GlTest {
 protected:
  testing::InteractionFixture fx;
  gfx::Camera2D world = gfx::Camera2D(kWindowWidth, kWindowHeight);
  gfx::Camera2D ui = GlTest::ui_camera();
  ComponentList list;
  InteractionComponent* interaction = nullptr;
  PanelStandIn* panel = nullptr;

  void SetUp() override {
    GlTest::SetUp();
    list.add(std::make_unique<WorldKeysComponent>([] {}));  // keeps the mouse position
    interaction = &list.add(std::make_unique<InteractionComponent>(
        InteractionWiring{MOREVANTH_SOURCE_DIR, &fx.effects, nullptr, nullptr}));
    panel = &list.add(std::make_unique<PanelStandIn>());
    list.add(std::make_unique<DrillLockGateComponent>(interaction->controller()));
    world.set_position({0.0F, 0.0F});
    auto ctx = context(0.0);
    list.setup(ctx);
  }

  FrameContext context(double dt) {
    FrameContext ctx{fx.view, *core_, world, ui, kWindowWidth, kWindowHeight, fx.mono, dt, 0};
    ctx.window = window_;
    return ctx;
  }
  bool send(gfx::WindowEvent e) {
    auto ctx = context(0.0);
    return list.dispatch(e, ctx);
  }
  // The window pixel over a world point (the camera sits on the origin).
  gfx::WindowEvent mouse(Type type, WorldPoint at, int button = 1) {
    gfx::WindowEvent e;
    e.type = type;
    const glm::vec2 p = world.world_to_screen({static_cast<float>(at.x), static_cast<float>(at.y)});
    e.x = static_cast<int>(p.x);
    e.y = static_cast<int>(p.y);
    e.button = button;
    return e;
  }
  static gfx::WindowEvent key(std::int32_t code, Type type = Type::kKeyDown) {
    gfx::WindowEvent e;
    e.type = type;
    e.key = code;
    return e;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      fx.mono += 1.0 / 60.0;
      auto ctx = context(1.0 / 60.0);
      list.update(ctx);
    }
  }
};

TEST_F(InteractionComponentTest, AReleaseTakenByAnOpenPanelStillEndsTheHarvest) {
  fx.world({testing::resource(1, 40, 12)});
  const WorldPoint on_tree = testing::tree_pixel(40, 12, 50, 40);
  EXPECT_TRUE(send(mouse(Type::kMouseDown, on_tree)));
  frames(3);
  EXPECT_EQ(fx.count("harvest_start"), 1U);
  panel->open = true;  // the overlay opened under the held button (Q, say)
  fx.s().panels.overlay_visible = true;
  frames(30);
  EXPECT_EQ(fx.count("harvest_start"), 1U);
  EXPECT_TRUE(send(mouse(Type::kMouseUp, on_tree)));  // the panel took it
  EXPECT_FALSE(fx.s().input.mouse_pressed);
  EXPECT_EQ(fx.requests.action_types(), (std::vector<std::string>{"harvest_start", "harvest_cancel"}));
}

TEST_F(InteractionComponentTest, AClickAPanelTookNeverReachesTheWorld) {
  fx.world({testing::resource(1, 40, 12)});
  panel->open = true;
  send(mouse(Type::kMouseDown, testing::tree_pixel(40, 12, 50, 40)));
  frames(10);
  EXPECT_FALSE(fx.s().input.mouse_pressed);
  EXPECT_TRUE(fx.requests.actions.empty());
}

TEST_F(InteractionComponentTest, ThePickaxeCursorLoadsAndFollowsTheHarvestTarget) {
  EXPECT_TRUE(interaction->pickaxe_cursor_loaded());
  fx.world({testing::resource(1, 40, 12)});
  send(mouse(Type::kMouseMove, testing::tree_pixel(40, 12, 50, 40)));
  frames(7);
  EXPECT_TRUE(interaction->pickaxe_cursor_shown());
  send(mouse(Type::kMouseMove, {300, 300}));
  frames(7);
  EXPECT_FALSE(interaction->pickaxe_cursor_shown());
}

TEST_F(InteractionComponentTest, WhileDrillingOnlyEscapeActs) {
  fx.hold("tool_scrap_drill");
  EXPECT_TRUE(send(mouse(Type::kMouseDown, {70, -20})));
  ASSERT_TRUE(fx.s().input.drill_locked);
  for (const auto& e : {key('e'), key('q'), key('w', Type::kKeyUp), mouse(Type::kMouseDown, {0, 60}),
                        mouse(Type::kMouseMove, {10, 10})}) {
    EXPECT_TRUE(send(e));
  }
  EXPECT_EQ(fx.requests.action_types(), std::vector<std::string>{"dig_place"});
  EXPECT_TRUE(send(key(keys::ESCAPE)));
  EXPECT_FALSE(fx.s().input.drill_locked);
  EXPECT_EQ(fx.requests.action_types(), (std::vector<std::string>{"dig_place", "dig_cancel"}));
  EXPECT_FALSE(send(key('q')));  // free again: the key goes on down the list
}

TEST_F(InteractionComponentTest, ADeadPlayersClicksPassTheDrillGate) {
  fx.hold("tool_scrap_drill");
  send(mouse(Type::kMouseDown, {70, -20}));
  ASSERT_TRUE(fx.s().input.drill_locked);
  fx.s().player.is_dead = true;  // the death screen above takes its clicks itself
  EXPECT_FALSE(send(mouse(Type::kMouseDown, {0, 60})));
  EXPECT_TRUE(fx.s().input.drill_locked);
}

TEST_F(InteractionComponentTest, TheInteractKeyUsesTheHoveredItemWhileTheOverlayHasTheKeys) {
  fx.apply(
      testing::inventory_update(testing::inventory_map({{3, testing::stack("consumable_health_pack", 2)}})));
  fx.s().panels.overlay_visible = true;
  fx.s().panels.hovered_slot = PanelSlotRef{"main", Value(3)};
  panel->open = true;
  EXPECT_TRUE(send(key('e')));
  EXPECT_EQ(fx.requests.action_types(), std::vector<std::string>{"use_item"});
}

TEST_F(InteractionComponentTest, TheInteractKeyOpensTheChestInReach) {
  fx.world({testing::furniture(9, 40, -30, "furniture_chest")});
  frames(1);
  EXPECT_TRUE(send(key('e')));
  EXPECT_TRUE(fx.s().panels.overlay_visible);
  EXPECT_EQ(fx.s().panels.inventory_mode, "chest");
  EXPECT_EQ(fx.requests.action_types(), std::vector<std::string>{"furniture_open"});
}

}  // namespace
}  // namespace morevanth
