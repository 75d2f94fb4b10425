/*
 * Cuts the message list to its newest lines first and drops lines by age afterwards, so an expired
 * line inside the window is not replaced by an earlier message.
 */
#include "client/view/chat_display.h"

#include <algorithm>

namespace morevanth {

std::vector<std::size_t> visible_chat_lines(const ChatState& chat, double now_s) {
  std::vector<std::size_t> out;
  const std::size_t count = chat.messages.size();
  const std::size_t window =
      chat.active ? kChatLinesWhileTyping : static_cast<std::size_t>(std::max(0, chat.display_messages));
  // With 12 messages and a window of 5, first is 7; both counts are unsigned, so subtracting
  // without the test would wrap when there are fewer messages.
  const std::size_t first = count > window ? count - window : 0;
  for (std::size_t i = first; i < count; ++i) {
    if (!chat.active && now_s - chat.messages[i].received_at >= kChatShowSeconds) continue;
    out.push_back(i);
  }
  return out;
}

}  // namespace morevanth
