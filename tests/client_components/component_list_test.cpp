// The component list's update timing for the benchmark: off, nothing is
// recorded; on, the slowest single update is kept with its component's class name.
#include "client/components/component_list.h"

#include <chrono>
#include <memory>
#include <thread>

#include "client/view/game_view.h"
#include "client_gfx/gl_test_window.h"

namespace morevanth {
namespace {

class IdleComponent final : public Component {};

class SlowComponent final : public Component {
 public:
  void update(FrameContext& /*frame*/) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
};

class ComponentListTest : public gfx::testing::GlTest {};

TEST_F(ComponentListTest, TimedUpdatesKeepTheSlowestComponentByName) {
  GameView view;
  gfx::Camera2D world(gfx::testing::kWindowWidth, gfx::testing::kWindowHeight);
  gfx::Camera2D ui = ui_camera();
  FrameContext frame{view, *core_, world, ui, gfx::testing::kWindowWidth, gfx::testing::kWindowHeight,
                     1.0,  0.016,  1};
  ComponentList list;
  list.add(std::make_unique<IdleComponent>());
  list.add(std::make_unique<SlowComponent>());
  list.add(std::make_unique<IdleComponent>());
  list.update(frame);
  EXPECT_TRUE(list.slowest_update().component.empty());  // not timing

  list.set_update_timing(true);
  list.update(frame);
  EXPECT_EQ(list.slowest_update().component, "SlowComponent");
  EXPECT_GE(list.slowest_update().seconds, 0.03);
  list.set_update_timing(false);  // switching starts afresh
  EXPECT_TRUE(list.slowest_update().component.empty());
}

}  // namespace
}  // namespace morevanth
