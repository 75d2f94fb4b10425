/*
 * Turns key presses and typed text into edits of the shared ChatState and draws its lines. Events
 * go to the line editor; update() then advances the editor and matches the window's text input to
 * whoever needs it. draw() compares a small key of what is visible with the one stored at the last
 * layout, and refills the box and text batches only when they differ.
 */
#include "client/components/hud/chat_component.h"

#include "client/view/chat_display.h"
#include "client/view/game_view.h"
#include "client/view/hud_format.h"
#include "client/view/key_codes.h"

namespace morevanth {
namespace {

constexpr gfx::Color kShadow{0, 0, 0, 210};
constexpr gfx::Color kBackground{0, 0, 0, 200};
constexpr gfx::Color kInputBox{0, 0, 0, 220};

gfx::Color to_color(Rgba c) {
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

void ChatComponent::observe_event(const gfx::WindowEvent& event, FrameContext& /*frame*/) {
  // Releases are read here rather than in on_event, so the editor learns of them even when another
  // component consumes the event or chat has closed since the press.
  if (event.type == gfx::WindowEvent::Type::kKeyUp) editor_.key_up(event.key);
}

bool ChatComponent::on_event(const gfx::WindowEvent& event, FrameContext& frame) {
  using Type = gfx::WindowEvent::Type;
  GameViewState& state = frame.view.state();
  ChatState& chat = state.chat;
  if (chat.active) {
    if (event.type == Type::kKeyDown) {
      gfx::Window* window = frame.window;
      // The clipboard goes in as a callback, so it is read only if the editor calls it; without a
      // window it gives an empty string.
      editor_.key_down(
          chat, event.key, event.modifiers, event.repeat,
          [window] { return window != nullptr ? window->clipboard_text() : std::string(); }, requests_);
      return true;
    }
    if (event.type == Type::kText) {
      editor_.text(chat, event.text);
      return true;
    }
    return false;
  }
  // Only a fresh press may open chat; the repeats of a held key are passed on.
  if (event.type != Type::kKeyDown || event.repeat || state.player.is_dead || state.input.drill_locked ||
      state.input.text_input_active) {
    return false;
  }
  if (event.key == keys::letter('t') || event.key == keys::RETURN || event.key == keys::KP_ENTER) {
    editor_.open(chat);
    if (frame.window != nullptr) {
      // Switched on now instead of at the next update(); text_input_on_ is set with it so that
      // update() does not repeat the call.
      frame.window->set_text_input(true);
      text_input_on_ = true;
    }
    return true;
  }
  return false;
}

void ChatComponent::update(FrameContext& frame) {
  GameViewState& state = frame.view.state();
  editor_.update(state.chat, frame.dt_s);
  const bool wanted = state.chat.active || state.input.text_input_active;
  // The window is told only on a change. As the flag starts true, the first update with chat
  // closed and no field active switches text input off.
  if (frame.window != nullptr && wanted != text_input_on_) {
    frame.window->set_text_input(wanted);
    text_input_on_ = wanted;
  }
}

void ChatComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass != DrawPass::kChat) return;
  const ChatState& chat = frame.view.state().chat;
  const std::vector<std::size_t> visible = visible_chat_lines(chat, frame.view.monotonic_now());
  if (!chat.active && visible.empty()) return;

  std::vector<ShownLine> shown;
  shown.reserve(visible.size());
  for (std::size_t i : visible) {
    const ChatLine& l = chat.messages[i];
    // Address, arrival time and length stand in for comparing the text. The address is only
    // compared, never followed, so it may outlive its message.
    shown.push_back({&l, l.received_at, l.username.size() + l.text.size()});
  }
  const bool changed = shown != shown_ || chat.active != shown_active_ || chat.input != shown_input_ ||
                       frame.window_width != shown_width_;
  if (changed) {
    gfx::FontAtlas* small = frame.core.font(gfx::FontStyle::kRegular, 12);
    gfx::FontAtlas* input_font = frame.core.font(gfx::FontStyle::kRegular, 14);
    // Leaves before the new key is stored, so the layout is tried again next frame until both
    // fonts exist.
    if (small == nullptr || input_font == nullptr) return;
    shown_ = std::move(shown);
    shown_active_ = chat.active;
    shown_input_ = chat.input;
    shown_width_ = frame.window_width;
    const float w = static_cast<float>(frame.window_width);

    boxes_.clear();
    text_.clear();
    if (chat.active) {
      // The message box spans y 100 to 400; fifteen lines from 105 upwards put the top baseline at
      // 385, inside it.
      boxes_.add_rect(5.0F, 100.0F, w - 10.0F, 300.0F, kBackground);
      boxes_.add_rect(5.0F, 50.0F, w - 10.0F, 40.0F, kInputBox);
    }
    // Grows but never shrinks; labels beyond the visible lines are simply not drawn.
    if (lines_.size() < visible.size()) lines_.resize(visible.size());
    // Newest at the bottom: the last visible line gets the lowest row.
    const float base = chat.active ? 105.0F : 100.0F;
    for (std::size_t k = 0; k < visible.size(); ++k) {
      const ChatLine& l = chat.messages[visible[k]];
      ShadowedLabel& label = lines_[k];
      label.set_font(*small, gfx::AnchorX::kLeft, gfx::AnchorY::kBaseline);
      label.set_colors(to_color(chat_level_color(l.level.empty() ? "info" : l.level)), kShadow);
      label.set_text(l.username + ": " + l.text);
      // With five lines and chat closed, k = 0 lands at 100 + 80 = 180 and k = 4 at 100.
      const float y = base + 20.0F * static_cast<float>(visible.size() - 1 - k);
      if (!chat.active) label.draw_shadow(text_, 10.0F, y, 1.0F, -1.0F);
      label.draw_text(text_, 10.0F, y);
    }
    if (chat.active) {
      input_.set_font(*input_font, gfx::AnchorX::kLeft, gfx::AnchorY::kBaseline);
      input_.set_colors(gfx::kWhite, kShadow);
      input_.set_text("> " + chat.input + "_");
      input_.draw_text(text_, 10.0F, 65.0F);
    }
  }
  if (!boxes_.empty()) frame.core.draw(boxes_);
  if (!text_.empty()) frame.core.draw(text_);
}

}  // namespace morevanth
