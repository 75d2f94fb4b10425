#include "client/components/component_list.h"

namespace morevanth {

void ComponentList::setup(FrameContext& frame) {
  for (auto& c : components_) c->setup(frame);
}

bool ComponentList::dispatch(const gfx::WindowEvent& event, FrameContext& frame) {
  for (auto& c : components_) c->observe_event(event, frame);
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
    if ((*it)->on_event(event, frame)) return true;
  }
  return false;
}

void ComponentList::update(FrameContext& frame) {
  for (auto& c : components_) c->update(frame);
}

void ComponentList::collect_sorted(FrameContext& frame, std::vector<YSortEntry>& out) {
  for (auto& c : components_) c->collect_sorted(frame, out);
}

void ComponentList::draw(DrawPass pass, FrameContext& frame) {
  for (auto& c : components_) c->draw(pass, frame);
}

void ComponentList::resized(int width, int height) {
  for (auto& c : components_) c->resized(width, height);
}

void ComponentList::shutdown() {
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) (*it)->shutdown();
}

}  // namespace morevanth
