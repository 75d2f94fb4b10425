/*
 * Checks when a slow frame is reported and how the report reads. Both tests build their input with
 * one helper that varies only the total time.
 */
#include "client/services/slow_frame_report.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

SlowFrameInput frame(double total_ms) {
  SlowFrameInput f;
  f.total_ms = total_ms;
  // The parts add up to 18.75 whatever the total, so a 40 ms frame leaves 21.25 ms unmeasured.
  f.parts = {{"Clear", 0.5}, {"Ground", 3.25}, {"Text batch", 1.0}, {"Light combine", 12.0}, {"UI", 2.0}};
  f.entity_labels = 3;
  f.local_label = true;
  f.ui_breakdown = "hud 1.00ms";
  return f;
}

TEST(SlowFrameReport, OnlySlowFramesAfterStartUpAtMostOncePerSecond) {
  struct Step {
    double total_ms;
    double now_s;
    bool reported;
  };
  SlowFrameReporter reporter;
  // The first 30 frames are never reported, however slow.
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(reporter.on_frame(frame(80.0), 0.01 * i).has_value());
  // The steps share one reporter and depend on their order. The refused frame at 1.5 must not
  // restart the wait: 2.1 is one second after the report at 1.1, but only 0.6 s after 1.5.
  const Step steps[] = {
      {25.0, 1.0, false},                                          // 25 ms is not slow
      {25.1, 1.1, true},                                           // frame 32
      {60.0, 1.5, false},                                          // within a second of the last report
      {60.0, 2.09, false}, {60.0, 2.1, true}, {10.0, 5.0, false},  // fast
      {30.0, 5.01, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.total_ms << " ms at " << s.now_s);
    EXPECT_EQ(reporter.on_frame(frame(s.total_ms), s.now_s).has_value(), s.reported);
    // The last total is updated on unreported frames too.
    EXPECT_EQ(reporter.last_total_ms(), s.total_ms);
  }
}

TEST(SlowFrameReport, TextListsThePartsTheLabelsAndTheRemainder) {
  // The label counts and the UI breakdown are printed between the parts but add nothing to the
  // measured sum.
  const std::string text = format_slow_frame(frame(40.0));
  EXPECT_EQ(text,
            "⚠️ SLOW FRAME: 40.0ms total\n"
            "   Clear: 0.50ms\n"
            "   Ground: 3.25ms\n"
            "   Text batch: 1.00ms\n"
            "   Labels: 3 entity + 1 local\n"
            "   Light combine: 12.00ms\n"
            "   UI: 2.00ms\n"
            "   UI breakdown: hud 1.00ms\n"
            "   Measured sum: 18.75ms\n"
            "   Unmeasured: 21.25ms");
}

}  // namespace
}  // namespace morevanth
