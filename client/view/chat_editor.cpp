/*
 * Keys and text change the line held in ChatState, while the editor keeps what must outlast one
 * event: sent lines, the recall position, the stashed draft and the Backspace timer. Typed and
 * pasted text both pass through append_fitting, which holds the length limit. key_down starts a
 * Backspace hold, and update carries it on until key_up or close ends it. After open, one update
 * has to run before text accepts anything.
 */
#include "client/view/chat_editor.h"

#include <utility>

#include "client/view/game_view_state.h"
#include "client/view/key_codes.h"
#include "client/view/view_requests.h"
#include "shared/utf8_text.h"

namespace morevanth {
namespace {

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

void ChatLineEditor::open(ChatState& chat) {
  chat.active = true;
  chat.input.clear();
  history_pos_ = -1;
  backspace_held_ = false;
  drop_text_ = true;
}

void ChatLineEditor::close(ChatState& chat) {
  chat.input.clear();
  chat.active = false;
  history_pos_ = -1;
  backspace_held_ = false;
}

// Filters before cutting, so characters that are dropped take up no room: at 98 code points, a
// paste of five printable ones adds the first two.
void ChatLineEditor::append_fitting(std::string& line, std::string_view addition) {
  const std::size_t have = utf8_length(line);
  if (have >= MAX_CODE_POINTS) return;
  std::string printable;
  utf8_append_printable(printable, addition);
  line += utf8_prefix(printable, MAX_CODE_POINTS - have);
}

void ChatLineEditor::key_down(ChatState& chat, std::int32_t key, std::uint16_t modifiers, bool repeat,
                              const ClipboardReader& clipboard, ViewRequests* requests) {
  const bool command = (modifiers & (keys::MOD_CTRL | keys::MOD_GUI)) != 0;
  if (key == keys::RETURN || key == keys::KP_ENTER) {
    // Copied out because close clears chat.input; a line of blanks sends nothing but still closes
    // chat.
    const std::string line(trim(chat.input));
    if (requests != nullptr && requests->connected() && !line.empty()) {
      requests->send_chat(line);
      // Only a repeat of the newest entry is skipped, so A, B, A stays three entries.
      if (history_.empty() || history_.back() != line) history_.push_back(line);
      while (history_.size() > HISTORY_SIZE) history_.pop_front();
    }
    close(chat);
  } else if (key == keys::ESCAPE) {
    close(chat);
  } else if (key == keys::BACKSPACE) {
    // The window's own key repeat would delete twice as fast: the editor repeats.
    if (repeat) return;
    utf8_pop_back(chat.input);
    backspace_held_ = true;
    backspace_held_s_ = 0.0;
    next_repeat_at_s_ = REPEAT_DELAY_S;
  } else if (key == keys::UP) {
    if (history_.empty()) return;
    if (history_pos_ == -1) {
      // The unsent draft is kept so that Down past the newest entry can bring it back; a position
      // of -1 means no entry is being recalled.
      stash_ = chat.input;
      history_pos_ = static_cast<int>(history_.size()) - 1;
    } else if (history_pos_ > 0) {
      --history_pos_;
    }
    chat.input = history_[static_cast<std::size_t>(history_pos_)];
  } else if (key == keys::DOWN) {
    if (history_pos_ == -1) return;
    if (history_pos_ < static_cast<int>(history_.size()) - 1) {
      ++history_pos_;
      chat.input = history_[static_cast<std::size_t>(history_pos_)];
    } else {
      history_pos_ = -1;
      chat.input = stash_;
    }
  } else if (command && key == keys::letter('a')) {
    chat.input.clear();
  } else if (command && key == keys::letter('v')) {
    if (!clipboard) return;
    std::string pasted;
    for (char c : clipboard()) {
      // A paste stays on one line: each newline becomes a space, and dropping the carriage return
      // makes a Windows line end one space, not two.
      if (c == '\n') {
        pasted += ' ';
      } else if (c != '\r') {
        pasted += c;
      }
    }
    append_fitting(chat.input, pasted);
  }
}

void ChatLineEditor::key_up(std::int32_t key) {
  if (key == keys::BACKSPACE) backspace_held_ = false;
}

void ChatLineEditor::text(ChatState& chat, std::string_view typed) {
  if (drop_text_ || typed.empty()) return;
  // The cast matters where char is signed: lead bytes of non-ASCII characters would be negative
  // and be refused as control characters.
  if (static_cast<unsigned char>(typed.front()) < 32) return;
  append_fitting(chat.input, typed);
}

void ChatLineEditor::update(ChatState& chat, double dt) {
  drop_text_ = false;
  if (!backspace_held_ || !chat.active || !(dt > 0.0)) return;
  backspace_held_s_ += dt;
  // Catches up after a slow frame: a first update that brings the hold to 0.5 s deletes at 0.40,
  // 0.43, 0.46 and 0.49.
  while (backspace_held_s_ >= next_repeat_at_s_ && !chat.input.empty()) {
    utf8_pop_back(chat.input);
    next_repeat_at_s_ += REPEAT_INTERVAL_S;
  }
}

}  // namespace morevanth
