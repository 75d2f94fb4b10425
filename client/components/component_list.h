// The ordered components of the game window and the fan-out of the frame's
// hooks over them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/components/component.h"

namespace morevanth {

class ComponentList {
 public:
  // Appends `component` (drawn after, and offered input before, those already
  // there) and answers it for wiring.
  template <class T>
  T& add(std::unique_ptr<T> component) {
    T& ref = *component;
    components_.push_back(std::move(component));
    return ref;
  }

  void setup(FrameContext& frame);
  // Shows the event to every component (observe_event), then offers it from
  // the last component to the first; true when one consumed the event.
  bool dispatch(const gfx::WindowEvent& event, FrameContext& frame);
  void update(FrameContext& frame);
  void collect_sorted(FrameContext& frame, std::vector<YSortEntry>& out);
  void draw(DrawPass pass, FrameContext& frame);
  void resized(int width, int height);
  void shutdown();

  std::size_t size() const { return components_.size(); }

  // While on, update() times each component and keeps the slowest single
  // update since it was switched on (a benchmark's diagnostics).
  void set_update_timing(bool on);
  struct SlowestUpdate {
    std::string component;  // the class name; empty before any timed update
    double seconds = 0.0;
  };
  const SlowestUpdate& slowest_update() const { return slowest_; }

 private:
  std::vector<std::unique_ptr<Component>> components_;
  bool timing_ = false;
  SlowestUpdate slowest_;
};

}  // namespace morevanth
