// The chat box: while typing, a dark box with the last 15 lines and the input
// line; otherwise the last 5 lines younger than 10 s with shadows. Lines are
// laid out again only when what is shown changes.
#pragma once

#include <string>
#include <vector>

#include "client/components/component.h"
#include "client/components/hud/shadowed_label.h"
#include "client/view/chat_editor.h"

namespace morevanth {

// While typing it also takes every key and all typed text; T or Enter opens
// it. The window delivers typed text only while the chat line or a search
// field has the keyboard, so the key that opens chat never types itself.
class ChatComponent final : public Component {
 public:
  // `requests` may be null (nothing is sent).
  explicit ChatComponent(ViewRequests* requests = nullptr) : requests_(requests) {}

  void observe_event(const gfx::WindowEvent& event, FrameContext& frame) override;
  bool on_event(const gfx::WindowEvent& event, FrameContext& frame) override;
  void update(FrameContext& frame) override;
  void draw(DrawPass pass, FrameContext& frame) override;
  const ChatLineEditor& editor() const { return editor_; }

 private:
  struct ShownLine {
    const void* line = nullptr;
    double received_at = 0.0;
    std::size_t length = 0;
    friend bool operator==(const ShownLine&, const ShownLine&) = default;
  };

  ViewRequests* requests_ = nullptr;
  ChatLineEditor editor_;
  bool text_input_on_ = true;  // the window starts with text input on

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
