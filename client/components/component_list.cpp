/*
 * Passes each hook of a frame on to the owned components. Setup, update, sorting, drawing and
 * resizing run in list order, while input offers and shutdown run in reverse, so the component
 * drawn last in a pass is the first to be offered a click. Optional timing wraps each update and
 * keeps the slowest.
 */
#include "client/components/component_list.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace morevanth {
namespace {

// "TerrainComponent" for a morevanth::TerrainComponent.
std::string class_name(const Component& c) {
  const char* mangled = typeid(c).name();
  int status = 0;
  // __cxa_demangle answers a malloc'd buffer, hence std::free as the deleter; if it fails, the
  // mangled name is used.
  const std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
  std::string name = status == 0 && plain ? plain.get() : mangled;
  if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

}  // namespace

void ComponentList::setup(FrameContext& frame) {
  for (auto& c : components_) c->setup(frame);
}

bool ComponentList::dispatch(const gfx::WindowEvent& event, FrameContext& frame) {
  // A full pass before the offers below, so consuming an event cannot hide it from an observer.
  for (auto& c : components_) c->observe_event(event, frame);
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
    if ((*it)->on_event(event, frame)) return true;
  }
  return false;
}

void ComponentList::update(FrameContext& frame) {
  if (!timing_) {
    for (auto& c : components_) c->update(frame);
    return;
  }
  for (auto& c : components_) {
    const auto start = std::chrono::steady_clock::now();
    c->update(frame);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The name is worked out only for a new record and after the clock was read, so its cost is
    // not measured.
    if (s > slowest_.seconds) slowest_ = {class_name(*c), s};
  }
}

// Switching either way clears the record, so read slowest_update() before switching off.
void ComponentList::set_update_timing(bool on) {
  timing_ = on;
  slowest_ = {};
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
