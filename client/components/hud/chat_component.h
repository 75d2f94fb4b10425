// The chat box: while typing, a dark box with the last 15 lines and the input
// line; otherwise the last 5 lines younger than 10 s with shadows. Lines are
// laid out again only when what is shown changes.
#pragma once

#include <string>
#include <vector>

#include "client/components/component.h"
#include "client/components/hud/shadowed_label.h"

namespace morevanth {

class ChatComponent final : public Component {
 public:
  void draw(DrawPass pass, FrameContext& frame) override;

 private:
  struct ShownLine {
    const void* line = nullptr;
    double received_at = 0.0;
    std::size_t length = 0;
    friend bool operator==(const ShownLine&, const ShownLine&) = default;
  };

  std::vector<ShadowedLabel> lines_;
  ShadowedLabel input_;
  gfx::ShapeBatch boxes_;
  gfx::SpriteBatch text_;
  std::vector<ShownLine> shown_;
  bool shown_active_ = false;
  std::string shown_input_;
  int shown_width_ = -1;
};

}  // namespace morevanth
