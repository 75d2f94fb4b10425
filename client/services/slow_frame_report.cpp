/*
 * Decides which frames deserve a slow-frame report and builds its text. on_frame counts each frame
 * and applies the threshold and the rate limit before it calls format_slow_frame.
 */
#include "client/services/slow_frame_report.h"

#include <fmt/core.h>

namespace morevanth {

std::optional<std::string> SlowFrameReporter::on_frame(const SlowFrameInput& frame, double now_s) {
  ++frames_;
  last_total_ms_ = frame.total_ms;
  // A total of exactly 25 ms is not slow, and the negated comparison also turns away NaN.
  if (frames_ < SLOW_FRAME_FIRST_FRAME || !(frame.total_ms > SLOW_FRAME_MS)) return std::nullopt;
  if (reported_ && now_s - last_report_s_ < SLOW_FRAME_REPORT_INTERVAL_S) return std::nullopt;
  reported_ = true;
  last_report_s_ = now_s;
  return format_slow_frame(frame);
}

std::string format_slow_frame(const SlowFrameInput& frame) {
  std::string out = fmt::format("⚠️ SLOW FRAME: {:.1f}ms total", frame.total_ms);
  double sum = 0.0;
  for (const FramePart& part : frame.parts) {
    out += fmt::format("\n   {}: {:.2f}ms", part.name, part.ms);
    sum += part.ms;
    if (part.name == "Text batch") {
      out += fmt::format("\n   Labels: {} entity + {} local", frame.entity_labels, frame.local_label ? 1 : 0);
    }
  }
  if (!frame.ui_breakdown.empty()) out += fmt::format("\n   UI breakdown: {}", frame.ui_breakdown);
  out += fmt::format("\n   Measured sum: {:.2f}ms", sum);
  // Parts of 12 and 15 ms in a 30 ms frame leave 3 ms unmeasured.
  out += fmt::format("\n   Unmeasured: {:.2f}ms", frame.total_ms - sum);
  return out;
}

}  // namespace morevanth
