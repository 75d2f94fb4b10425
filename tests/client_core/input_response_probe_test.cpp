// Input to first moved frame: the real movement block answers a pressed or
// released key in the update of the very frame that saw it, a released
// diagonal key only after its grace, and the probe counts each case as the
// benchmark prints it.
#include "client/view/input_response_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/view/movement_block.h"
#include "client_core/view_fixture.h"

namespace morevanth {
namespace {

using namespace movement_keys;

// The frame loop's order: keys change (events), the movement block runs, the
// probe looks at what the update did.
struct Loop {
  testing::ViewFixture f;
  MovementController c;
  InputResponseProbe probe;

  Loop() {
    c.set_assets_dir(std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets");
    c.set_log([](const std::string&) {});
    c.set_detailed_snap_log(false);
    f.apply(testing::welcome(0.0, 0.0));
  }
  void frame(std::vector<std::int32_t> held) {
    auto& input = f.s().input;
    input.keys_pressed = {held.begin(), held.end()};
    const double vx = f.s().player.vx, vy = f.s().player.vy;
    f.mono += 1.0 / 60.0;
    c.update(f.view, 1.0 / 60.0, f.mono);
    probe.on_frame(InputResponseProbe::held_movement_keys(input), vx, vy, f.s().player.vx, f.s().player.vy);
  }
};

TEST(InputResponse, TheFrameThatSeesAKeyMovesThePlayer) {
  Loop loop;
  loop.frame({});
  const double x0 = loop.f.s().player.x;
  loop.frame({D});  // pressed
  EXPECT_GT(loop.f.s().player.x, x0);
  EXPECT_EQ(loop.probe.figures().answered_same_frame, 1);
  for (int i = 0; i < 5; ++i) loop.frame({D});
  loop.frame({D, W});  // a second key turns the walk at once
  EXPECT_GT(loop.f.s().player.vy, 0.0);
  loop.frame({});  // both released: standing in the same frame
  EXPECT_EQ(loop.f.s().player.vx, 0.0);
  EXPECT_EQ(loop.f.s().player.vy, 0.0);
  const InputResponseFigures& fig = loop.probe.figures();
  EXPECT_EQ(fig.answered_same_frame, 3);
  EXPECT_EQ(fig.answered_later, 0);
  EXPECT_EQ(fig.unanswered, 0);
}

TEST(InputResponse, AReleasedDiagonalKeyAnswersAfterItsGrace) {
  Loop loop;
  loop.frame({W, D});
  loop.frame({W, D});
  loop.frame({D});  // W released: the diagonal holds for 0.08 s, five frames at 60 per second
  for (int i = 0; i < 10; ++i) loop.frame({D});
  const InputResponseFigures& fig = loop.probe.figures();
  EXPECT_EQ(fig.answered_same_frame, 1);
  EXPECT_EQ(fig.answered_later, 1);
  EXPECT_GE(fig.max_frames_late, 4);
  EXPECT_LE(fig.max_frames_late, 5);
}

// The probe's own counting, on velocities it is handed.
TEST(InputResponse, ProbeCountsSameFrameLaterAndUnanswered) {
  InputResponseProbe p;
  p.on_frame(0, 0, 0, 0, 0);  // nothing held, nothing changes: nothing counted
  p.on_frame(1, 0, 0, 200, 0);
  p.on_frame(1, 200, 0, 200, 0);  // held on: no new change
  p.on_frame(3, 200, 0, 200, 0);  // a change not answered yet ...
  p.on_frame(3, 200, 0, 200, 0);
  p.on_frame(3, 200, 0, 141, 141);  // ... two frames later
  for (int i = 0; i <= InputResponseProbe::GIVE_UP_FRAMES; ++i) p.on_frame(7, 141, 141, 141, 141);  // a wall
  // A change that replaces an unanswered one restarts the count.
  p.on_frame(1, 141, 141, 141, 141);
  p.on_frame(0, 141, 141, 0, 0);
  const InputResponseFigures& fig = p.figures();
  EXPECT_EQ(fig.answered_same_frame, 2);
  EXPECT_EQ(fig.answered_later, 1);
  EXPECT_EQ(fig.max_frames_late, 2);
  EXPECT_EQ(fig.unanswered, 1);
  EXPECT_EQ(InputResponseProbe::held_movement_keys(InputState{{W, RIGHT, 'x'}}), (1U << 0) | (1U << 7));
}

}  // namespace
}  // namespace morevanth
