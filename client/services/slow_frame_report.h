// The console report of a slow frame: what each pass of the frame's drawing
// took. Frames before the 31st (start-up loads textures and fonts) are never
// reported, nor frames that drew within 25 ms, and at most one report is
// printed per second: on a software renderer a slow stretch would otherwise
// flood the console with a block of lines every frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morevanth {

inline constexpr double SLOW_FRAME_MS = 25.0;
inline constexpr std::uint64_t SLOW_FRAME_FIRST_FRAME = 31;
inline constexpr double SLOW_FRAME_REPORT_INTERVAL_S = 1.0;

// One measured part of the frame, in milliseconds.
struct FramePart {
  std::string_view name;
  double ms = 0.0;
};

struct SlowFrameInput {
  double total_ms = 0.0;
  std::vector<FramePart> parts;  // measured passes, printed in this order
  int entity_labels = 0;         // remote players' name labels
  bool local_label = false;
  std::string ui_breakdown;  // free text after "UI breakdown:"
};

class SlowFrameReporter {
 public:
  // Counts the frame; the report text when this frame is to be reported at
  // monotonic time `now_s`.
  std::optional<std::string> on_frame(const SlowFrameInput& frame, double now_s);
  // The total of the last frame seen, for the stutter report.
  double last_total_ms() const { return last_total_ms_; }

 private:
  std::uint64_t frames_ = 0;
  double last_report_s_ = 0.0;
  bool reported_ = false;
  double last_total_ms_ = 0.0;
};

// The report's text (header, one line per part, labels, sums).
std::string format_slow_frame(const SlowFrameInput& frame);

}  // namespace morevanth
