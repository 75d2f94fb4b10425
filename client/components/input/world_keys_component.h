// The bottom of the input order: keys and buttons no panel took act on the
// world (held keys for walking, diagnostics toggles, minimap, sound switch,
// zoom, the hotbar wheel). Releases are seen before anyone may consume them,
// so a key never stays held because a panel opened under the finger.
#pragma once

#include <functional>
#include <utility>

#include "client/components/component.h"

namespace morevanth {

class WorldKeysComponent final : public Component {
 public:
  // `toggle_sound` switches the sound on or off (Shift+M).
  explicit WorldKeysComponent(std::function<void()> toggle_sound) : toggle_sound_(std::move(toggle_sound)) {}

  void observe_event(const gfx::WindowEvent& event, FrameContext& frame) override;
  bool on_event(const gfx::WindowEvent& event, FrameContext& frame) override;

 private:
  std::function<void()> toggle_sound_;
};

}  // namespace morevanth
