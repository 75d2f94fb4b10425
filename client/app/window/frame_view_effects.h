// The game view's reactions as far as this window carries them out so far: the
// time spent on each server message goes to the performance monitor. Sounds,
// sprites and panels keep the do-nothing defaults until their components exist.
#pragma once

#include "client/services/performance_monitor.h"
#include "client/view/view_effects.h"

namespace morevanth {

class FrameViewEffects final : public ViewEffects {
 public:
  explicit FrameViewEffects(PerformanceMonitor& monitor) : monitor_(monitor) {}
  void record_network(std::string_view /*type*/, double seconds) override {
    monitor_.record_network(seconds);
  }

 private:
  PerformanceMonitor& monitor_;
};

}  // namespace morevanth
