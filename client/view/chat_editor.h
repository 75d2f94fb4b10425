// The chat line editor: typing (by code points, never splitting a character),
// Backspace with its own repeat, recall of sent lines, select-all and paste,
// and sending with Enter. It works on the view's ChatState; the chat component
// feeds it the window's keys and text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace morevanth {

struct ChatState;
class ViewRequests;

class ChatLineEditor {
 public:
  static constexpr std::size_t MAX_CODE_POINTS = 100;
  static constexpr std::size_t HISTORY_SIZE = 50;
  static constexpr double REPEAT_DELAY_S = 0.4;
  static constexpr double REPEAT_INTERVAL_S = 0.03;

  using ClipboardReader = std::function<std::string()>;

  // Opens chat with an empty line. Text of the same batch of events as the
  // opening key is dropped until the next update: the key that opened chat
  // ("t") must not start the line.
  void open(ChatState& chat);
  // A key while chat is open (the caller offers keys only then). `requests`
  // may be null (no transport: Enter sends nothing).
  void key_down(ChatState& chat, std::int32_t key, std::uint16_t modifiers, bool repeat,
                const ClipboardReader& clipboard, ViewRequests* requests);
  void key_up(std::int32_t key);
  // Typed text while chat is open.
  void text(ChatState& chat, std::string_view typed);
  // Once per frame: the Backspace repeat, and the end of the opening batch.
  void update(ChatState& chat, double dt);

  const std::deque<std::string>& history() const { return history_; }

 private:
  void close(ChatState& chat);
  // Appends as much of `addition` (printable code points only) as fits.
  static void append_fitting(std::string& line, std::string_view addition);

  std::deque<std::string> history_;
  int history_pos_ = -1;
  std::string stash_;
  bool backspace_held_ = false;
  double backspace_held_s_ = 0.0;
  double next_repeat_at_s_ = REPEAT_DELAY_S;
  bool drop_text_ = false;
};

}  // namespace morevanth
